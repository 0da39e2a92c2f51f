// `Arc<T>`: an atomically reference-counted shared value, and its `Weak`.
#pragma once

#include <atomic>
#include <new>

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/ptr/mod.hpp"

namespace tarn::alloc::sync {

/// Internal: the shared block, the counts beside the value.
template <class T>
struct ArcInner {
  /// Internal: the `Arc`s.
  ::std::atomic<usize> strong;
  /// Internal: the `Weak`s, plus one held collectively by the strong references.
  ::std::atomic<usize> weak;
  /// Internal: the value.
  T data;
};

/// More references than this means a leak loop; the process stops at once
/// (the trap instruction) rather than overflow.
inline constexpr usize MAX_REFCOUNT = static_cast<usize>(INTPTR_MAX);

template <class T>
class Weak;

/// A shared value with an atomic reference count, for sharing between
/// threads: copying or `clone()` makes another reference, and the value is
/// destroyed with the last one. Access is const (`*a`, `a->`), so shared
/// mutable state goes inside (`Arc<Mutex<T>>`, `Arc<RwLock<T>>`). A cycle of
/// `Arc`s never frees; break it with `Weak`.
/// @snippet arc.cpp arc
template <class T>
class Arc {
 public:
  /// A new shared value built from `a...`; an allocation failure goes to the
  /// allocation-error handler.
  template <class... A>
  static Arc new_(A&&... a) {
    Layout l = Layout::new_<ArcInner<T>>();
    void* p = Global::alloc(l);
    if (!p) alloc::handle_alloc_error(l);
    auto* in = static_cast<ArcInner<T>*>(p);
    ::new (&in->strong)::std::atomic<usize>(1);
    ::new (&in->weak)::std::atomic<usize>(1);
    ::new (&in->data) T(static_cast<A&&>(a)...);
    return Arc(in);
  }
  /// Another reference (an atomic increment).
  Arc(const Arc& o) : p_(o.p_) { incr(); }
  /// Takes the reference over; `o` is left empty.
  Arc(Arc&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  /// Refers to `o`'s value, releasing the old one.
  Arc& operator=(const Arc& o) {
    if (p_ != o.p_) {
      Arc tmp(o);
      swap(tmp);
    }
    return *this;
  }
  /// Takes `o`'s reference, releasing the old one.
  Arc& operator=(Arc&& o) noexcept(core::ptr::NOTHROW_DROP<T>) {
    Arc tmp(static_cast<Arc&&>(o));
    swap(tmp);
    return *this;
  }
  /// Releases the reference; the last one destroys the value.
  ~Arc() noexcept(core::ptr::NOTHROW_DROP<T>) { drop(); }

  /// Another reference to the same value.
  Arc clone() const { return Arc(*this); }
  /// The value.
  const T& operator*() const { return p_->data; }
  /// The value's members.
  const T* operator->() const { return &p_->data; }
  /// The value's address.
  const T* get() const { return &p_->data; }
  /// The number of `Arc`s of this value (a snapshot: other threads change it).
  static usize strong_count(const Arc& a) { return a.p_->strong.load(::std::memory_order_acquire); }
  /// Whether both refer to the same value.
  static bool ptr_eq(const Arc& a, const Arc& b) { return a.p_ == b.p_; }
  /// A `Weak` reference to the value.
  static Weak<T> downgrade(const Arc& a);
  /// The value's block, kept alive by this reference.
  const ArcInner<T>* inner() const { return p_; }
  /// Hands this reference over as an untyped word (a waker's data, say);
  /// `from_raw_inner` takes it back. Neither touches the counts.
  static const void* into_raw_inner(Arc a) {
    const void* p = a.p_;
    a.p_ = nullptr;
    return p;
  }
  /// Takes back a reference that `into_raw_inner` handed over.
  static Arc from_raw_inner(const void* p) { return Arc(static_cast<ArcInner<T>*>(const_cast<void*>(p))); }

  /// References counted ahead in one step, for a holder that hands out many
  /// in a row: `count_ahead` adds `n` to the count, each `take_counted_ahead`
  /// makes one of them an `Arc` without touching the count, and
  /// `release_counted_ahead` gives back those never taken (never the last
  /// reference: `a` itself holds one).
  static void count_ahead(const Arc& a, usize n) {
    if (a.p_->strong.fetch_add(n, ::std::memory_order_relaxed) > MAX_REFCOUNT - n) __builtin_trap();
  }
  /// One reference counted ahead by `count_ahead`.
  static Arc take_counted_ahead(const Arc& a) { return Arc(a.p_); }
  /// Gives back `n` references counted ahead and never taken.
  static void release_counted_ahead(const Arc& a, usize n) {
    a.p_->strong.fetch_sub(n, ::std::memory_order_release);
  }

 private:
  friend class Weak<T>;
  explicit Arc(ArcInner<T>* p) : p_(p) {}
  void swap(Arc& o) {
    ArcInner<T>* t = p_;
    p_ = o.p_;
    o.p_ = t;
  }
  void incr() {
    if (p_->strong.fetch_add(1, ::std::memory_order_relaxed) > MAX_REFCOUNT)
      __builtin_trap();
  }
  void drop() noexcept(core::ptr::NOTHROW_DROP<T>) {
    ArcInner<T>* p = p_;
    if (!p) return;
    p_ = nullptr;
    if (p->strong.fetch_sub(1, ::std::memory_order_release) != 1) return;
    // Pairs with the other owners' releases (a load rather than a fence, which
    // ThreadSanitizer cannot follow).
    (void)p->strong.load(::std::memory_order_acquire);
    // The weak count goes also when the value's destructor panics.
    struct Release {
      ArcInner<T>* p;
      ~Release() { release_weak(p); }
    } release{p};
    p->data.~T();
  }
  static void release_weak(ArcInner<T>* p) {
    if (p->weak.fetch_sub(1, ::std::memory_order_release) == 1) {
      (void)p->weak.load(::std::memory_order_acquire);
      Global::dealloc(reinterpret_cast<u8*>(p), Layout::new_<ArcInner<T>>());
    }
  }
  ArcInner<T>* p_;
};

/// A reference that does not keep the value alive: `upgrade()` gives an `Arc`
/// while some `Arc` exists. For back-pointers that would otherwise form a
/// cycle.
template <class T>
class Weak {
 public:
  /// Another weak reference.
  Weak(const Weak& o) : p_(o.p_) { p_->weak.fetch_add(1, ::std::memory_order_relaxed); }
  /// Takes the weak reference over.
  Weak(Weak&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  /// Releases the weak reference.
  ~Weak() {
    if (p_) Arc<T>::release_weak(p_);
  }
  /// An `Arc` of the value, or `None` once the last `Arc` is gone.
  Option<Arc<T>> upgrade() const {
    usize n = p_->strong.load(::std::memory_order_relaxed);
    while (n != 0) {
      if (p_->strong.compare_exchange_weak(n, n + 1, ::std::memory_order_acquire,
                                           ::std::memory_order_relaxed))
        return Some(Arc<T>(p_));
    }
    return None;
  }

 private:
  friend class Arc<T>;
  explicit Weak(ArcInner<T>* p) : p_(p) {}
  ArcInner<T>* p_;
};

/// The weak reference shares the block's weak count.
template <class T>
Weak<T> Arc<T>::downgrade(const Arc& a) {
  a.p_->weak.fetch_add(1, ::std::memory_order_relaxed);
  return Weak<T>(a.p_);
}

}  // namespace tarn::alloc::sync

namespace tarn {
using alloc::sync::Arc;
}
