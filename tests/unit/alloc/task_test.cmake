# A reference task refuses to return a temporary, naming the remedy.
add_test(NAME alloc.task_compile_fail
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/tasks.cpp)
