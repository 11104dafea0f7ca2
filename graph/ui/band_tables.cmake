# Band-table sources
target_sources(qk715_graph_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/band_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_table.h
  ${CMAKE_CURRENT_LIST_DIR}/band_table_members.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_table_members.h
  ${CMAKE_CURRENT_LIST_DIR}/band_table_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_table_demo.h
)
