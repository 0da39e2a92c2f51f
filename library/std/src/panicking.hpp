// The std side of panics: the per-thread and process-wide panic counts, the
// catcher (`try`) and, with the hook, the path from a panic entry point to
// the unwinder.
#pragma once

#include <atomic>
#include <type_traits>

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/any.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::std::panicking {

using core::panic::BoxMeUp;
using core::panic::PanicInfo;

/// @cond
namespace panic_count {

// Panics in progress on all threads.
extern TARN_EXPORT ::std::atomic<usize> GLOBAL_PANIC_COUNT;

// Both counts up by one; the new count of this thread.
TARN_EXPORT usize increase();
// Both counts down by one; the new count of this thread.
TARN_EXPORT usize decrease();
// This thread's count: the nesting depth of its panics.
TARN_EXPORT usize get();
TARN_EXPORT bool is_zero_slow_path();
// One relaxed load when no thread is panicking.
inline bool is_zero() {
  if (GLOBAL_PANIC_COUNT.load(::std::memory_order_relaxed) == 0) [[likely]]
    return true;
  return is_zero_slow_path();
}

}  // namespace panic_count

/// @endcond
/// Whether this thread is unwinding from a panic (or running its hook): a
/// destructor can use it to skip work that would panic again.
inline bool panicking() { return !panic_count::is_zero(); }

}  // namespace tarn::std::panicking

/// @cond
extern "C" {
// The catcher (an assembly frame under this language's personality): calls
// f(data); returns 0 when it returns, or 1 after `catch_fn(data, exception)`
// when a panic unwound out of it.
TARN_EXPORT tarn::i32 __tarn_try(void (*f)(void*), void* data, void (*catch_fn)(void*, void*));
}

namespace tarn::std::panicking {

// At the catch pad: the caught panic's payload; this thread's panic is over.
TARN_EXPORT AnyRaw cleanup(void* exception);

namespace detail {
template <class F>
using TryResult = ::std::invoke_result_t<F&>;
template <class F>
using TryValue = ::std::conditional_t<::std::is_void_v<TryResult<F>>, Unit, TryResult<F>>;
}  // namespace detail

// Runs `f`; `Err` with the payload when it panics.
template <class F>
Result<detail::TryValue<F>, BoxAny> try_(F&& f) {
  using R = detail::TryValue<F>;
  static_assert(!::std::is_reference_v<R>, "a catcher returns values, not references");
  struct Data {
    ::std::remove_reference_t<F>* f;
    alignas(R) unsigned char r[sizeof(R)];
    AnyRaw payload;
  } data{&f, {}, {}};
  auto do_call = [](void* p) {
    Data* d = static_cast<Data*>(p);
    if constexpr (::std::is_void_v<detail::TryResult<F>>) {
      (*d->f)();
      ::new (d->r) R{};
    } else {
      ::new (d->r) R((*d->f)());
    }
  };
  auto do_catch = [](void* p, void* exception) { static_cast<Data*>(p)->payload = cleanup(exception); };
  if (__tarn_try(do_call, &data, do_catch) == 0) {
    R* r = ::std::launder(reinterpret_cast<R*>(data.r));
    Result<R, BoxAny> out = Ok(static_cast<R&&>(*r));
    r->~R();
    return out;
  }
  return Err(BoxAny::from_raw(data.payload));
}

// ---------------------------------------------------------------------------
// The hook.

/// @endcond
/// An owned, shareable panic hook: any callable `void(const PanicInfo&)`
/// that `set_hook` installs. An empty one stands for the default hook. The
/// callable may be run by several panicking threads at once, so it must be
/// safe to call concurrently. Move-only.
/// @snippet backtrace.cpp hook
class Hook {
 public:
  /// The interface table of the callable.
  using VTable = ::tarn::alloc::boxed::FnVTable<void(const PanicInfo&)>;
  /// The default hook.
  constexpr Hook() = default;
  /// Takes the callable `f`.
  template <class F>
    requires(!::std::is_same_v<::std::decay_t<F>, Hook> &&
             ::std::is_invocable_v<const ::std::decay_t<F>&, const PanicInfo&>)
  Hook(F&& f) {
    using D = ::std::decay_t<F>;
    vt_ = &::tarn::alloc::boxed::FN_VTABLE<const D, void, const PanicInfo&>;
    if constexpr (::std::is_empty_v<D>) {
      alignas(D) static unsigned char none;
      data_ = &none;
    } else {
      Layout l = Layout::new_<D>();
      data_ = Global::alloc(l);
      if (!data_) ::tarn::handle_alloc_error(l);
    }
    ::new (data_) D(static_cast<F&&>(f));
  }
  /// Takes `o`'s callable; `o` is the default.
  Hook(Hook&& o) noexcept : data_(o.data_), vt_(o.vt_) { o.vt_ = nullptr; }
  /// Takes `o`'s callable, dropping its own.
  Hook& operator=(Hook&& o) noexcept(false) {
    if (this != &o) {
      drop();
      data_ = o.data_;
      vt_ = o.vt_;
      o.vt_ = nullptr;
    }
    return *this;
  }
  /// Drops the callable.
  ~Hook() noexcept(false) { drop(); }

  /// Whether it is the default hook.
  bool is_default() const { return vt_ == nullptr; }
  /// Runs the callable; the default hook when empty.
  TARN_EXPORT void operator()(const PanicInfo& info) const;

 private:
  void drop() {
    if (vt_) {
      const VTable* vt = vt_;
      vt_ = nullptr;
      ::tarn::alloc::boxed::drop_erased(data_, vt);
    }
  }
  void* data_ = nullptr;
  const VTable* vt_ = nullptr;
};

/// Replaces the panic hook, which runs for every panic before it unwinds (the
/// default one prints "thread 'main' panicked at '<message>', file:line:col"
/// and the backtrace `TARN_BACKTRACE` asks for). The previous custom hook is
/// dropped after the lock is released. Panics "cannot modify the panic hook
/// from a panicking thread" at the caller's line when this thread is
/// panicking.
/// @snippet backtrace.cpp hook
TARN_EXPORT void set_hook(Hook hook, const Location& loc = Location::caller());
/// Takes the hook out, leaving the default; a default hook comes back as a
/// callable that runs `default_hook`, so a custom hook can wrap whatever was
/// there. Panics "cannot modify the panic hook from a panicking thread" when
/// this thread is panicking.
TARN_EXPORT Hook take_hook(const Location& loc = Location::caller());
/// The default hook: "thread '<name>' panicked at '<message>', file:line:col"
/// on the thread's panic output (standard error unless captured), then the
/// backtrace `TARN_BACKTRACE` asks for ("1" short, "full" full, and always
/// full for a panic inside a panic); without it, the first panic adds "note:
/// run with `TARN_BACKTRACE=1` environment variable to display a backtrace".
/// A payload that is neither `Str` nor `String` prints as "Box<Any>".
TARN_EXPORT void default_hook(const PanicInfo& info);

// ---------------------------------------------------------------------------
/// @cond
// From a panic entry point to the unwinder.

// Counts the panic, runs the hook and starts unwinding. `message` may be null.
[[noreturn]] TARN_EXPORT void tarn_panic_with_hook(BoxMeUp payload, const core::fmt::Arguments* message,
                                                   const Location& location);
// Raises `payload` again: no hook, no report.
[[noreturn]] TARN_EXPORT void tarn_panic_without_hook(BoxAny payload);
// A panic with `args` as message.
[[noreturn]] TARN_EXPORT void begin_panic_fmt(const core::fmt::Arguments& args,
                                              const Location& loc = Location::caller());

namespace detail {
[[noreturn]] TARN_EXPORT void abort_taken();
// A payload of any type, handed out once.
template <class A>
struct BeginPanicPayload {
  Option<A> inner;
  AnyRaw take_box() {
    if (inner.is_none()) abort_taken();
    return BoxAny::new_(static_cast<Option<A>&&>(inner).unwrap()).into_raw();
  }
  AnyRef get() {
    if (inner.is_none()) abort_taken();
    return AnyRef::of(*inner);
  }
};
[[noreturn]] TARN_EXPORT void begin_panic_impl(BoxMeUp payload, const Location& loc);
}  // namespace detail

// A panic whose payload is `msg` itself, with no formatted message. A text
// payload must be static text.
template <class M>
[[noreturn]] TARN_NOINLINE void begin_panic(M msg, const Location& loc = Location::caller()) {
  detail::BeginPanicPayload<M> payload{Some(static_cast<M&&>(msg))};
  detail::begin_panic_impl(BoxMeUp::of(payload), loc);
}
// A C++ string literal is static text, and its payload is that text.
[[noreturn]] inline void begin_panic(const char* msg, const Location& loc = Location::caller()) {
  begin_panic(Str::from_c(msg), loc);
}

/// @endcond
}  // namespace tarn::std::panicking

extern "C" {
// The panic implementation behind `core::panicking::panic_fmt`.
[[noreturn]] TARN_EXPORT void tarn_begin_unwind(const tarn::core::panic::PanicInfo* info);
// Starts unwinding, or ends the process when that fails. A fixed place for a
// debugger to stop before a panic unwinds.
[[noreturn]] TARN_EXPORT void tarn_panic(tarn::core::panic::BoxMeUp payload);
}
