# Installation: the program, its man page (compressed, as Debian has it) and the
# documents a user or integrator needs. Folders are 0755 whatever the umask, so that
# the package's folders are too.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS invoice-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# gzip -n leaves out the name and time, so the same page gives the same bytes.
set(MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/invoice-export.1.gz)
add_custom_command(OUTPUT ${MAN_PAGE}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/invoice-export.1 > ${MAN_PAGE}
  DEPENDS man/invoice-export.1
  COMMENT "Compressing the man page")
add_custom_target(man_page ALL DEPENDS ${MAN_PAGE})
install(FILES ${MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md NEWS.md docs/invoice-format.md docs/output-file.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence's text, for an install of its own; the Debian package has it in its
# copyright file instead, where Debian looks for it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# make package: a Debian package of the above but LICENSE, installed under /usr, plus
# what only a Debian system reads (packaging/debian/): the copyright file, the package's
# changelog and lintian's overrides. These belong to the component "debian", which a
# plain install (make install) leaves out.
set(DEBIAN_REVISION 1)
set(DEBIAN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
# The changelog's newest entry must be the version packaged.
file(STRINGS packaging/debian/changelog DEBIAN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT DEBIAN_CHANGELOG_TOP MATCHES "^invoice-export \\(${PROJECT_VERSION}-${DEBIAN_REVISION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${DEBIAN_CHANGELOG_TOP}\", "
    "not with version ${PROJECT_VERSION}-${DEBIAN_REVISION}")
endif()
add_custom_command(OUTPUT ${DEBIAN_CHANGELOG}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${DEBIAN_CHANGELOG}
  DEPENDS packaging/debian/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(debian_changelog ALL DEPENDS ${DEBIAN_CHANGELOG})
install(FILES packaging/debian/copyright ${DEBIAN_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME invoice-export
  COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME invoice-export)
set(CPACK_PACKAGE_VENDOR "Seed 0e2ff954 maintainers")
set(CPACK_PACKAGE_CONTACT
  "Seed 0e2ff954 maintainers <maintainers@users.noreply.c-seed-0e2ff954.example>")
# The package holds everything installed without a component ("Unspecified"), and the
# component "debian".
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
# apt and dpkg show the synopsis, then the description below it; CPack indents its
# lines and turns the empty line into the " ." that separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a sales invoice from dBASE tables as a text file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "invoice-export reads the invoice a sales program has written as three dBASE
tables (dfaktura.dbf, dpozycja.dbf, dtowar.dbf) in the working directory, or
the folder --tables names, and writes it as a text file for an importing
program: a header section, then one section per invoice line, as key=value
lines ending in CR LF.

Values are copied byte for byte in the tables' own code page, or converted
with --to-code into code page 852, Mazovia, 1250, 437, 850, 1252 or UTF-8.
Warnings on standard error point at what is probably wrong in the tables;
--strict makes them fail the run. The file is written whole or not at all,
and the tables are only ever read.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The release program is linked statically and needs no other package.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_STRIP_FILES ON)
include(CPack)
