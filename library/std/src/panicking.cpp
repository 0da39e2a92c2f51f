#include "tarn/std/panicking.hpp"

#include <cstdlib>

#include "tarn/alloc/fmt.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/panic_unwind/gcc.hpp"
#include "tarn/panic_unwind/lib.hpp"
#include "tarn/std/env.hpp"
#include "tarn/std/io/stdio.hpp"
#include "tarn/std/process.hpp"
#include "tarn/std/sys_common/backtrace.hpp"
#include "tarn/std/sys_common/thread_info.hpp"
#include "tarn/std/sys_common/rwlock.hpp"
#include "tarn/std/sys_common/util.hpp"

namespace {

[[noreturn]] TARN_COLD void failed_to_initiate(tarn::u32 code) {
  char text[64] = "failed to initiate panic, error ";
  tarn::usize prefix = tarn::Str::from_c(text).len();
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = tarn::std::sys_common::util::write_decimal(code, end);
  tarn::usize n = static_cast<tarn::usize>(end - start);
  __builtin_memcpy(text + prefix, start, n);
  tarn::std::sys_common::util::abort_str(tarn::Str(text, prefix + n));
}

}  // namespace

// Never inlined: this is the symbol a debugger stops at before unwinding
// begins, and without debug information only a frame of its own is found
// there. The raise is inlined into it, so it still costs a single frame.
[[gnu::noinline]] void tarn_panic(tarn::core::panic::BoxMeUp payload) {
  // Any frame under this language's personality may catch, not only
  // `__tarn_try`; with none on the stack the unwinder says so (code 5).
  // What `__tarn_start_panic` does, inlined for the reason above.
  failed_to_initiate(tarn::panic_unwind::real_imp::raise(payload.take_box()));
}

namespace tarn::std::panicking {

namespace {

// Fast thread-local storage: the library is loaded with the program, so its
// slots live in the static TLS block.
#define TARN_FAST_TLS thread_local __attribute__((tls_model("initial-exec")))

TARN_FAST_TLS usize LOCAL_PANIC_COUNT = 0;

sys_common::RWLock HOOK_LOCK;

// Never destroyed: a thread may panic while the process exits.
union HookSlot {
  Hook hook;
  constexpr HookSlot() : hook() {}
  ~HookSlot() {}
};
constinit HookSlot HOOK;

::std::atomic<bool> FIRST_PANIC{true};

// The thread's panic output: its captured sink, else descriptor 2 without
// buffering beyond a line, so that the reports of concurrent panics do not
// interleave within a line. Write errors are ignored.
class PanicOutput {
 public:
  explicit PanicOutput(io::stdio::LocalOutput* local) : local_(local) {}
  PanicOutput(const PanicOutput&) = delete;
  ~PanicOutput() { flush(); }
  core::fmt::Result write_str(Str s) {
    for (char c : s) {
      if (len_ == sizeof buf_) flush();
      buf_[len_++] = c;
      if (c == '\n') flush();
    }
    return core::fmt::OK;
  }
  // The backtrace printer's formatted write.
  io::Result<Unit> write_fmt(const core::fmt::Arguments& args) {
    if (core::fmt::write(core::fmt::DynWrite(*this), args).is_err())
      return Err(io::Error::new_(io::ErrorKind::Other, "formatter error"));
    return Ok();
  }
  void flush() {
    if (len_ == 0) return;
    Bytes bytes(reinterpret_cast<const u8*>(buf_), len_);
    len_ = 0;
    if (local_)
      (void)local_->write_all(bytes);
    else
      sys_common::util::dumb_write(bytes);
  }

 private:
  io::stdio::LocalOutput* local_;
  char buf_[512];
  usize len_ = 0;
};

[[noreturn]] void trap() { __builtin_trap(); }

// The payload of a panic whose message is plain literal text.
struct StrPanicPayload {
  Str text;
  AnyRaw take_box() { return BoxAny::new_(text).into_raw(); }
  AnyRef get() { return AnyRef::of(text); }
};

// The payload of a panic with a formatted message: the text is formatted
// the first time the hook or the unwinder asks for it, and only then.
struct FormatPanicPayload {
  const core::fmt::Arguments* inner;
  Option<String> string;

  String& fill() {
    if (string.is_none()) {
      String s;
      // Whatever was written before a formatting error stays.
      (void)core::fmt::write(core::fmt::DynWrite(s), *inner);
      string = Some(static_cast<String&&>(s));
    }
    return *string;
  }
  AnyRaw take_box() {
    String taken = static_cast<String&&>(fill());
    fill() = String();
    return BoxAny::new_(static_cast<String&&>(taken)).into_raw();
  }
  AnyRef get() { return AnyRef::of(fill()); }
};

// A payload handed out again by `resume_unwind`.
struct RewrapBox {
  BoxAny payload;
  AnyRaw take_box() {
    AnyRaw out = payload.into_raw();
    payload = BoxAny::new_(core::panic::NoPayload{});
    return out;
  }
  AnyRef get() { return payload.as_any(); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Counts.

namespace panic_count {

::std::atomic<usize> GLOBAL_PANIC_COUNT{0};

usize increase() {
  GLOBAL_PANIC_COUNT.fetch_add(1, ::std::memory_order_relaxed);
  return ++LOCAL_PANIC_COUNT;
}

usize decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, ::std::memory_order_relaxed);
  return --LOCAL_PANIC_COUNT;
}

usize get() { return LOCAL_PANIC_COUNT; }

bool is_zero_slow_path() { return LOCAL_PANIC_COUNT == 0; }

}  // namespace panic_count

// ---------------------------------------------------------------------------
// Catching.

AnyRaw cleanup(void* exception) {
  AnyRaw payload = __tarn_panic_cleanup(exception);
  panic_count::decrease();
  return payload;
}

// ---------------------------------------------------------------------------
// The hook.

void Hook::operator()(const PanicInfo& info) const {
  if (vt_ == nullptr)
    default_hook(info);
  else
    vt_->call(data_, info);
}

void set_hook(Hook hook, const Location& loc) {
  if (panicking()) core::panicking::panic("cannot modify the panic hook from a panicking thread", loc);
  HOOK_LOCK.write();
  Hook old = static_cast<Hook&&>(HOOK.hook);
  HOOK.hook = static_cast<Hook&&>(hook);
  HOOK_LOCK.write_unlock();
}

Hook take_hook(const Location& loc) {
  if (panicking()) core::panicking::panic("cannot modify the panic hook from a panicking thread", loc);
  HOOK_LOCK.write();
  Hook taken = static_cast<Hook&&>(HOOK.hook);
  HOOK_LOCK.write_unlock();
  if (taken.is_default()) return Hook([](const PanicInfo& info) { default_hook(info); });
  return taken;
}

void default_hook(const PanicInfo& info) {
  namespace bt = sys_common::backtrace;
  // A panic during a panic gets the whole stack.
  bt::TarnBacktrace style =
      panic_count::get() >= 2 ? bt::TarnBacktrace::print(bt::PrintFmt::Full) : bt::tarn_backtrace_env();
  const Location& loc = info.location();
  AnyRef payload = info.payload();
  Str msg = "Box<Any>";
  if (const Str* s = payload.downcast_ref<Str>())
    msg = *s;
  else if (const String* owned = payload.downcast_ref<String>())
    msg = owned->as_str();
  // The record (created on first use for threads the library did not
  // start) is gone once the thread's data is destroyed.
  Option<thread::Thread> thread = sys_common::thread_info::current_thread();
  Str name = "<unnamed>";
  if (thread.is_some() && thread->name().is_some()) name = *thread->name();

  Option<io::stdio::BoxLocalOutput> local = io::stdio::set_panic(None);
  {
    PanicOutput out(local.is_some() ? local->get() : nullptr);
    (void)write(out, "thread '{}' panicked at '{}', {}\n", name, msg, loc);
    switch (style.kind()) {
      case bt::TarnBacktrace::Kind::Print: (void)bt::print(out, style.format()); break;
      case bt::TarnBacktrace::Kind::Disabled: break;
      case bt::TarnBacktrace::Kind::RuntimeDisabled:
        if (FIRST_PANIC.exchange(false))
          (void)out.write_str("note: run with `TARN_BACKTRACE=1` environment variable to display a backtrace\n");
        break;
    }
  }
  if (local.is_some()) (void)io::stdio::set_panic(static_cast<Option<io::stdio::BoxLocalOutput>&&>(local));
}

// ---------------------------------------------------------------------------
// Raising.

namespace {

// The hook path up to raising, inlined into the two panic entries (and
// behind the exported name for other callers). The entries run it inside the
// short-backtrace end marker and raise after the marker has returned: every
// frame between a panic and its catcher is walked by the unwinder in both
// phases, and the marker's need not be one of them.
[[gnu::always_inline]] inline void run_hook(BoxMeUp payload, const core::fmt::Arguments* message,
                                            const Location& location) {
  usize panics = panic_count::increase();
  // The hook of a double panic panicked: no hook can be trusted now.
  if (panics > 2) {
    sys_common::util::dumb_write(Str("thread panicked while processing panic. aborting.\n"));
    trap();
  }
  PanicInfo info = PanicInfo::internal_constructor(message, location);
  HOOK_LOCK.read();
  info.set_payload(payload.get());
  HOOK.hook(info);
  HOOK_LOCK.read_unlock();
  if (panics > 1) {
    sys_common::util::dumb_write(Str("thread panicked while panicking. aborting.\n"));
    trap();
  }
}

// A payload kept in the raising frame without a destructor: by the time
// the frame is unwound, `take_box` has moved out whatever it owned, and a
// destructor would give the frame a cleanup for the unwinder to land on.
template <class P>
union Kept {
  P p;
  explicit Kept(P v) : p(static_cast<P&&>(v)) {}
  ~Kept() {}
};

}  // namespace

void tarn_panic_with_hook(BoxMeUp payload, const core::fmt::Arguments* message, const Location& location) {
  run_hook(payload, message, location);
  tarn_panic(payload);
}

void tarn_panic_without_hook(BoxAny payload) {
  panic_count::increase();
  RewrapBox rewrap{static_cast<BoxAny&&>(payload)};
  tarn_panic(BoxMeUp::of(rewrap));
}

void begin_panic_fmt(const core::fmt::Arguments& args, const Location& loc) {
  PanicInfo info = PanicInfo::internal_constructor(&args, loc);
  tarn_begin_unwind(&info);
}

namespace detail {

void abort_taken() { process::abort(); }

void begin_panic_impl(BoxMeUp payload, const Location& loc) {
  sys_common::backtrace::__tarn_end_short_backtrace([&] { run_hook(payload, nullptr, loc); });
  tarn_panic(payload);
}

}  // namespace detail

}  // namespace tarn::std::panicking

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
// Inlined into the core entries where the build optimises the two files
// together: a frame fewer for the unwinder to walk in both phases, while
// the debug information still names it. (Exported, hence not declared
// inline; inlinable all the same.)
[[gnu::always_inline]] void tarn_begin_unwind(const tarn::core::panic::PanicInfo* info) {
  using namespace tarn::std::panicking;
  const tarn::Location& loc = info->location();
  const tarn::core::fmt::Arguments* msg = info->message();
  namespace bt = tarn::std::sys_common::backtrace;
  if (tarn::Option<tarn::Str> text = msg->as_str()) {
    StrPanicPayload payload{*text};
    BoxMeUp boxed = BoxMeUp::of(payload);
    bt::__tarn_end_short_backtrace([&] { run_hook(boxed, msg, loc); });
    tarn_panic(boxed);
  } else {
    Kept<FormatPanicPayload> payload(FormatPanicPayload{msg, tarn::None});
    BoxMeUp boxed = BoxMeUp::of(payload.p);
    bt::__tarn_end_short_backtrace([&] { run_hook(boxed, msg, loc); });
    tarn_panic(boxed);
  }
}
#pragma GCC diagnostic pop

void __tarn_drop_panic() { tarn::std::sys_common::util::abort_str("Tarn panics must be rethrown"); }

void __tarn_foreign_exception() {
  tarn::std::sys_common::util::abort_str("Tarn cannot catch foreign exceptions");
}
