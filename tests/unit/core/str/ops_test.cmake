# The text members turn a non-pattern, a view of a temporary String or of a
# temporary pattern into compile errors that say what to write instead.
add_test(NAME core.str.member_misuse
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/text_members.cpp)
