/*
 * Gives threads their identity and implements the calls that act on the running thread.
 * Thread::new_ joins an optional name to a fresh id from a global counter; current returns the
 * handle kept in the thread-local record, and parking goes through that handle. On a new thread,
 * start_thread fills the record, so it has to run before code there calls current. The remaining
 * functions wrap system services or raise the panics for failed spawns and joins.
 */
#include "tarn/std/thread/mod.hpp"
#include "tarn/std/thread/scoped.hpp"

#include <cerrno>
#include <unistd.h>

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/sys_common/mutex.hpp"
#include "tarn/std/sys_common/thread_info.hpp"

namespace tarn::std::thread {

namespace {
sys_common::StaticMutex GUARD;
u64 COUNTER = 1;  // the next id; only touched under GUARD
}  // namespace

// GUARD is held until the return, so reading and advancing the counter are one step and no two
// threads get the same id. The limit is tested before the increment, so the counter panics at its
// maximum instead of wrapping round to ids already given out.
ThreadId ThreadId::new_() {
  auto g = GUARD.lock();
  if (COUNTER == ~u64(0))
    core::panicking::panic("failed to generate unique thread ID: bitspace exhausted");
  u64 id = COUNTER;
  COUNTER += 1;
  return ThreadId(id);
}

Thread Thread::new_(Option<String> name, const Location& loc) {
  Option<Vec<u8>> cname;
  if (name.is_some()) {
    // The name is stored with its terminating nul so it can also serve as a C string. An interior
    // nul would cut that string short, so it panics at the caller's location.
    ffi::c_str::CString c = ffi::c_str::CString::new_from_vec(name->into_bytes())
                                .expect("thread name may not contain interior null bytes", loc);
    cname = Some(c.into_bytes_with_nul());
  }
  return Thread(Arc<detail::Inner>::new_(static_cast<Option<Vec<u8>>&&>(cname), ThreadId::new_()));
}

Option<Str> Thread::name() const {
  if (inner_->name.is_none()) return None;
  // Leaves out the stored nul: "abc" is kept as 4 bytes and returned as 3.
  return Some(Str(inner_->name->as_ptr(), inner_->name->len() - 1));
}

Thread current(const Location& loc) {
  Option<Thread> t = sys_common::thread_info::current_thread();
  if (t.is_none())
    core::panicking::panic(
        "use of std::thread::current() is not possible after the thread's local data has been "
        "destroyed",
        loc);
  return static_cast<Option<Thread>&&>(t).unwrap();
}

// The temporary handle from current() lives until the end of the full expression, so it is held
// for the whole time the thread is parked.
void park() { sys_common::Inner::as_inner(current()).park(); }

void park_timeout(Duration dur) { sys_common::Inner::as_inner(current()).park_timeout(dur); }

void park_timeout_ms(u32 ms) { park_timeout(Duration::from_millis(ms)); }

void sleep(Duration dur) { sys::unix_::thread::Thread::sleep(dur); }

void sleep_ms(u32 ms) { sleep(Duration::from_millis(ms)); }

void yield_now() { sys::unix_::thread::Thread::yield_now(); }

Result<usize, Error> available_concurrency() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (n == -1) return Err(Error::last_os_error());
  if (n == 0)
    return Err(Error::new_(io::error::ErrorKind::NotFound,
                           "The number of hardware threads is not known for the target platform"));
  return Ok(static_cast<usize>(n));
}

void spawn_failed(const Error& e, const Location& loc) {
  // As `expect` would say it: the text, then the error's Debug view.
  core::panicking::panic_debug("failed to spawn thread", e, loc);
}

void joined_twice(const Location& loc) {
  core::panicking::panic("JoinHandle::join called on a thread that was already joined", loc);
}

void scoped_thread_panicked(const Location& loc) {
  core::panicking::panic("a scoped thread panicked", loc);
}

namespace detail {

void start_thread(const Thread& their_thread, io::stdio::LocalStreams streams) {
  if (const char* n = their_thread.cname()) sys::unix_::thread::Thread::set_name(n);
  // The parent's captured sinks, if it had any.
  if (streams.out.is_some()) (void)io::stdio::set_print(static_cast<io::stdio::LocalStreams&&>(streams).out.take());
  if (streams.err.is_some()) (void)io::stdio::set_panic(static_cast<io::stdio::LocalStreams&&>(streams).err.take());
  // Panics if this thread already has a record, so nothing earlier on the thread may have called
  // current().
  sys_common::thread_info::set(sys::unix_::thread::guard::current(), their_thread.clone());
}

}  // namespace detail

}  // namespace tarn::std::thread
