# make package-windows: a ZIP for Windows users, made by the 64-bit build. It unpacks
# to one folder, invoice-export, so that unpacking it into C:\Program Files gives the
# path its README names: both programs, the example batch file, the licence, the
# documents for Windows (in English, and the guide in Polish) and the sample tables
# with the invoice they give. Text files
# get CR LF line ends so that any Windows editor shows them as meant.
set(WINDOWS_DOCS ${PROJECT_BINARY_DIR}/windows-docs)
set(WINDOWS_DOC_FILES
  ${WINDOWS_DOCS}/README.txt
  ${WINDOWS_DOCS}/CZYTAJ.txt
  ${WINDOWS_DOCS}/LICENSE.txt
  ${WINDOWS_DOCS}/invoice-format.txt
  ${WINDOWS_DOCS}/invoice-export-manual.txt
  ${WINDOWS_DOCS}/export-invoice.bat)
add_custom_command(OUTPUT ${WINDOWS_DOC_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDOWS_DOCS}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-docs ${PROJECT_SOURCE_DIR} ${WINDOWS_DOCS}
  DEPENDS packaging/windows/README.txt packaging/windows/CZYTAJ.txt LICENSE docs/invoice-format.md man/invoice-export.1
          examples/export-invoice.bat scripts/windows-docs
          scripts/markdown-to-text
  COMMENT "Writing the documents for Windows")
add_custom_target(windows_docs ALL DEPENDS ${WINDOWS_DOC_FILES})

install(TARGETS invoice-export RUNTIME DESTINATION invoice-export)
# The 32-bit program, which the preset windows-x86 writes into this folder.
install(PROGRAMS ${PROJECT_BINARY_DIR}/invoice-export-x86.exe DESTINATION invoice-export)
install(FILES ${WINDOWS_DOC_FILES} DESTINATION invoice-export)
# The sample tables and their invoice, which is CR LF already.
install(FILES examples/dfaktura.dbf examples/dpozycja.dbf examples/dtowar.dbf
              examples/faktura.txt
  DESTINATION invoice-export/examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME invoice-export)
set(CPACK_PACKAGE_FILE_NAME invoice-export-${PROJECT_VERSION}-windows)
# Taken before include(CPack), which leaves the source package's name in
# CPACK_PACKAGE_FILE_NAME.
set(WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

# make msi: the installer for 64-bit Windows,
# build/windows/invoice-export-<version>-x64.msi, made by scripts/make-msi from the zip
# above (make package-windows), so that it installs the same files; its version is the
# one the program prints.
add_custom_target(msi
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-msi
          ${WINDOWS_ZIP} ${PROJECT_VERSION}
          ${PROJECT_BINARY_DIR}/invoice-export-${PROJECT_VERSION}-x64.msi
  VERBATIM)
