/*
 * Holds the argument count and vector in two globals behind one lock. The loader's call fills them
 * before ordinary program code runs, and a snapshot reads both under the lock while copying the
 * strings into owned memory. A snapshot therefore stays valid after cleanup clears the globals.
 */
#include "tarn/std/sys/unix/args.hpp"

#include <cstring>

#include "tarn/std/sys_common/mutex.hpp"

namespace tarn::std::sys::unix_::args {

namespace {

isize ARGC = 0;
const char* const* ARGV = nullptr;
sys_common::StaticMutex LOCK;

void really_init(int argc, const char* const* argv) {
  auto g = LOCK.lock();
  ARGC = argc;
  ARGV = argv;
}

// glibc passes (argc, argv, envp) to .init_array functions of shared
// objects, so the arguments are known before any program code runs.
void init_wrapper(int argc, char** argv, char**) { really_init(argc, argv); }

}  // namespace

// `used` keeps this pointer in the object although no code refers to it.
[[gnu::section(".init_array"), gnu::used]] static void (*const ARGV_INIT_ARRAY)(int, char**,
                                                                               char**) =
    init_wrapper;

void init(isize, const u8* const*) {}

void cleanup() {
  auto g = LOCK.lock();
  ARGC = 0;
  ARGV = nullptr;
}

Args args() {
  auto g = LOCK.lock();
  // A negative count becomes 0, so the cast below cannot turn it into a huge capacity.
  isize n = ARGC > 0 ? ARGC : 0;
  Vec<ffi::OsString> v = Vec<ffi::OsString>::with_capacity(static_cast<usize>(n));
  for (isize i = 0; i < n; ++i) {
    const char* s = ARGV[i];
    usize len = ::strlen(s);
    Vec<u8> bytes = Vec<u8>::with_capacity(len);
    bytes.extend_from_slice(Bytes(reinterpret_cast<const u8*>(s), len));
    v.push(ffi::OsString::from_vec(static_cast<Vec<u8>&&>(bytes)));
  }
  return Args(static_cast<Vec<ffi::OsString>&&>(v));
}

}  // namespace tarn::std::sys::unix_::args
