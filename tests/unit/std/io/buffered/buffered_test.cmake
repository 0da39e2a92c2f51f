# into_inner over a borrowed stream is a compile error that names flush().
add_test(NAME std.io.into_inner_borrowed
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/io_writers.cpp)
