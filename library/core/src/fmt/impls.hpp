// Internal: the Display and Debug forms that make the core types printable.
// Display and Debug of the core vocabulary types: unit, Option, Result,
// slices and arrays, tuples, RefCell, and the allocation records.
#pragma once

#include <type_traits>
#include <utility>

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/array.hpp"
#include "tarn/core/cell.hpp"
#include "tarn/core/task/poll.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::fmt {

template <>
struct Debug<Unit> {
  // Going through pad makes width and precision apply: with width 4 and no alignment set, the text
  // becomes "()" followed by two fill characters.
  static Result fmt(const Unit&, Formatter& f) { return f.pad("()"); }
};

// The reference and cv-qualifiers are stripped before the lookup, so an Option holding a reference
// prints through the Debug of the type referred to.
template <class T>
  requires Implements<Debug, ::std::remove_cvref_t<T>>
struct Debug<core::option::Option<T>> {
  static Result fmt(const core::option::Option<T>& o, Formatter& f) {
    // The empty case must return before unwrap, which needs a value. It is written directly, so a
    // requested width does not pad "None".
    if (o.is_none()) return f.write_str("None");
    return f.debug_tuple("Some").field(o.unwrap()).finish();
  }
};

// The tags `Some(x)`, `None`, `Ok(x)` and `Err(e)` print as the values they
// make, so `format("{:?}", Some(3))` reads as it would through an Option.
template <>
struct Debug<core::option::NoneType> {
  static Result fmt(const core::option::NoneType&, Formatter& f) { return f.write_str("None"); }
};

template <class T>
  requires Implements<Debug, T>
struct Debug<core::option::SomeTag<T>> {
  static Result fmt(const core::option::SomeTag<T>& s, Formatter& f) {
    return f.debug_tuple("Some").field(s.value).finish();
  }
};

template <class T>
  requires Implements<Debug, T>
struct Debug<core::result::OkTag<T>> {
  static Result fmt(const core::result::OkTag<T>& s, Formatter& f) { return f.debug_tuple("Ok").field(s.value).finish(); }
};

template <class E>
  requires Implements<Debug, E>
struct Debug<core::result::ErrTag<E>> {
  static Result fmt(const core::result::ErrTag<E>& s, Formatter& f) {
    return f.debug_tuple("Err").field(s.value).finish();
  }
};

// Both type parameters need Debug, because which side is printed is known only at run time.
template <class T, class E>
  requires Implements<Debug, T> && Implements<Debug, E>
struct Debug<core::result::Result<T, E>> {
  static Result fmt(const core::result::Result<T, E>& r, Formatter& f) {
    // is_ok decides which accessor may be called: value() belongs to the Ok state and error() to
    // the Err state.
    if (r.is_ok()) return f.debug_tuple("Ok").field(r.value()).finish();
    return f.debug_tuple("Err").field(r.error()).finish();
  }
};

// Covers both Slice<X> and Slice<const X>: the constraint looks up Debug of the unqualified
// element type, since specialisations are written for that.
template <class T>
  requires Implements<Debug, ::std::remove_cv_t<T>>
struct Debug<Slice<T>> {
  static Result fmt(const Slice<T>& s, Formatter& f) {
    DebugList l = f.debug_list();
    // The cast spells the element as a const reference to the unqualified type, so entry is given
    // the same argument type for const and mutable slices.
    for (const T& x : s) l.entry(static_cast<const ::std::remove_cv_t<T>&>(x));
    return l.finish();
  }
};

template <class T, usize N>
  requires Implements<Debug, T>
struct Debug<T[N]> {
  // Taking the array by reference keeps N in the type; a plain parameter would decay to a pointer
  // and lose the length.
  static Result fmt(const T (&a)[N], Formatter& f) { return f.debug_list().entries(a).finish(); }
};

namespace detail {
// Types with the tuple protocol (`std::pair`, `std::tuple`, ...) that have
// no Debug of their own and are not sequences.
template <class T>
concept TupleLike = requires { ::std::tuple_size<T>::value; } &&
                    !requires(const T& v, Formatter& f) { v.fmt_debug(f); } &&
                    !requires(const T& v) { v.begin(); };
// Folds over every element type with &&, which is true for an empty pack, so a zero-length tuple
// qualifies. The unqualified get<I> is found by argument-dependent lookup, letting a type supply
// its own in its namespace.
template <class T, usize... I>
constexpr bool tuple_elements_debug(::std::index_sequence<I...>) {
  return (Implements<Debug, ::std::remove_cvref_t<decltype(get<I>(::std::declval<const T&>()))>> && ...);
}
}  // namespace detail

// The anonymous tuple form: "(1, \"a\")", "(1,)", "()".
template <class T>
  requires detail::TupleLike<T> &&
           (detail::tuple_elements_debug<T>(::std::make_index_sequence<::std::tuple_size<T>::value>{}))
struct Debug<T> {
  static Result fmt(const T& t, Formatter& f) {
    constexpr usize N = ::std::tuple_size<T>::value;
    // An empty tuple prints like unit and honours the width through pad; the other branch is not
    // instantiated for it.
    if constexpr (N == 0) {
      return f.pad("()");
    } else {
      DebugTuple d = f.debug_tuple("");
      // The comma fold runs left to right, so fields reach the builder in index order.
      [&]<usize... I>(::std::index_sequence<I...>) { (d.field(get<I>(t)), ...); }(::std::make_index_sequence<N>{});
      return d.finish();
    }
  }
};

namespace detail {
// Takes the value's place when a RefCell cannot be read. Having its own fmt_debug writes the text
// bare, where a string passed as the field would be printed as a quoted string.
struct BorrowedPlaceholder {
  Result fmt_debug(Formatter& f) const { return f.write_str("<borrowed>"); }
};
}  // namespace detail

template <class T>
  requires Implements<Debug, T>
struct Debug<core::cell::RefCell<T>> {
  static Result fmt(const core::cell::RefCell<T>& c, Formatter& f) {
    // Asks before borrowing, so printing a cell that is currently mutably borrowed yields the
    // placeholder instead of a failed borrow.
    if (!c.try_borrow_ok())
      return f.debug_struct("RefCell").field("value", detail::BorrowedPlaceholder{}).finish();
    // The guard is a named local so that the borrow lasts until finish has returned; the field
    // refers to the value it protects.
    auto b = c.borrow();
    return f.debug_struct("RefCell").field("value", *b).finish();
  }
};

template <class T>
  requires Implements<Debug, T>
struct Debug<core::cell::Cell<T>> {
  static Result fmt(const core::cell::Cell<T>& c, Formatter& f) {
    // Formats the value in place through the cell's pointer, so T needs Debug but this code takes
    // no copy of it.
    return f.debug_struct("Cell").field("value", *c.as_ptr()).finish();
  }
};

template <class T>
  requires Implements<Debug, T>
struct Debug<core::cell::OnceCell<T>> {
  static Result fmt(const core::cell::OnceCell<T>& c, Formatter& f) {
    auto v = c.get();
    // An unset cell has no value to dereference, so it is written as one fixed string and never
    // reaches the tuple builder.
    if (v.is_none()) return f.write_str("OnceCell(Uninit)");
    return f.debug_tuple("OnceCell").field(*v).finish();
  }
};

template <class T, usize N>
  requires Implements<Debug, T>
struct Debug<core::array::Array<T, N>> {
  static Result fmt(const core::array::Array<T, N>& a, Formatter& f) {
    DebugList d = f.debug_list();
    for (const T& v : a) d.entry(v);
    return d.finish();
  }
};

template <class T>
  requires Implements<Debug, T>
struct Debug<core::task::Poll<T>> {
  static Result fmt(const core::task::Poll<T>& p, Formatter& f) {
    // The pending test comes first because dereferencing the poll is meaningful only once it is
    // ready.
    if (p.is_pending()) return f.write_str("Pending");
    return f.debug_tuple("Ready").field(*p).finish();
  }
};

template <>
struct Debug<core::alloc::Layout> {
  static Result fmt(const core::alloc::Layout& l, Formatter& f) {
    // The labels are string literals, independent of the member names: renaming a member leaves
    // the printed text unchanged, and editing a label changes the output.
    return f.debug_struct("Layout").field("size_", l.size_).field("align_", l.align_).finish();
  }
};
template <>
struct Debug<core::alloc::LayoutErr> {
  static Result fmt(const core::alloc::LayoutErr& e, Formatter& f) {
    return f.debug_struct("LayoutErr").field("private", e.private_).finish();
  }
};
template <>
struct Display<core::alloc::LayoutErr> {
  // Display gives a sentence for people while Debug shows the type and its field. The text
  // bypasses pad, so width and precision have no effect on it.
  static Result fmt(const core::alloc::LayoutErr&, Formatter& f) {
    return f.write_str("invalid parameters to Layout::from_size_align");
  }
};
template <>
struct Debug<core::alloc::AllocError> {
  static Result fmt(const core::alloc::AllocError&, Formatter& f) { return f.write_str("AllocError"); }
};
template <>
struct Display<core::alloc::AllocError> {
  static Result fmt(const core::alloc::AllocError&, Formatter& f) {
    return f.write_str("memory allocation failed");
  }
};

}  // namespace tarn::core::fmt
