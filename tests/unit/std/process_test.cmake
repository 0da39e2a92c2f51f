# The internals of the process and environment types are out of reach.
add_test(NAME std.internals_private
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/internals.cpp)
