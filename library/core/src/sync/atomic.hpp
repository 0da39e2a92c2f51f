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

/// How an atomic operation orders the thread's other memory accesses around
/// it; the five are those of the C++ memory model. Loads may be
/// `Relaxed`, `Acquire` or `SeqCst`; stores `Relaxed`, `Release` or `SeqCst`;
/// read-modify-write operations any of them.
enum class Ordering : u8 {
  /// Atomic, with no ordering of other accesses.
  Relaxed,
  /// Earlier accesses stay before a store; pairs with an `Acquire` load.
  Release,
  /// Later accesses stay after a load that sees a `Release` store.
  Acquire,
  /// `Acquire` and `Release` at once, for read-modify-write operations.
  AcqRel,
  /// `AcqRel`, and one total order of all `SeqCst` operations.
  SeqCst
};

/// An ordering known at compile time, such as `atomic::Acquire`. It
/// converts to `Ordering`, and the operations check it with `static_assert`
/// instead of at run time.
template <Ordering O>
struct OrderingConst {
  /// The ordering.
  static constexpr Ordering value = O;
  /// The ordering as a run-time value.
  constexpr operator Ordering() const { return O; }
};
/// `Ordering::Relaxed`, checked at compile time.
inline constexpr OrderingConst<Ordering::Relaxed> Relaxed{};
/// `Ordering::Release`, checked at compile time.
inline constexpr OrderingConst<Ordering::Release> Release{};
/// `Ordering::Acquire`, checked at compile time.
inline constexpr OrderingConst<Ordering::Acquire> Acquire{};
/// `Ordering::AcqRel`, checked at compile time.
inline constexpr OrderingConst<Ordering::AcqRel> AcqRel{};
/// `Ordering::SeqCst`, checked at compile time.
inline constexpr OrderingConst<Ordering::SeqCst> SeqCst{};

namespace detail {

template <class O>
inline constexpr bool IS_CONST = false;
template <Ordering O>
inline constexpr bool IS_CONST<OrderingConst<O>> = true;
template <class O>
concept Const = IS_CONST<O>;

template <class T>
concept Sized = !::std::is_void_v<T> && !::std::is_function_v<T> && requires { sizeof(T); };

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

}  // namespace detail

/// The operations every atomic shares, over a value of a type the processor
/// reads and writes in one access. Every operation works through a const
/// reference, so an atomic is shared by reference or inside an `Arc`.
/// Orderings written as constants (`atomic::Acquire`) are checked at compile
/// time; run-time `Ordering` values are checked when used, and one the
/// operation cannot have is a panic (texts below).
template <class T>
class AtomicBase {
 public:
  /// Zero.
  constexpr AtomicBase() : v_() {}
  /// Holds `v`.
  constexpr explicit AtomicBase(T v) : v_(v) {}
  /// Not copyable: copy the value with `load`.
  AtomicBase(const AtomicBase&) = delete;
  /// Not copyable: `store(other.load(...))`.
  AtomicBase& operator=(const AtomicBase&) = delete;

  /// The value. Panics "there is no such thing as a release load" for
  /// `Release` and "there is no such thing as an acquire-release load" for
  /// `AcqRel`.
  T load(Ordering o, const Location& loc = Location::caller()) const {
    detail::check_load(o, loc);
    return detail::dispatch_load(o, [&](auto mo) { return __atomic_load_n(&v_, mo.value); });
  }
  /// The value, with an ordering checked at compile time.
  template <detail::Const O>
  T load(O) const {
    detail::static_check_load<O>();
    return __atomic_load_n(&v_, detail::Mo<O::value>::value);
  }
  /// Stores `v`. Panics "there is no such thing as an acquire store" for
  /// `Acquire` and "there is no such thing as an acquire-release store" for
  /// `AcqRel`.
  void store(T v, Ordering o, const Location& loc = Location::caller()) const {
    detail::check_store(o, loc);
    detail::dispatch_store(o, [&](auto mo) { __atomic_store_n(&v_, v, mo.value); });
  }
  /// Stores `v`, with an ordering checked at compile time.
  template <detail::Const O>
  void store(T v, O) const {
    detail::static_check_store<O>();
    __atomic_store_n(&v_, v, detail::Mo<O::value>::value);
  }
  /// Stores `v` and returns the old value.
  T swap(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_exchange_n(&v_, v, mo.value); });
  }

  /// Stores `next` if the value is `current`: `Ok(current)` when it did,
  /// else `Err(the value seen)`. `failure` is the ordering of the read when
  /// nothing is stored. Panics "there is no such thing as a release failure
  /// ordering", "there is no such thing as an acquire-release failure
  /// ordering" or "a failure ordering can't be stronger than the success
  /// ordering".
  ///
  ///     tarn::sync::atomic::AtomicU32 state{0};
  ///     bool won = state.compare_exchange(0, 1, atomic::AcqRel, atomic::Acquire).is_ok();
  Result<T, T> compare_exchange(T current, T next, Ordering success, Ordering failure,
                                const Location& loc = Location::caller()) const {
    detail::check_failure(success, failure, loc);
    return cas<false>(current, next, success, failure);
  }
  /// `compare_exchange` that may also fail when the value is `current`
  /// (cheaper on some processors): for use in a retry loop. Same panics.
  Result<T, T> compare_exchange_weak(T current, T next, Ordering success, Ordering failure,
                                     const Location& loc = Location::caller()) const {
    detail::check_failure(success, failure, loc);
    return cas<true>(current, next, success, failure);
  }
  /// `compare_exchange` with orderings checked at compile time.
  template <detail::Const S, detail::Const F>
  Result<T, T> compare_exchange(T current, T next, S, F) const {
    detail::static_check_failure<S, F>();
    return cas_const<false, S, F>(current, next);
  }
  /// `compare_exchange_weak` with orderings checked at compile time.
  template <detail::Const S, detail::Const F>
  Result<T, T> compare_exchange_weak(T current, T next, S, F) const {
    detail::static_check_failure<S, F>();
    return cas_const<true, S, F>(current, next);
  }

  /// Replaces the value with `f(value)` (an `Option`), retrying with the new
  /// value when another thread got in between: `Ok(previous)`, or
  /// `Err(previous)` when `f` gave `None`. `f` may run several times. Panics
  /// as `compare_exchange` does for the two orderings.
  ///
  ///     auto r = count.fetch_update(Ordering::AcqRel, Ordering::Acquire,
  ///                                 [](u32 n) { return n < 10 ? Some(n + 1) : Option<u32>(None); });
  template <class F>
  Result<T, T> fetch_update(Ordering set_order, Ordering fetch_order, F&& f,
                            const Location& loc = Location::caller()) const {
    detail::check_failure(set_order, fetch_order, loc);
    T prev = load(fetch_order, loc);
    for (;;) {
      Option<T> next = f(prev);
      if (next.is_none()) return Err(prev);
      Result<T, T> r = cas<true>(prev, *next, set_order, fetch_order);
      if (r.is_ok()) return r;
      prev = r.error();
    }
  }

  /// The value for plain access: exclusive access proves no other thread is
  /// looking.
  T& get_mut() { return v_; }
  /// The value, consuming the atomic.
  T into_inner() && { return v_; }
  /// The value's address, for code outside the library's atomics.
  T* as_ptr() const { return const_cast<T*>(&v_); }

  template <class Fmt>
  auto fmt_debug(Fmt& f) const {
    return fmt::Debug<T>::fmt(load(Relaxed), f);
  }

 protected:
  /// Internal: the exchange with run-time orderings, already checked.
  template <bool Weak>
  Result<T, T> cas(T current, T next, Ordering success, Ordering failure) const {
    bool ok = detail::dispatch(success, [&](auto s) {
      return detail::dispatch(failure, [&](auto f) {
        // Combinations the checks above rejected never run; the weakest
        // legal failure ordering stands in so that every branch is valid.
        constexpr int strength = detail::mo_strength(f.value) < detail::mo_strength(s.value)
                                     ? detail::mo_strength(f.value)
                                     : detail::mo_strength(s.value);
        constexpr int fo = strength == 2 ? __ATOMIC_SEQ_CST : strength == 1 ? __ATOMIC_ACQUIRE : __ATOMIC_RELAXED;
        return __atomic_compare_exchange_n(&v_, &current, next, Weak, s.value, fo);
      });
    });
    if (ok) return Ok(current);
    return Err(current);
  }
  /// Internal: the exchange with orderings checked at compile time.
  template <bool Weak, class S, class F>
  Result<T, T> cas_const(T current, T next) const {
    if (__atomic_compare_exchange_n(&v_, &current, next, Weak, detail::Mo<S::value>::value,
                                    detail::Mo<F::value>::value))
      return Ok(current);
    return Err(current);
  }
  /// Internal: the value. Mutable: an atomic is changed through shared
  /// access, as when an `Arc` holds it.
  alignas(sizeof(T)) mutable T v_;
};

/// A flag shared between threads.
///
///     tarn::sync::atomic::AtomicBool stop{false};
///     stop.store(true, tarn::sync::atomic::Release);  // another thread: while (!stop.load(Acquire))
class AtomicBool : public AtomicBase<bool> {
 public:
  using AtomicBase::AtomicBase;
  /// Stores `old && v`; returns the old value.
  bool fetch_and(bool v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_and(flag(), u8(v), mo.value) != 0; });
  }
  /// Stores `old || v`; returns the old value.
  bool fetch_or(bool v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_or(flag(), u8(v), mo.value) != 0; });
  }
  /// Stores `old != v`; returns the old value.
  bool fetch_xor(bool v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_xor(flag(), u8(v), mo.value) != 0; });
  }
  /// Stores `!(old && v)`; returns the old value.
  bool fetch_nand(bool v, Ordering o) const {
    if (v) return fetch_xor(true, o);
    return swap(true, o);
  }
  /// Stores `!old`; returns the old value.
  bool fetch_not(Ordering o) const { return fetch_xor(true, o); }

 private:
  // The bitwise builtins take integers; a bool is one byte holding 0 or 1,
  // and these operations keep it so.
  u8* flag() const { return reinterpret_cast<u8*>(&v_); }
};

/// An integer of one of the sizes the processor accesses atomically (the
/// aliases `AtomicU8` ... `AtomicUsize`). Arithmetic wraps around, as two's
/// complement does. Every `fetch_` operation returns the old value.
///
///     tarn::sync::atomic::AtomicUsize hits{0};
///     usize before = hits.fetch_add(1, tarn::sync::atomic::Relaxed);
template <class T>
class AtomicInt : public AtomicBase<T> {
  static_assert(::std::is_integral_v<T> && !::std::is_same_v<T, bool>, "an atomic integer holds an integer");
  using Base = AtomicBase<T>;

 public:
  using Base::Base;
  /// Adds `v`, wrapping around.
  T fetch_add(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_add(&this->v_, v, mo.value); });
  }
  /// Subtracts `v`, wrapping around.
  T fetch_sub(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_sub(&this->v_, v, mo.value); });
  }
  /// Stores `old & v`.
  T fetch_and(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_and(&this->v_, v, mo.value); });
  }
  /// Stores `old | v`.
  T fetch_or(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_or(&this->v_, v, mo.value); });
  }
  /// Stores `old ^ v`.
  T fetch_xor(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_xor(&this->v_, v, mo.value); });
  }
  /// Stores `~(old & v)`.
  T fetch_nand(T v, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return __atomic_fetch_nand(&this->v_, v, mo.value); });
  }
  /// Stores the larger of `old` and `v`, compared with `T`'s sign.
  T fetch_max(T v, Ordering o) const { return fetch_pick(v, o, [](T a, T b) { return a > b ? a : b; }); }
  /// Stores the smaller of `old` and `v`, compared with `T`'s sign.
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

/// An atomic `i8`.
using AtomicI8 = AtomicInt<i8>;
/// An atomic `i16`.
using AtomicI16 = AtomicInt<i16>;
/// An atomic `i32`.
using AtomicI32 = AtomicInt<i32>;
/// An atomic `i64`.
using AtomicI64 = AtomicInt<i64>;
/// An atomic `u8`.
using AtomicU8 = AtomicInt<u8>;
/// An atomic `u16`.
using AtomicU16 = AtomicInt<u16>;
/// An atomic `u32`.
using AtomicU32 = AtomicInt<u32>;
/// An atomic `u64`.
using AtomicU64 = AtomicInt<u64>;
/// An atomic `isize`.
using AtomicIsize = AtomicInt<isize>;
/// An atomic `usize`.
using AtomicUsize = AtomicInt<usize>;

/// A raw pointer; what it points at is the caller's to keep alive. Besides
/// the shared operations it moves by elements (`fetch_ptr_add`) or bytes
/// (`fetch_byte_add`) and changes the address bits that alignment leaves
/// free (`fetch_or`, `fetch_and`, `fetch_xor`), for tagged pointers. All of
/// them wrap around the address space instead of overflowing, and take any
/// ordering.
///
///     Node nodes[4];
///     tarn::sync::atomic::AtomicPtr<Node> next(nodes);
///     Node* mine = next.fetch_ptr_add(1, tarn::sync::atomic::AcqRel);  // nodes, then nodes + 1
///     next.fetch_or(1, tarn::sync::atomic::Release);                    // mark the low bit
template <class T>
class AtomicPtr : public AtomicBase<T*> {
  using Base = AtomicBase<T*>;

 public:
  using Base::Base;
  /// A null pointer.
  constexpr AtomicPtr() : Base(nullptr) {}

  /// Moves the pointer `n` elements forward; returns the old pointer.
  T* fetch_ptr_add(usize n, Ordering o) const {
    static_assert(detail::Sized<T>,
                  "fetch_ptr_add counts in elements of a complete object type: for void or an incomplete type "
                  "use fetch_byte_add");
    return fetch_byte_add(n * sizeof(T), o);
  }
  /// Moves the pointer `n` elements back; returns the old pointer.
  T* fetch_ptr_sub(usize n, Ordering o) const {
    static_assert(detail::Sized<T>,
                  "fetch_ptr_sub counts in elements of a complete object type: for void or an incomplete type "
                  "use fetch_byte_sub");
    return fetch_byte_sub(n * sizeof(T), o);
  }
  /// Moves the address `n` bytes forward; returns the old pointer.
  T* fetch_byte_add(usize n, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return from(__atomic_fetch_add(word(), n, mo.value)); });
  }
  /// Moves the address `n` bytes back; returns the old pointer.
  T* fetch_byte_sub(usize n, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return from(__atomic_fetch_sub(word(), n, mo.value)); });
  }
  /// Sets the address bits in `mask`; returns the old pointer.
  T* fetch_or(usize mask, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return from(__atomic_fetch_or(word(), mask, mo.value)); });
  }
  /// Keeps only the address bits in `mask`; returns the old pointer.
  T* fetch_and(usize mask, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return from(__atomic_fetch_and(word(), mask, mo.value)); });
  }
  /// Flips the address bits in `mask`; returns the old pointer.
  T* fetch_xor(usize mask, Ordering o) const {
    return detail::dispatch(o, [&](auto mo) { return from(__atomic_fetch_xor(word(), mask, mo.value)); });
  }

 private:
  // The address as a word: the builtins' pointer arithmetic is not scaled the
  // same way by every compiler, and the bitwise ones take integers only.
  // `may_alias` makes reading the pointer through it defined.
  using Word [[gnu::may_alias]] = usize;
  Word* word() const { return reinterpret_cast<Word*>(&this->v_); }
  static T* from(usize w) { return reinterpret_cast<T*>(w); }
};

/// A fence: orders this thread's accesses around it as the ordering says,
/// pairing with atomic operations or fences of other threads. Panics
/// "there is no such thing as a relaxed fence" for `Relaxed`.
inline void fence(Ordering o, const Location& loc = Location::caller()) {
  if (o == Ordering::Relaxed) [[unlikely]]
    detail::bad_ordering("there is no such thing as a relaxed fence", loc);
  detail::dispatch(o, [](auto mo) { __atomic_thread_fence(mo.value); });
}
/// Orders against a signal handler on this thread only: no instruction,
/// only the compiler's reordering is restrained. Panics
/// "there is no such thing as a relaxed compiler fence" for `Relaxed`.
inline void compiler_fence(Ordering o, const Location& loc = Location::caller()) {
  if (o == Ordering::Relaxed) [[unlikely]]
    detail::bad_ordering("there is no such thing as a relaxed compiler fence", loc);
  detail::dispatch(o, [](auto mo) { __atomic_signal_fence(mo.value); });
}

}  // namespace tarn::core::sync::atomic
