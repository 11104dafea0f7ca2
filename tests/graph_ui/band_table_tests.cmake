# Band-table tests: the panel conversions and typed-text rules (no window),
# and the five members of the family on the offscreen platform.
add_executable(test_band_tables
  ${CMAKE_CURRENT_LIST_DIR}/band_table_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_table_entry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_table_members_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_table_layout_test.cpp
)
target_include_directories(test_band_tables PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform)
target_link_libraries(test_band_tables PRIVATE qk715_graph_ui qk715_widgets_test_main Qt6::Test)
gtest_discover_tests(test_band_tables DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS widgets ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QK715_DISCOVERY_ADDRESS=127.0.0.1")
