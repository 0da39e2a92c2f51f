target_link_libraries(${name} PRIVATE icuuc)
# Copying an owning type is a compile error that names `clone()`.
add_test(NAME alloc.move_only_copies
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/move_only.cpp)
# A temporary default for an optional reference gives a value, not a reference.
add_test(NAME core.optional_ref_defaults
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/optional_refs.cpp)
