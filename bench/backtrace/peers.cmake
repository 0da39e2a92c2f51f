# The program resolves addresses in itself: full debug information. The
# peers: glibc's backtrace(), libdw's dwfl and the addr2line program.
pkg_check_modules(BENCH_LIBDW REQUIRED IMPORTED_TARGET libdw)
target_compile_options(${target} PRIVATE -g)
target_link_libraries(${target} PRIVATE PkgConfig::BENCH_LIBDW)
