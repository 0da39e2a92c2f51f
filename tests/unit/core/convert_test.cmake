# An error type without a conversion is a compile error.
add_test(NAME core.try_convert
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/try_convert.cpp)
