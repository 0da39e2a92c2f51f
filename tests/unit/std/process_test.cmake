# The internals of the process and environment types are out of reach.
add_test(NAME std.internals_private
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/internals.cpp)

# No public declaration of the installed headers names an internal type.
find_program(TARN_CLANGXX NAMES clang++ clang++-14)
add_test(NAME std.internals_unnamed
  COMMAND ${CMAKE_SOURCE_DIR}/tests/api/internal_names ${TARN_CLANGXX} ${CMAKE_SOURCE_DIR})
set_tests_properties(std.internals_unnamed PROPERTIES SKIP_RETURN_CODE 77)
# ... and the check itself catches what it must, and only that.
add_test(NAME std.internals_unnamed_fixture
  COMMAND ${CMAKE_SOURCE_DIR}/tests/api/internal_names ${TARN_CLANGXX} ${CMAKE_SOURCE_DIR}
          --fixture ${CMAKE_SOURCE_DIR}/tests/api/internal_names_fixture.hpp)
set_tests_properties(std.internals_unnamed_fixture PROPERTIES SKIP_RETURN_CODE 77)
