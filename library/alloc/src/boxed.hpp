// `Box<T>`: one owned heap value, released with its destructor; `Box<T[]>`:
// an owned slice; `BoxFnOnce<R(A...)>`: an owned one-shot callable.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/any.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/ptr/mod.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::alloc::vec {
template <class T>
class IntoIter;
}  // namespace tarn::alloc::vec

namespace tarn::alloc::boxed {

/// One owned value on the heap, destroyed and freed with the box. Move-only:
/// a copy of the value is `Box<T>::new_(*b)`. A const box gives out only
/// const access. An allocation failure goes to the allocation-error handler.
/// @snippet vec.cpp box
template <class T>
class Box {
 public:
  /// A box holding a `T` built from `a...`.
  template <class... A>
  static Box new_(A&&... a) {
    Layout l = Layout::new_<T>();
    void* p = Global::alloc(l);
    if (!p) alloc::handle_alloc_error(l);
    return Box(::new (p) T(static_cast<A&&>(a)...));
  }
  /// Takes ownership of a value made by `into_raw`.
  static Box from_raw(T* p) { return Box(p); }

  /// Takes `o`'s value; `o` is left empty.
  Box(Box&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  /// Takes `o`'s value, dropping the old one.
  Box& operator=(Box&& o) noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (this != &o) {
      drop();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  /// Move-only.
  Box(const Box&) = delete;  // move-only: a copy of the value is Box<T>::new_(*b)
  /// Move-only.
  Box& operator=(const Box&) = delete;
  /// Destroys and frees the value.
  ~Box() noexcept(core::ptr::NOTHROW_DROP<T>) { drop(); }

  /// Gives up the value; `from_raw` takes it back. The box is left empty.
  T* into_raw() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  /// The value.
  const T& operator*() const { return *p_; }
  /// The value's members.
  const T* operator->() const { return p_; }
  /// The value's address.
  const T* get() const { return p_; }
  /// The value.
  T& operator*() { return *p_; }
  /// The value's members.
  T* operator->() { return p_; }
  /// The value's address.
  T* get() { return p_; }

 private:
  explicit Box(T* p) : p_(p) {}
  void drop() noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (T* p = p_) {
      p_ = nullptr;
      // Freed also when the value's destructor panics.
      struct Free {
        T* p;
        ~Free() { alloc::box_free(p, Layout::new_<T>()); }
      } free{p};
      p->~T();
    }
  }
  T* p_;  // null only after a move
};

/// An owned slice: `len` values in a block of exactly that many, as
/// `Vec::into_boxed_slice` makes.
template <class T>
class Box<T[]> {
 public:
  /// Empty, with no allocation.
  Box() : ptr_(reinterpret_cast<T*>(alignof(T))), len_(0) {}
  /// Adopts `len` values at `p`, allocated by this library's allocator.
  static Box from_raw_parts(T* p, usize len) { return Box(p, len); }
  /// Takes `o`'s elements.
  Box(Box&& o) noexcept : ptr_(o.ptr_), len_(o.len_) { o.len_ = 0; }
  /// Takes `o`'s elements, dropping the old ones.
  Box& operator=(Box&& o) noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (this != &o) {
      drop();
      ptr_ = o.ptr_;
      len_ = o.len_;
      o.len_ = 0;
    }
    return *this;
  }
  /// Destroys the elements and frees the block.
  ~Box() noexcept(core::ptr::NOTHROW_DROP<T>) { drop(); }
  /// The number of elements.
  usize len() const { return len_; }
  /// The start, for range-for (const access from a const box).
  const T* begin() const { return ptr_; }
  /// The end, for range-for.
  const T* end() const { return ptr_ + len_; }
  /// The start, for range-for.
  T* begin() { return ptr_; }
  /// The end, for range-for.
  T* end() { return ptr_ + len_; }
  /// The element at `i`; panics "index out of bounds: the len is {len} but the
  /// index is {i}".
  const T& operator[](core::slice::Index i) const { return *i.in(ptr_, len_); }
  /// The element at `i`; panics as above.
  T& operator[](core::slice::Index i) { return *i.in(ptr_, len_); }
  /// A view of the elements.
  Slice<const T> as_slice() const { return Slice<const T>(ptr_, len_); }
  /// A view of the elements that can change them.
  Slice<T> as_mut_slice() { return Slice<T>(ptr_, len_); }
  /// The elements moved out one by one, as from a vector (`vec::IntoIter`).
  vec::IntoIter<T> into_iter() &&;

 private:
  Box(T* p, usize n) : ptr_(p), len_(n) {}
  void drop() noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (usize n = len_) {
      len_ = 0;
      struct Free {
        T* p;
        usize n;
        ~Free() { alloc::box_free(p, Layout::from_size_align_unchecked(n * sizeof(T), alignof(T))); }
      } free{ptr_, n};
      core::ptr::drop_in_place(ptr_, n);
    }
  }
  T* ptr_;
  usize len_;
};

/// Internal: destroys and frees a type-erased boxed value whose table starts
/// with destructor, size and alignment; the block is freed also when the
/// destructor panics.
template <class VTable>
void drop_erased(void* data, const VTable* vt) {
  struct Free {
    void* data;
    const VTable* vt;
    ~Free() { alloc::box_free(data, Layout::from_size_align_unchecked(vt->size, vt->align)); }
  } free{data, vt};
  vt->drop_in_place(data);
}

/// Internal: the operation table of a type-erased callable.
template <class Sig>
struct FnVTable;
/// Internal: destructor, size and alignment first (as every erased table),
/// then the call.
template <class R, class... A>
struct FnVTable<R(A...)> {
  /// Internal: the destructor.
  void (*drop_in_place)(void*);
  usize size;  ///< Internal: the callable's size.
  usize align;  ///< Internal: its alignment.
  /// Internal: the call.
  R (*call)(void*, A...);
};

/// Internal: the table of the callable type `F`.
template <class F, class R, class... A>
inline constexpr FnVTable<R(A...)> FN_VTABLE = {
    [](void* p) { static_cast<F*>(p)->~F(); },
    ::std::is_empty_v<F> ? 0 : sizeof(F),
    alignof(F),
    [](void* p, A... a) -> R { return (*static_cast<F*>(p))(static_cast<A&&>(a)...); },
};

/// An owned callable with the signature `Sig`, such as `BoxFnOnce<void()>`.
template <class Sig>
class BoxFnOnce;

/// An owned callable that runs at most once (`call_once`); dropping it unrun
/// releases it. Stateless callables own no storage.
template <class R, class... A>
class BoxFnOnce<R(A...)> {
 public:
  /// Empty: `operator bool` is false.
  BoxFnOnce() = default;
  /// Takes any callable `f` with a matching signature (moved into the box).
  template <class F>
    requires(!::std::is_same_v<::std::decay_t<F>, BoxFnOnce> &&
             ::std::is_invocable_r_v<R, ::std::decay_t<F>&, A...>)
  BoxFnOnce(F&& f) {
    using D = ::std::decay_t<F>;
    vt_ = &FN_VTABLE<D, R, A...>;
    if constexpr (::std::is_empty_v<D>) {
      // Stateless callables own no storage.
      alignas(D) static unsigned char none;
      data_ = &none;
    } else {
      Layout l = Layout::new_<D>();
      data_ = Global::alloc(l);
      if (!data_) alloc::handle_alloc_error(l);
    }
    ::new (data_) D(static_cast<F&&>(f));
  }
  /// Takes `o`'s callable.
  BoxFnOnce(BoxFnOnce&& o) noexcept : data_(o.data_), vt_(o.vt_) { o.vt_ = nullptr; }
  /// Takes `o`'s callable, releasing the old one.
  BoxFnOnce& operator=(BoxFnOnce&& o) noexcept(false) {
    if (this != &o) {
      drop();
      data_ = o.data_;
      vt_ = o.vt_;
      o.vt_ = nullptr;
    }
    return *this;
  }
  // The callable's destructor is not known here, so it may panic.
  /// Releases the callable; its destructor is not known here, so it may panic.
  ~BoxFnOnce() noexcept(false) { drop(); }
  /// Holds a callable.
  explicit operator bool() const { return vt_ != nullptr; }

  /// Runs the callable and keeps it.
  R call(A... a) { return vt_->call(data_, static_cast<A&&>(a)...); }
  /// Runs the callable and releases it, also when the call panics.
  R call_once(A... a) {
    struct Release {
      BoxFnOnce* self;
      ~Release() noexcept(false) { self->drop(); }
    } release{this};
    return vt_->call(data_, static_cast<A&&>(a)...);
  }

 private:
  void drop() {
    if (vt_) {
      const FnVTable<R(A...)>* vt = vt_;
      vt_ = nullptr;
      drop_erased(data_, vt);
    }
  }
  void* data_ = nullptr;
  const FnVTable<R(A...)>* vt_ = nullptr;
};

/// An owned callable that may run many times, such as `BoxFnMut<int(int)>`.
template <class Sig>
class BoxFnMut;
/// An owned callable that may run many times.
template <class R, class... A>
class BoxFnMut<R(A...)> {
 public:
  /// Takes any callable `f` with a matching signature.
  template <class F>
    requires(!::std::is_same_v<::std::decay_t<F>, BoxFnMut> &&
             ::std::is_invocable_r_v<R, ::std::decay_t<F>&, A...>)
  BoxFnMut(F&& f) : once_(static_cast<F&&>(f)) {}
  /// Takes the callable over.
  BoxFnMut(BoxFnMut&&) noexcept = default;
  /// Takes the callable over.
  BoxFnMut& operator=(BoxFnMut&&) noexcept = default;
  /// Runs the callable.
  R operator()(A... a) { return once_.call(static_cast<A&&>(a)...); }

 private:
  BoxFnOnce<R(A...)> once_;
};

/// A borrowed callable with the signature `Sig`: a data pointer and an
/// operation table, two words, for passing a lambda without a template.
template <class Sig>
class FnRef;
/// A borrowed callable; the callable must outlive it.
template <class R, class... A>
class FnRef<R(A...)> {
 public:
  /// Refers to `f`.
  template <class F>
    requires(!::std::is_same_v<::std::decay_t<F>, FnRef>)
  FnRef(F& f) : data_(&f), vt_(&FN_VTABLE<F, R, A...>) {}
  // Always inline, so that it stays in its caller's frame (the start marker
  // hides the runtime's call of `main` with its own frame).
  /// Runs the callable.
  [[gnu::always_inline]] R operator()(A... a) const { return vt_->call(data_, static_cast<A&&>(a)...); }

 private:
  void* data_;
  const FnVTable<R(A...)>* vt_;
};

/// An owned value of any type, the form panic payloads take (`join`'s and
/// `catch_unwind`'s error): ask with `is<T>()`, look with `downcast_ref<T>()`,
/// take with `downcast<T>()`. A panic message is a `Str` (from a literal) or
/// a `String` (formatted). Empty types own no storage. Move-only.
/// @snippet panic.cpp payload
class BoxAny {
 public:
  /// A box holding `v`.
  template <class T>
  static BoxAny new_(T v) {
    using D = ::std::decay_t<T>;
    void* p;
    if constexpr (::std::is_empty_v<D>) {
      alignas(D) static unsigned char none;
      p = &none;
    } else {
      Layout l = Layout::new_<D>();
      p = Global::alloc(l);
      if (!p) alloc::handle_alloc_error(l);
    }
    ::new (p) D(static_cast<D&&>(v));
    return BoxAny(core::any::AnyRaw{p, &core::any::ANY_VTABLE<D>});
  }
  /// Takes ownership of a value made by `into_raw` (or by the unwinder).
  static BoxAny from_raw(core::any::AnyRaw raw) { return BoxAny(raw); }

  /// Takes `o`'s value.
  BoxAny(BoxAny&& o) noexcept : raw_(o.raw_) { o.raw_.vtable = nullptr; }
  /// Takes `o`'s value, dropping the old one.
  BoxAny& operator=(BoxAny&& o) noexcept(false) {
    if (this != &o) {
      drop();
      raw_ = o.raw_;
      o.raw_.vtable = nullptr;
    }
    return *this;
  }
  /// Move-only.
  BoxAny(const BoxAny&) = delete;
  /// Move-only.
  BoxAny& operator=(const BoxAny&) = delete;
  // A payload's destructor may itself panic.
  /// Destroys the value; a payload's destructor may itself panic.
  ~BoxAny() noexcept(false) { drop(); }

  /// Gives up the value as its data pointer and table.
  core::any::AnyRaw into_raw() {
    core::any::AnyRaw r = raw_;
    raw_.vtable = nullptr;
    return r;
  }
  /// A typeless view of the value.
  core::any::AnyRef as_any() const { return core::any::AnyRef{raw_.data, raw_.vtable}; }
  /// The value's type.
  TypeId type_id() const { return as_any().type_id(); }
  /// Whether the value is a `T`.
  template <class T>
  bool is() const {
    return as_any().is<T>();
  }
  /// The value if it is a `T`, else null.
  template <class T>
  T* downcast_ref() const {
    return is<T>() ? static_cast<T*>(raw_.data) : nullptr;
  }
  /// The value itself, if it is a `T`; the box is released. `None` otherwise,
  /// the box kept.
  template <class T>
  Option<T> downcast() && {
    if (!is<T>()) return None;
    core::any::AnyRaw r = into_raw();
    T* p = static_cast<T*>(r.data);
    Option<T> out = Some(static_cast<T&&>(*p));
    p->~T();
    alloc::box_free(r.data, Layout::from_size_align_unchecked(r.vtable->size, r.vtable->align));
    return out;
  }

 private:
  explicit BoxAny(core::any::AnyRaw raw) : raw_(raw) {}
  void drop() {
    if (raw_.vtable) {
      core::any::AnyRaw r = raw_;
      raw_.vtable = nullptr;
      drop_erased(r.data, r.vtable);
    }
  }
  core::any::AnyRaw raw_;
};

}  // namespace tarn::alloc::boxed

namespace tarn {
using alloc::boxed::BoxAny;
using alloc::boxed::Box;
using alloc::boxed::BoxFnMut;
using alloc::boxed::BoxFnOnce;
using alloc::boxed::FnRef;
}  // namespace tarn
