# The unit tests' sources, listed once for the Linux build (tests/CMakeLists.txt) and
# the Windows build (tests/windows/CMakeLists.txt).
set(UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/table/table_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table/field_access_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table/number_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table/number_properties_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice/unit_price_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice/unit_price_properties_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice/value_copy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/code_page_test.cpp
)
