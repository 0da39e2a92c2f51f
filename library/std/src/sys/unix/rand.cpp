/*
 * Fills buffers with random bytes from the kernel, trying the getrandom system call first and
 * reading /dev/urandom when that cannot serve. A process-wide flag records that the call is
 * missing or forbidden, so later fills go straight to the file. The hash map keys come through the
 * same path.
 */
#include "tarn/std/sys/unix/rand.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "tarn/core/macros.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/fd.hpp"

namespace tarn::std::sys::unix_::rand {

::std::atomic<bool> GETRANDOM_UNAVAILABLE{false};

namespace {

// Makes the call fail with EAGAIN rather than wait for the pool at early boot.
constexpr unsigned GRND_NONBLOCK_FLAG = 1;

isize sys_getrandom(void* buf, usize len, unsigned flags) {
  return static_cast<isize>(::syscall(SYS_getrandom, buf, len, flags));
}

::std::atomic<GetrandomFn> GETRANDOM{&sys_getrandom};

// True when `buf` was filled; false to fall back to the file.
bool getrandom_fill(Slice<u8> buf) {
  GetrandomFn call = GETRANDOM.load(::std::memory_order_relaxed);
  usize filled = 0;
  while (filled < buf.len()) {
    isize r = call(buf.ptr + filled, buf.len() - filled, GRND_NONBLOCK_FLAG);
    if (r >= 0) {
      // A call may deliver less than asked: if 10 of 16 bytes arrive, the next asks for 6 at
      // offset 10.
      filled += static_cast<usize>(r);
      continue;
    }
    int e = errno;
    if (e == EINTR) continue;
    if (e == EPERM || e == ENOSYS) {
      GETRANDOM_UNAVAILABLE.store(true, ::std::memory_order_relaxed);
      return false;
    }
    // The pool is not initialised yet: the file serves this call only.
    if (e == EAGAIN) return false;
    ::tarn::panic("unexpected getrandom error: {}", e);
  }
  return true;
}

}  // namespace

namespace testing {
bool getrandom_unavailable() { return GETRANDOM_UNAVAILABLE.load(::std::memory_order_relaxed); }
void set_getrandom_unavailable(bool v) { GETRANDOM_UNAVAILABLE.store(v, ::std::memory_order_relaxed); }
}  // namespace testing

GetrandomFn replace_getrandom(GetrandomFn f) {
  // Null reinstates the system call; the previous function is returned so the caller can put it
  // back.
  return GETRANDOM.exchange(f ? f : &sys_getrandom, ::std::memory_order_relaxed);
}

namespace imp {

void fill_bytes(Slice<u8> buf) {
  if (buf.len() == 0) return;
  if (!GETRANDOM_UNAVAILABLE.load(::std::memory_order_relaxed) && getrandom_fill(buf)) return;
  i32 raw = static_cast<i32>(
      cvt_r([] { return ::open64("/dev/urandom", O_RDONLY | O_CLOEXEC); }).expect("failed to open /dev/urandom"));
  fd::FileDesc file(raw);
  // Overwrites the whole buffer, including any part getrandom filled before giving up.
  file.read_exact(buf).expect("failed to read /dev/urandom");
}

}  // namespace imp

::std::pair<u64, u64> hashmap_random_keys() {
  u8 bytes[16];
  imp::fill_bytes(Slice<u8>(bytes, 16));
  u64 k0, k1;
  ::memcpy(&k0, bytes, 8);
  ::memcpy(&k1, bytes + 8, 8);
  return {k0, k1};
}

}  // namespace tarn::std::sys::unix_::rand
