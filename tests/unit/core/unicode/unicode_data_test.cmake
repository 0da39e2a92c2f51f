target_compile_definitions(${name} PRIVATE TARN_UNICODE_DATA="${CMAKE_SOURCE_DIR}/tests/data/unicode")
