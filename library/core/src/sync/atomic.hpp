// Atomic integers, flags and pointers with an explicit memory ordering on
// every operation. An ordering written as a constant (`atomic::Acquire`) is
// checked at compile time; one held in a variable (`Ordering::Acquire`) is
// checked when used, and an ordering the operation cannot have (a release
// load, an acquire store, a releasing failure ordering) is a panic.
//
//   tarn::sync::atomic::AtomicUsize hits{0};
//   hits.fetch_add(1, tarn::sync::atomic::Relaxed);
//   if (ready.load(tarn::sync::atomic::Acquire)) ...
#pragma once

#include <type_traits>

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::fmt {
template <class T>
struct Debug;
}  // namespace tarn::core::fmt

namespace tarn::core::sync::atomic {

enum class Ordering : u8 { Relaxed, Release, Acquire, AcqRel, SeqCst };

// An ordering known at compile time. It converts to `Ordering`, and the
// operations check it with `static_assert`.
template <Ordering O>
struct OrderingConst {
  static constexpr Ordering value = O;
  constexpr operator Ordering() const { return O; }
};
inline constexpr OrderingConst<Ordering::Relaxed> Relaxed{};
inline constexpr OrderingConst<Ordering::Release> Release{};
inline constexpr OrderingConst<Ordering::Acquire> Acquire{};
inline constexpr OrderingConst<Ordering::AcqRel> AcqRel{};
inline constexpr OrderingConst<Ordering::SeqCst> SeqCst{};

namespace detail {

template <class O>
inline constexpr bool IS_CONST = false;
template <Ordering O>
inline constexpr bool IS_CONST<OrderingConst<O>> = true;
template <class O>
concept Const = IS_CONST<O>;

template <Ordering O>
using Mo = ::std::integral_constant<int, O == Ordering::Relaxed   ? __ATOMIC_RELAXED
                                         : O == Ordering::Release ? __ATOMIC_RELEASE
                                         : O == Ordering::Acquire ? __ATOMIC_ACQUIRE
                                         : O == Ordering::AcqRel  ? __ATOMIC_ACQ_REL
                                                                  : __ATOMIC_SEQ_CST>;

// Calls `f` with the ordering as a constant, so that the instruction chosen
// is the one for that ordering rather than the strongest.
template <class F>
[[gnu::always_inline]] inline decltype(auto) dispatch(Ordering o, F&& f) {
  switch (o) {
    case Ordering::Relaxed: return f(Mo<Ordering::Relaxed>{});
    case Ordering::Release: return f(Mo<Ordering::Release>{});
    case Ordering::Acquire: return f(Mo<Ordering::Acquire>{});
    case Ordering::AcqRel: return f(Mo<Ordering::AcqRel>{});
    case Ordering::SeqCst: break;
  }
  return f(Mo<Ordering::SeqCst>{});
}
// The same for the orderings a load or a store may have; the others were
// refused before and never get here.
template <class F>
[[gnu::always_inline]] inline decltype(auto) dispatch_load(Ordering o, F&& f) {
  if (o == Ordering::Relaxed) return f(Mo<Ordering::Relaxed>{});
  if (o == Ordering::Acquire) return f(Mo<Ordering::Acquire>{});
  return f(Mo<Ordering::SeqCst>{});
}
template <class F>
[[gnu::always_inline]] inline decltype(auto) dispatch_store(Ordering o, F&& f) {
  if (o == Ordering::Relaxed) return f(Mo<Ordering::Relaxed>{});
  if (o == Ordering::Release) return f(Mo<Ordering::Release>{});
  return f(Mo<Ordering::SeqCst>{});
}

// The checks of orderings given at run time; the texts are the panics.
[[noreturn]] TARN_EXPORT TARN_COLD void bad_ordering(Str msg, const Location& loc);

inline void check_load(Ordering o, const Location& loc) {
  if (o == Ordering::Release) [[unlikely]]
    bad_ordering("there is no such thing as a release load", loc);
  if (o == Ordering::AcqRel) [[unlikely]]
    bad_ordering("there is no such thing as an acquire-release load", loc);
}
inline void check_store(Ordering o, const Location& loc) {
  if (o == Ordering::Acquire) [[unlikely]]
    bad_ordering("there is no such thing as an acquire store", loc);
  if (o == Ordering::AcqRel) [[unlikely]]
    bad_ordering("there is no such thing as an acquire-release store", loc);
}
// What a failed exchange may read with: no release (it stores nothing), and
// nothing stronger than the load half of the success ordering.
constexpr int strength(Ordering o) {
  return o == Ordering::SeqCst ? 2 : (o == Ordering::Acquire || o == Ordering::AcqRel) ? 1 : 0;
}
inline void check_failure(Ordering success, Ordering failure, const Location& loc) {
  if (failure == Ordering::Release) [[unlikely]]
    bad_ordering("there is no such thing as a release failure ordering", loc);
  if (failure == Ordering::AcqRel) [[unlikely]]
    bad_ordering("there is no such thing as an acquire-release failure ordering", loc);
  if (strength(failure) > strength(success)) [[unlikely]]
    bad_ordering("a failure ordering can't be stronger than the success ordering", loc);
}

constexpr int mo_strength(int m) {
  return m == __ATOMIC_SEQ_CST ? 2 : (m == __ATOMIC_ACQUIRE || m == __ATOMIC_ACQ_REL) ? 1 : 0;
}

template <class O>
constexpr void static_check_load() {
  static_assert(O::value != Ordering::Release && O::value != Ordering::AcqRel,
                "a load cannot release: use Acquire, SeqCst or Relaxed");
}
template <class O>
constexpr void static_check_store() {
  static_assert(O::value != Ordering::Acquire && O::value != Ordering::AcqRel,
                "a store cannot acquire: use Release, SeqCst or Relaxed");
}
template <class S, class F>
constexpr void static_check_failure() {
  static_assert(F::value != Ordering::Release && F::value != Ordering::AcqRel,
                "a failed exchange stores nothing, so it cannot release: use Acquire, SeqCst or Relaxed "
                "as the failure ordering");
  static_assert(strength(F::value) <= strength(S::value),
                "the failure ordering cannot be stronger than the success ordering: weaken the failure "
                "ordering or strengthen the success ordering");
}

// The operations shared by every atomic: a value of a type the processor
// reads and writes in one access.
template <class T>
class Base {
 public:
  constexpr Base() : v_() {}
  constexpr explicit Base(T v) : v_(v) {}
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  T load(Ordering o, const Location& loc = Location::caller()) const {
    check_load(o, loc);
    return dispatch_load(o, [&](auto mo) { return __atomic_load_n(&v_, mo.value); });
  }
  template <Const O>
  T load(O) const {
    static_check_load<O>();
    return __atomic_load_n(&v_, Mo<O::value>::value);
  }
  void store(T v, Ordering o, const Location& loc = Location::caller()) const {
    check_store(o, loc);
    dispatch_store(o, [&](auto mo) { __atomic_store_n(&v_, v, mo.value); });
  }
  template <Const O>
  void store(T v, O) const {
    static_check_store<O>();
    __atomic_store_n(&v_, v, Mo<O::value>::value);
  }
  T swap(T v, Ordering o) const {
    return dispatch(o, [&](auto mo) { return __atomic_exchange_n(&v_, v, mo.value); });
  }

  // `Ok(current)` when the value was `current` and is now `next`, else
  // `Err(the value seen)`. The weak form may fail spuriously: use it in a loop.
  Result<T, T> compare_exchange(T current, T next, Ordering success, Ordering failure,
                                const Location& loc = Location::caller()) const {
    check_failure(success, failure, loc);
    return cas<false>(current, next, success, failure);
  }
  Result<T, T> compare_exchange_weak(T current, T next, Ordering success, Ordering failure,
                                     const Location& loc = Location::caller()) const {
    check_failure(success, failure, loc);
    return cas<true>(current, next, success, failure);
  }
  template <Const S, Const F>
  Result<T, T> compare_exchange(T current, T next, S, F) const {
    static_check_failure<S, F>();
    return cas_const<false, S, F>(current, next);
  }
  template <Const S, Const F>
  Result<T, T> compare_exchange_weak(T current, T next, S, F) const {
    static_check_failure<S, F>();
    return cas_const<true, S, F>(current, next);
  }

  // Replaces the value with `f(value)` for as long as `f` gives one, retrying
  // when another thread got in between: `Ok(previous)`, or `Err(previous)`
  // when `f` gave nothing.
  template <class F>
  Result<T, T> fetch_update(Ordering set_order, Ordering fetch_order, F&& f,
                            const Location& loc = Location::caller()) const {
    check_failure(set_order, fetch_order, loc);
    T prev = load(fetch_order, loc);
    for (;;) {
      Option<T> next = f(prev);
      if (next.is_none()) return Err(prev);
      Result<T, T> r = cas<true>(prev, *next, set_order, fetch_order);
      if (r.is_ok()) return r;
      prev = r.error();
    }
  }

  // Plain access: exclusive access proves no other thread is looking.
  T& get_mut() { return v_; }
  T into_inner() && { return v_; }
  T* as_ptr() const { return const_cast<T*>(&v_); }

  template <class Fmt>
  auto fmt_debug(Fmt& f) const {
    return fmt::Debug<T>::fmt(load(Relaxed), f);
  }

 protected:
  template <bool Weak>
  Result<T, T> cas(T current, T next, Ordering success, Ordering failure) const {
    bool ok = dispatch(success, [&](auto s) {
      return dispatch(failure, [&](auto f) {
        // Combinations the checks above rejected never run; the weakest
        // legal failure ordering stands in so that every branch is valid.
        constexpr int strength = mo_strength(f.value) < mo_strength(s.value) ? mo_strength(f.value)
                                                                             : mo_strength(s.value);
        constexpr int fo = strength == 2 ? __ATOMIC_SEQ_CST : strength == 1 ? __ATOMIC_ACQUIRE : __ATOMIC_RELAXED;
        return __atomic_compare_exchange_n(&v_, &current, next, Weak, s.value, fo);
      });
    });
    if (ok) return Ok(current);
    return Err(current);
  }
  template <bool Weak, class S, class F>
  Result<T, T> cas_const(T current, T next) const {
    if (__atomic_compare_exchange_n(&v_, &current, next, Weak, Mo<S::value>::value, Mo<F::value>::value))
      return Ok(current);
    return Err(current);
  }
  // Mutable: an atomic is changed through shared access, as when an `Arc`
  // holds it.
  alignas(sizeof(T)) mutable T v_;
};

}  // namespace detail

// A flag.
class AtomicBool : public detail::Base<bool> {
 public:
  using Base::Base;
  bool fetch_and(bool v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_and(flag(), u8(v), mo.value) != 0; });
  }
  bool fetch_or(bool v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_or(flag(), u8(v), mo.value) != 0; });
  }
  bool fetch_xor(bool v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_xor(flag(), u8(v), mo.value) != 0; });
  }
  // Stores !(old && v).
  bool fetch_nand(bool v, Ordering o) const {
    if (v) return fetch_xor(true, o);
    return swap(true, o);
  }
  bool fetch_not(Ordering o) const { return fetch_xor(true, o); }

 private:
  // The bitwise builtins take integers; a bool is one byte holding 0 or 1,
  // and these operations keep it so.
  u8* flag() const { return reinterpret_cast<u8*>(&v_); }
};

// An integer of one of the sizes the processor accesses atomically.
// Arithmetic wraps around, as two's complement does.
template <class T>
class AtomicInt : public detail::Base<T> {
  static_assert(::std::is_integral_v<T> && !::std::is_same_v<T, bool>, "an atomic integer holds an integer");
  using Base = detail::Base<T>;

 public:
  using Base::Base;
  T fetch_add(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_add(&this->v_, v, mo.value); });
  }
  T fetch_sub(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_sub(&this->v_, v, mo.value); });
  }
  T fetch_and(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_and(&this->v_, v, mo.value); });
  }
  T fetch_or(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_or(&this->v_, v, mo.value); });
  }
  T fetch_xor(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_xor(&this->v_, v, mo.value); });
  }
  T fetch_nand(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_nand(&this->v_, v, mo.value); });
  }
  T fetch_max(T v, Ordering o) const { return fetch_pick(v, o, [](T a, T b) { return a > b ? a : b; }); }
  T fetch_min(T v, Ordering o) const { return fetch_pick(v, o, [](T a, T b) { return a < b ? a : b; }); }

 private:
  template <class P>
  T fetch_pick(T v, Ordering o, P pick) const {
    // The read that starts the loop, and the one a failed exchange makes,
    // carry the load half of `o`.
    Ordering read = o == Ordering::SeqCst                               ? Ordering::SeqCst
                    : (o == Ordering::Acquire || o == Ordering::AcqRel) ? Ordering::Acquire
                                                                        : Ordering::Relaxed;
    T prev = this->load(read);
    for (;;) {
      Result<T, T> r = this->template cas<true>(prev, pick(prev, v), o, read);
      if (r.is_ok()) return prev;
      prev = r.error();
    }
  }
};

using AtomicI8 = AtomicInt<i8>;
using AtomicI16 = AtomicInt<i16>;
using AtomicI32 = AtomicInt<i32>;
using AtomicI64 = AtomicInt<i64>;
using AtomicU8 = AtomicInt<u8>;
using AtomicU16 = AtomicInt<u16>;
using AtomicU32 = AtomicInt<u32>;
using AtomicU64 = AtomicInt<u64>;
using AtomicIsize = AtomicInt<isize>;
using AtomicUsize = AtomicInt<usize>;

// A raw pointer; what it points at is the caller's to keep alive.
template <class T>
class AtomicPtr : public detail::Base<T*> {
 public:
  using detail::Base<T*>::Base;
  constexpr AtomicPtr() : detail::Base<T*>(nullptr) {}
};

// A fence: orders this thread's accesses around it as the ordering says.
inline void fence(Ordering o, const Location& loc = Location::caller()) {
  if (o == Ordering::Relaxed) [[unlikely]]
    detail::bad_ordering("there is no such thing as a relaxed fence", loc);
  detail::dispatch(o, [](auto mo) { __atomic_thread_fence(mo.value); });
}
// Orders against a signal handler on this thread only: no instruction.
inline void compiler_fence(Ordering o, const Location& loc = Location::caller()) {
  if (o == Ordering::Relaxed) [[unlikely]]
    detail::bad_ordering("there is no such thing as a relaxed compiler fence", loc);
  detail::dispatch(o, [](auto mo) { __atomic_signal_fence(mo.value); });
}

}  // namespace tarn::core::sync::atomic
