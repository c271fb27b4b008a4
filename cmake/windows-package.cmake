# make package-windows: a ZIP for Windows users, one folder holding the program, the
# README, the format reference, the manual as a text file and an example batch file.
# Text files get CR LF line ends so that any Windows editor shows them as meant.
set(WINDOWS_DOCS ${PROJECT_BINARY_DIR}/windows-docs)
set(WINDOWS_DOC_FILES
  ${WINDOWS_DOCS}/README.txt
  ${WINDOWS_DOCS}/invoice-format.txt
  ${WINDOWS_DOCS}/invoice-export-manual.txt
  ${WINDOWS_DOCS}/export-invoice.bat)
add_custom_command(OUTPUT ${WINDOWS_DOC_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDOWS_DOCS}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-docs ${PROJECT_SOURCE_DIR} ${WINDOWS_DOCS}
  DEPENDS README.md docs/invoice-format.md man/invoice-export.1 examples/export-invoice.bat
          scripts/windows-docs
  COMMENT "Writing the documents for Windows")
add_custom_target(windows_docs ALL DEPENDS ${WINDOWS_DOC_FILES})

install(TARGETS invoice-export RUNTIME DESTINATION .)
install(FILES ${WINDOWS_DOC_FILES} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME invoice-export)
set(CPACK_PACKAGE_FILE_NAME invoice-export-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
