target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit/std/panicking_catch_frame.S)
