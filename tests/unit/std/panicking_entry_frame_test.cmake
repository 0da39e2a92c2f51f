target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit/std/panicking_entry_frame.S)
target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
