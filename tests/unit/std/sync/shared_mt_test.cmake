# The sharing program compiles as written, and sharing does not open a way
# to change what a read guard or a plain `Arc` only lends.
add_test(NAME std.sync.shared_compiles
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compile_fail/run ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/tests/compile_fail/shared_state.cpp)
