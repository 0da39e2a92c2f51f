# Pipe steps on something that is not a tarn iterator or collection are
# refused with a message naming the remedy.
add_test(NAME core.iter_pipes_compile_fail
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/iter_pipes.cpp)
