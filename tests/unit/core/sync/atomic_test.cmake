# Orderings, borrows and variadic reads the compiler can check are refused
# with a message naming the remedy.
add_test(NAME core.utils_compile_fail
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/core_utils.cpp)
