# The unit tests' sources, listed once for the Linux build (tests/CMakeLists.txt) and
# the Windows build (tests/windows/CMakeLists.txt).
set(UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/unit/table/table_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/table/field_access_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/table/number_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/table/number_properties_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/invoice/unit_price_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/invoice/unit_price_properties_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/invoice/value_copy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/text/code_page_test.cpp
)
