target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit/panic_unwind/unwind_frames.S)
