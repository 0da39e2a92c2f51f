// Internal (the platform layer): programs use the public modules, not this header.
// Platform threads: creation with the stack-size rules, the start routine,
// joining, naming, sleeping and yielding; and the stack guard ranges used
// by the overflow handler.
#pragma once

#include <pthread.h>

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/time.hpp"

namespace tarn::std::sys::unix_::thread {

inline constexpr usize DEFAULT_MIN_STACK_SIZE = 0x200000;

class TARN_EXPORT Thread {
 public:
  // `Err` holds the pthread_create error number; `start` is then released
  // on this thread.
  static Result<Thread, i32> new_(usize stack, BoxFnOnce<void()> start);
  Thread(Thread&& o) noexcept : id_(o.id_), live_(o.live_) { o.live_ = false; }
  Thread(const Thread&) = delete;
  // Dropping an unjoined thread detaches it.
  ~Thread();
  // Panics "failed to join thread: {}" when pthread_join fails.
  void join() &&;
  pthread_t id() const { return id_; }
  pthread_t into_id() && {
    live_ = false;
    return id_;
  }

  // The kernel keeps at most 15 bytes; the whole C string is passed.
  static void set_name(const char* cname);
  static void sleep(core::time::Duration dur);
  static void yield_now();

  // The stack size pthread_create will be asked for, given `stack`:
  // at least the C library's minimum, a page multiple if it insists.
  static usize min_stack_size(const pthread_attr_t* attr);

 private:
  explicit Thread(pthread_t id) : id_(id), live_(true) {}
  pthread_t id_;
  bool live_;
};

namespace guard {

// An address range [start, end).
struct Guard {
  usize start = 0;
  usize end = 0;
  bool contains(usize addr) const { return start <= addr && addr < end; }
  friend bool operator==(const Guard&, const Guard&) = default;
};

// The page size, stored by `init`.
TARN_EXPORT usize page_size();
// The initial thread's guard: the page below its usable stack.
TARN_EXPORT Option<Guard> init();
// A spawned thread's guard, either side of its reported stack start.
TARN_EXPORT Option<Guard> current();

}  // namespace guard

}  // namespace tarn::std::sys::unix_::thread
