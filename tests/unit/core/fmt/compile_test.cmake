# Malformed templates must be compile errors that name the problem.
add_test(NAME core.fmt.compile_errors
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/fmt_templates.cpp)
