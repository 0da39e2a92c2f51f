// The iterator model (`tarn::iter`). An iterator is any type with
// `Option<Item> next()`; deriving from `Iterator<Self>` gives it the lazy
// adapters (`map`, `filter`, `zip`, ...), the consumers (`count`, `fold`,
// `collect<C>()`, ...) and `begin()`/`end()`, which make it a C++20 range
// (input, or forward for iterators that replay their items), so range-for,
// `std::ranges::` algorithms and `std::views` take it.
//
// Writing a new iterator:
//
//   class Evens : public tarn::iter::Iterator<Evens> {
//    public:
//     explicit Evens(u32 n) : n_(n) {}
//     Option<u32> next() {                  // the one required member
//       if (i_ >= n_) return None;
//       u32 v = i_; i_ += 2; return Some(v);
//     }
//     usize len() const { return i_ < n_ ? (n_ - i_ + 1) / 2 : 0; }  // if known
//     static constexpr bool multi_pass = true;  // copies replay the items
//    private:
//     u32 i_ = 0, n_;
//   };
//
// `len()` gives `size_hint()` and `size()` (a sized range); `next_back()`,
// if it can run from the back too, gives `rev()` and the back ends of
// adapters; `multi_pass` makes its cursors forward iterators. Items that are
// references are `Option<T&>` (`SomeRef(x)`): range-for then binds to the
// element itself. An iterator has no members named `begin` or `end` of its
// own (the base's walk it, see below), and the base has no `==`, so an
// iterator's `==` compares its members itself rather than being defaulted.
//
// Cursors only step forward, also over double-ended iterators: `--c`
// would need the item before the current one, which `next_back()` (the far
// end) cannot give without re-running the iterator; and a cursor holds the
// item it shows, which std::reverse_iterator would read from a temporary
// copy (a dangling reference). Iterators over storage whose elements stay
// put are walked in place instead (`walk_begin()`/`walk_end()`, see
// `Walks`): C++ iterators that make each item afresh from a position, so
// they run as far as the storage lets them: a slice's `iter()` as plain
// pointers (contiguous), its windows and chunks by index (random access),
// the ordered map by leaf edge (bidirectional, its pairs a `const` pair of
// references so that `auto& [k, v]` still binds), hash maps by bucket
// (forward). Adapters over them are cursors again, except `rev()` of what
// walks both ways, which walks it backwards.
//
// The adapters come as pipe steps too, for code written in C++ range style:
// `v | iter::filter(p) | iter::map(f)`; they take only library iterators
// and collections, so they never compete with `std::views` pipes.
//
// Range-for over an iterator walks a copy of it when it can be copied, and
// the iterator itself (consuming it) when it owns what it yields. The
// consumers advance the iterator they are called on; the adapters take it
// over (from a named copyable iterator they take a copy).
#pragma once

// The iterator tags alone: walks declare them, so that the C++17-style
// algorithms (`std::prev`, `std::advance`) step them as what they are
// rather than as input iterators. All of <iterator> would bring stream
// iterators into every file of the library.
#if __has_include(<bits/stl_iterator_base_types.h>)
#include <bits/stl_iterator_base_types.h>
#else
#include <iterator>
#endif
#include <type_traits>
#include <utility>

#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::iter {

namespace detail {
template <class O>
struct OptionItem;
template <class T>
struct OptionItem<Option<T>> {
  using type = T;
};
}  // namespace detail
/// What an iterator yields: `T` for `Option<T> next()`.
template <class It>
using ItemOf = typename detail::OptionItem<decltype(::std::declval<It&>().next())>::type;

/// An iterator: a type with `Option<T> next()`.
template <class It>
concept Iterates = requires { typename detail::OptionItem<decltype(::std::declval<It&>().next())>::type; };
/// An iterator that also takes items from the back with `next_back()`.
template <class It>
concept DoubleEnded =
    Iterates<It> && ::std::is_same_v<decltype(::std::declval<It&>().next_back()), decltype(::std::declval<It&>().next())>;
/// An iterator that knows how many items are left: `len()`.
template <class It>
concept Exact = Iterates<It> && ::std::is_convertible_v<decltype(::std::declval<const It&>().len()), usize>;

/// How many items are left: at least `lower`, at most `upper`.
struct SizeHint {
  /// No fewer items than this.
  usize lower;
  /// No more items than this; None when no bound is known.
  Option<usize> upper;
};

/// The size hint of any iterator: its own `size_hint()` (a `SizeHint` or a
/// pair), else its `len()`, else nothing known.
template <class It>
SizeHint size_hint_of(const It& it) {
  if constexpr (requires { it.size_hint().lower; })
    return {it.size_hint().lower, it.size_hint().upper};
  else if constexpr (requires { it.size_hint().first; })
    return {it.size_hint().first, it.size_hint().second};
  else if constexpr (Exact<It>)
    return {it.len(), Some(static_cast<usize>(it.len()))};
  else
    return {0, None};
}

/// The end of every iteration that runs on a `Cursor`: a cursor equals it
/// once `next()` said None.
struct End {};

/// Whether copies of `It` yield the same items again: iterators that do (no
/// I/O, no shared state) declare `static constexpr bool multi_pass = true;`,
/// and range-for and std::ranges then see forward iterators. Adapters have
/// it when what they wrap has it; the functions given to them are called
/// again on each pass.
template <class It>
constexpr bool is_multi_pass() {
  if constexpr (requires { It::multi_pass; })
    return static_cast<bool>(It::multi_pass);
  else
    return false;
}
/// Whether every one of the iterators is `is_multi_pass`.
template <class... Its>
inline constexpr bool all_multi_pass = (is_multi_pass<Its>() && ...);

/// An iterator over storage whose elements stay put, walked in place:
/// `walk_begin()` and `walk_end()` (const, one C++ iterator type) span what
/// is left without advancing the iterator, and `begin()`/`end()` give them
/// instead of a `Cursor`. Such C++ iterators make each item afresh on `*`
/// (a reference into the storage, a pair of them, a sub-slice), so nothing
/// refers into the C++ iterator itself: they may step backwards or jump,
/// and reverse iterators over them are sound.
template <class It>
concept Walks = requires(const It& it) {
  it.walk_begin();
  it.walk_end();
};

namespace detail {
template <class It>
inline constexpr bool walks_copy = ::std::is_copy_constructible_v<It> && ::std::is_move_assignable_v<It>;
}  // namespace detail

/// The C++ input iterator of an iterator that is not walked in place; `Src`
/// is the iterator held by value, or a pointer to one. It holds the item
/// `next()` gave until the next step, so `*c` is an lvalue: `auto& [k, v]`
/// binds to a pair of references, and `auto& x` to an element that is
/// itself yielded by reference. Items that cannot be copied are handed over
/// as rvalues. Over a `multi_pass` iterator held by value it is a forward
/// iterator; it never steps back, since `--c` would need the item before
/// the current one and a reverse iterator would read the held item from a
/// temporary copy.
template <class Src>
class Cursor {
  using It = ::std::remove_pointer_t<Src>;
  static constexpr bool borrowed = ::std::is_pointer_v<Src>;
  using Hold = ::std::conditional_t<borrowed, Src, Option<Src>>;

 public:
  ///@{
  /// What C++ needs of an input (or forward) iterator: the item held by
  /// the cursor (`*`, `->`), the step (`++`), and comparison with `End`
  /// (and, for forward cursors, with each other).
  using Item = ItemOf<It>;
  using value_type = ::std::remove_cvref_t<Item>;
  using difference_type = isize;
  using reference = ::std::conditional_t<::std::is_reference_v<Item> || ::std::is_copy_constructible_v<Item>,
                                         Item&, Item&&>;
  static constexpr bool forward = !borrowed && is_multi_pass<It>() && ::std::is_same_v<reference, Item&>;

  Cursor() = default;
  explicit Cursor(Src src) : src_(hold(static_cast<Src&&>(src))), cur_(it().next()) {}

  reference operator*() const { return static_cast<reference>(*cur_); }
  ::std::remove_reference_t<Item>* operator->() const { return &*cur_; }
  Cursor& operator++() {
    cur_ = it().next();
    ++pos_;
    return *this;
  }
  void operator++(int)
    requires(!forward)
  {
    ++*this;
  }
  Cursor operator++(int)
    requires forward
  {
    Cursor old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const Cursor& c, End) { return c.cur_.is_none(); }
  // Cursors of one range are at the same place after as many steps.
  friend bool operator==(const Cursor& a, const Cursor& b)
    requires forward
  {
    return a.pos_ == b.pos_;
  }
  ///@}

 private:
  static Hold hold(Src&& s) {
    if constexpr (borrowed)
      return s;
    else
      return Some(static_cast<Src&&>(s));
  }
  It& it() { return *src_; }
  Hold src_{};
  mutable Option<Item> cur_;
  usize pos_ = 0;
};

namespace detail {
// A function held by an adapter. Lambdas cannot be assigned; adapters must
// be, to sit in a cursor, so assignment rebuilds the function in place.
template <class F>
class Fn {
 public:
  explicit Fn(F f) : f_(Some(static_cast<F&&>(f))) {}
  template <class... A>
  decltype(auto) operator()(A&&... a) {
    return (*f_)(static_cast<A&&>(a)...);
  }

 private:
  Option<F> f_;
};

// `Option<R>` of a value a callable returned (by reference for `R&`).
template <class R, class V>
Option<R> some_of(V&& v) {
  if constexpr (::std::is_reference_v<R>)
    return SomeRef(v);
  else
    return Some(static_cast<R>(static_cast<V&&>(v)));
}
}  // namespace detail

/// The item in a filled `Option<T>` as it should be passed on: the
/// reference for `T&`, else moved out (as `FromIter` implementations take
/// each item).
template <class T>
decltype(auto) forward_item(Option<T>& o) {
  if constexpr (::std::is_reference_v<T>)
    return static_cast<T>(*o);
  else
    return static_cast<T&&>(*o);
}

/// An iterator from what `zip`, `chain`, flattening and pipes are given: an
/// iterator itself (a copy of a named one), a named collection through its
/// `iter()` (borrowed), or a temporary one through its `into_iter()`
/// (consumed). A temporary collection without `into_iter()` is a compile
/// error that says so.
template <class X>
auto into_iter(X&& x) {
  using T = ::std::remove_cvref_t<X>;
  if constexpr (Iterates<T>)
    return T(static_cast<X&&>(x));
  else if constexpr (!::std::is_lvalue_reference_v<X> && requires { static_cast<X&&>(x).into_iter(); })
    return static_cast<X&&>(x).into_iter();
  else {
    static_assert(::std::is_lvalue_reference_v<X>, "a temporary collection needs `into_iter()` to be walked");
    return x.iter();
  }
}
/// The iterator `into_iter` makes of an `X`.
template <class X>
using IntoIterOf = decltype(into_iter(::std::declval<X>()));

/// How `collect<C>()` builds a `C`: a specialisation with
/// `static C from_iter(It&& it)` for each collection (`Vec`, `String`, the
/// maps and sets, `Result<C, E>`).
template <class C>
struct FromIter;

template <class It, class F>
class Map;
template <class It, class P>
class Filter;
template <class It, class F>
class FilterMap;
template <class It>
class Enumerate;
template <class A, class B>
class Zip;
template <class A, class B>
class Chain;
template <class It>
class Take;
template <class It>
class Skip;
template <class It, class P>
class TakeWhile;
template <class It, class P>
class SkipWhile;
template <class It>
class StepBy;
template <class It>
class Rev;
template <class It>
class Peekable;
template <class It>
class Flatten;
/// `it.flat_map(f)`: the flattened `map`.
template <class It, class F>
using FlatMap = Flatten<Map<It, F>>;
template <class It, class F>
class Inspect;
template <class It>
class Fuse;
template <class It>
class Cloned;
template <class It>
class ByRef;

/// The base of every iterator (`D` derives from `Iterator<D>` and has
/// `Option<Item> next()`): the lazy adapters, the consumers and the C++
/// range glue. Adapters called on a temporary take it over; called on a
/// named iterator they take a copy. Consumers advance the iterator they
/// are called on.
///
///     auto evens = v.iter().filter([](const int& x) { return x % 2 == 0; });
///     usize n = evens.count();                 // evens is used up
///     for (int& x : v.iter_mut().skip(1)) x = 0;
///     Vec<int> sq = v.iter().map([](const int& x) { return x * x; }).collect<Vec<int>>();
template <class D>
class Iterator {
  D& self() { return static_cast<D&>(*this); }
  const D& self() const { return static_cast<const D&>(*this); }
  // The iterator an adapter takes over: moved from a temporary, copied
  // from a named one.
  D&& moved() { return static_cast<D&&>(self()); }

 public:
  /// The start of a C++ range over what is left: the walk of an iterator
  /// that `Walks`, else a `Cursor` over a copy (or, for an iterator that
  /// cannot be copied, over the iterator itself, which it consumes).
  auto begin() {
    if constexpr (Walks<D>)
      return self().walk_begin();
    else if constexpr (detail::walks_copy<D>)
      return Cursor<D>(self());
    else
      return Cursor<D*>(&self());
  }
  /// The start of a C++ range over what is left, on a copy.
  template <class Self = D>
    requires detail::walks_copy<Self> || Walks<Self>
  auto begin() const {
    if constexpr (Walks<Self>)
      return static_cast<const Self&>(*this).walk_begin();
    else
      return Cursor<Self>(self());
  }
  /// The end of the C++ range: the end of the walk, or `End`.
  template <class Self = D>
  auto end() const {
    if constexpr (Walks<Self>)
      return static_cast<const Self&>(*this).walk_end();
    else
      return End{};
  }
  /// `len()` under the name C++ ranges look for.
  // (Templates, so that the checks wait until `D` is complete.)
  template <class Self = D>
    requires Exact<Self>
  usize size() const {
    return static_cast<const Self&>(*this).len();
  }

  /// How many items are left, as far as known (exactly, when `len()` is).
  SizeHint size_hint() const {
    if constexpr (Exact<D>)
      return {self().len(), Some(static_cast<usize>(self().len()))};
    else
      return {0, None};
  }

  /// `map(f)`: each item passed through `f` (a `Map`).
  template <class F>
  Map<D, F> map(F f) && {
    return Map<D, F>(moved(), static_cast<F&&>(f));
  }
  /// The same, on a copy of a named iterator.
  template <class F>
  Map<D, F> map(F f) const& {
    return Map<D, F>(D(self()), static_cast<F&&>(f));
  }
  /// `filter(p)`: the items `p` accepts, seen as `const&` (a `Filter`).
  template <class P>
  Filter<D, P> filter(P p) && {
    return Filter<D, P>(moved(), static_cast<P&&>(p));
  }
  /// The same, on a copy of a named iterator.
  template <class P>
  Filter<D, P> filter(P p) const& {
    return Filter<D, P>(D(self()), static_cast<P&&>(p));
  }
  /// `filter_map(f)`: the values of the `Some`s `f` returns (a `FilterMap`).
  template <class F>
  FilterMap<D, F> filter_map(F f) && {
    return FilterMap<D, F>(moved(), static_cast<F&&>(f));
  }
  /// The same, on a copy of a named iterator.
  template <class F>
  FilterMap<D, F> filter_map(F f) const& {
    return FilterMap<D, F>(D(self()), static_cast<F&&>(f));
  }
  /// `enumerate()`: each item with its place from 0, as an `Indexed` (an `Enumerate`).
  Enumerate<D> enumerate() && { return Enumerate<D>(moved()); }
  /// The same, on a copy of a named iterator.
  Enumerate<D> enumerate() const& { return Enumerate<D>(D(self())); }
  /// `zip(o)`: pairs with the items of `o`, an iterator or a collection (`into_iter`), until either ends (a `Zip`).
  template <class O>
  Zip<D, IntoIterOf<O>> zip(O&& o) && {
    return Zip<D, IntoIterOf<O>>(moved(), into_iter(static_cast<O&&>(o)));
  }
  /// The same, on a copy of a named iterator.
  template <class O>
  Zip<D, IntoIterOf<O>> zip(O&& o) const& {
    return Zip<D, IntoIterOf<O>>(D(self()), into_iter(static_cast<O&&>(o)));
  }
  /// `chain(o)`: these items, then those of `o`, an iterator or a collection yielding the same type (a `Chain`).
  template <class O>
  Chain<D, IntoIterOf<O>> chain(O&& o) && {
    return Chain<D, IntoIterOf<O>>(moved(), into_iter(static_cast<O&&>(o)));
  }
  /// The same, on a copy of a named iterator.
  template <class O>
  Chain<D, IntoIterOf<O>> chain(O&& o) const& {
    return Chain<D, IntoIterOf<O>>(D(self()), into_iter(static_cast<O&&>(o)));
  }
  /// `take(n)`: the first `n` items (a `Take`).
  Take<D> take(usize n) && { return Take<D>(moved(), n); }
  /// The same, on a copy of a named iterator.
  Take<D> take(usize n) const& { return Take<D>(D(self()), n); }
  /// `skip(n)`: the items after the first `n` (a `Skip`).
  Skip<D> skip(usize n) && { return Skip<D>(moved(), n); }
  /// The same, on a copy of a named iterator.
  Skip<D> skip(usize n) const& { return Skip<D>(D(self()), n); }
  /// `take_while(p)`: the items before the first one `p` refuses (a `TakeWhile`).
  template <class P>
  TakeWhile<D, P> take_while(P p) && {
    return TakeWhile<D, P>(moved(), static_cast<P&&>(p));
  }
  /// The same, on a copy of a named iterator.
  template <class P>
  TakeWhile<D, P> take_while(P p) const& {
    return TakeWhile<D, P>(D(self()), static_cast<P&&>(p));
  }
  /// `skip_while(p)`: the items from the first one `p` refuses on (a `SkipWhile`).
  template <class P>
  SkipWhile<D, P> skip_while(P p) && {
    return SkipWhile<D, P>(moved(), static_cast<P&&>(p));
  }
  /// The same, on a copy of a named iterator.
  template <class P>
  SkipWhile<D, P> skip_while(P p) const& {
    return SkipWhile<D, P>(D(self()), static_cast<P&&>(p));
  }
  /// `step_by(n)`: the first item, then every `n`-th (a `StepBy`). A step of 0 is the panic "assertion failed: step != 0".
  StepBy<D> step_by(usize step, const Location& loc = Location::caller()) && {
    return StepBy<D>(moved(), step, loc);
  }
  /// The same, on a copy of a named iterator.
  StepBy<D> step_by(usize step, const Location& loc = Location::caller()) const& {
    return StepBy<D>(D(self()), step, loc);
  }
  /// `rev()`: the items from the back, for iterators with `next_back()` (a `Rev`).
  template <class Self = D>
    requires DoubleEnded<Self>
  Rev<D> rev() && {
    return Rev<D>(moved());
  }
  /// The same, on a copy of a named iterator.
  template <class Self = D>
    requires DoubleEnded<Self>
  Rev<D> rev() const& {
    return Rev<D>(D(self()));
  }
  /// `peekable()`: the same items, with `peek()` at the next one (a `Peekable`).
  Peekable<D> peekable() && { return Peekable<D>(moved()); }
  /// The same, on a copy of a named iterator.
  Peekable<D> peekable() const& { return Peekable<D>(D(self())); }
  /// `flat_map(f)`: the items of each iterator or collection `f` returns, in turn (a `FlatMap`).
  template <class F>
  FlatMap<D, F> flat_map(F f) && {
    return FlatMap<D, F>(Map<D, F>(moved(), static_cast<F&&>(f)));
  }
  /// The same, on a copy of a named iterator.
  template <class F>
  FlatMap<D, F> flat_map(F f) const& {
    return FlatMap<D, F>(Map<D, F>(D(self()), static_cast<F&&>(f)));
  }
  /// `flatten()`: the items of each iterator or collection yielded, in turn (a `Flatten`).
  Flatten<D> flatten() && { return Flatten<D>(moved()); }
  /// The same, on a copy of a named iterator.
  Flatten<D> flatten() const& { return Flatten<D>(D(self())); }
  /// `inspect(f)`: the items unchanged, each shown to `f` as `const&` first (an `Inspect`).
  template <class F>
  Inspect<D, F> inspect(F f) && {
    return Inspect<D, F>(moved(), static_cast<F&&>(f));
  }
  /// The same, on a copy of a named iterator.
  template <class F>
  Inspect<D, F> inspect(F f) const& {
    return Inspect<D, F>(D(self()), static_cast<F&&>(f));
  }
  /// `fuse()`: None for ever once this iterator said None (a `Fuse`).
  Fuse<D> fuse() && { return Fuse<D>(moved()); }
  /// The same, on a copy of a named iterator.
  Fuse<D> fuse() const& { return Fuse<D>(D(self())); }
  /// `cloned()`: items that are references, as copies of what they refer
  /// to (a `Cloned`).
  Cloned<D> cloned() && { return Cloned<D>(moved()); }
  /// The same, on a copy of a named iterator.
  Cloned<D> cloned() const& { return Cloned<D>(D(self())); }
  /// `copied()`: the same as `cloned()`.
  Cloned<D> copied() && { return Cloned<D>(moved()); }
  /// The same, on a copy of a named iterator.
  Cloned<D> copied() const& { return Cloned<D>(D(self())); }
  /// `by_ref()`: adapters and consumers on it advance this iterator, which
  /// stays usable (a `ByRef`).
  ByRef<D> by_ref() & { return ByRef<D>(&self()); }

  /// How many items are left; takes them all.
  usize count() {
    usize n = 0;
    for (auto x = self().next(); x.is_some(); x = self().next()) ++n;
    return n;
  }
  /// The last item (`Option`); takes them all.
  auto last() {
    using I = ItemOf<D>;
    Option<I> out;
    for (Option<I> x = self().next(); x.is_some(); x = self().next()) out = static_cast<Option<I>&&>(x);
    return out;
  }
  /// The item `n` places on (0 is the next one), taking it and those before it.
  auto nth(usize n) {
    for (; n > 0; --n)
      if (self().next().is_none()) return Option<ItemOf<D>>();
    return self().next();
  }
  /// `acc = f(acc, item)` for every item; the final `acc`.
  template <class B, class F>
  B fold(B acc, F f) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      acc = f(static_cast<B&&>(acc), forward_item(x));
    return acc;
  }
  /// `f(item)` for every item.
  template <class F>
  void for_each(F f) {
    for (auto x = self().next(); x.is_some(); x = self().next()) f(forward_item(x));
  }
  /// Whether `p` accepts every item; stops at the first it refuses (true when empty).
  template <class P>
  bool all(P p) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      if (!p(forward_item(x))) return false;
    return true;
  }
  /// Whether `p` accepts some item; stops at the first it accepts.
  template <class P>
  bool any(P p) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      if (p(forward_item(x))) return true;
    return false;
  }
  /// The first item `p` accepts (`Option`); `p` sees each item as `const&`.
  template <class P>
  auto find(P p) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      if (p(static_cast<const ::std::remove_reference_t<ItemOf<D>>&>(*x))) return x;
    return Option<ItemOf<D>>();
  }
  /// The place (from 0) of the first item `p` accepts.
  template <class P>
  Option<usize> position(P p) {
    usize i = 0;
    for (auto x = self().next(); x.is_some(); x = self().next(), ++i)
      if (p(forward_item(x))) return Some(i);
    return None;
  }
  /// The greatest item by `cmp(a, b)` (an ordering, compared with 0); the last of equals.
  template <class C>
  auto max_by(C cmp) {
    return best(
        [&](const auto& cand, const auto& cur) { return !(cmp(cand, cur) < 0); });
  }
  /// The least item by `cmp(a, b)`; the first of equals.
  template <class C>
  auto min_by(C cmp) {
    return best([&](const auto& cand, const auto& cur) { return cmp(cand, cur) < 0; });
  }
  /// The greatest item by `<` (`Option`); the last of equals.
  auto max() {
    return best([](const auto& cand, const auto& cur) { return !(cand < cur); });
  }
  /// The least item by `<` (`Option`); the first of equals.
  auto min() {
    return best([](const auto& cand, const auto& cur) { return cand < cur; });
  }
  /// The item with the greatest `key(item)`; the last of equals.
  template <class F>
  auto max_by_key(F key) {
    return best([&](const auto& cand, const auto& cur) { return !(key(cand) < key(cur)); });
  }
  /// The item with the least `key(item)`; the first of equals.
  template <class F>
  auto min_by_key(F key) {
    return best([&](const auto& cand, const auto& cur) { return key(cand) < key(cur); });
  }
  /// The items added up in `T` (by default the item's own type) from `T{}`.
  template <class T = void>
  auto sum() {
    using S = ::std::conditional_t<::std::is_void_v<T>, ::std::remove_cvref_t<ItemOf<D>>, T>;
    S acc{};
    for (auto x = self().next(); x.is_some(); x = self().next()) acc = acc + *x;
    return acc;
  }
  /// The items multiplied in `T` (by default the item's own type) from `T{1}`.
  template <class T = void>
  auto product() {
    using S = ::std::conditional_t<::std::is_void_v<T>, ::std::remove_cvref_t<ItemOf<D>>, T>;
    S acc{1};
    for (auto x = self().next(); x.is_some(); x = self().next()) acc = acc * *x;
    return acc;
  }
  /// Every item into a collection `C` through `FromIter<C>`: `Vec<T>`, `String`, maps (a later value for a key wins) and sets, or `Result<C, E>` from items that are results (the first error stops it).
  template <class C>
  C collect() {
    return FromIter<C>::from_iter(moved());
  }

 private:
  // The item `better(candidate, current)` keeps choosing over the others.
  template <class B>
  auto best(B better) {
    using I = ItemOf<D>;
    Option<I> cur = self().next();
    if (cur.is_none()) return cur;
    for (Option<I> x = self().next(); x.is_some(); x = self().next())
      if (better(static_cast<const ::std::remove_reference_t<I>&>(*x),
                 static_cast<const ::std::remove_reference_t<I>&>(*cur)))
        cur = static_cast<Option<I>&&>(x);
    return cur;
  }
};

/// `it.map(f)`: each item passed through `f`.
template <class It, class F>
class Map : public Iterator<Map<It, F>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = decltype(::std::declval<F&>()(forward_item(::std::declval<Option<ItemOf<It>>&>())));
  Map(It it, F f) : it_(static_cast<It&&>(it)), f_(static_cast<F&&>(f)) {}
  Option<Item> next() { return apply(it_.next()); }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    return apply(it_.next_back());
  }
  SizeHint size_hint() const { return size_hint_of(it_); }
  usize len() const
    requires Exact<It>
  {
    return it_.len();
  }
  ///@}

 private:
  Option<Item> apply(Option<ItemOf<It>>&& x) {
    if (x.is_none()) return None;
    return detail::some_of<Item>(f_(forward_item(x)));
  }
  It it_;
  detail::Fn<F> f_;
};

/// `it.filter(p)`: the items `p` accepts (it sees each as `const&`).
template <class It, class P>
class Filter : public Iterator<Filter<It, P>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  Filter(It it, P p) : it_(static_cast<It&&>(it)), p_(static_cast<P&&>(p)) {}
  Option<Item> next() {
    for (auto x = it_.next(); x.is_some(); x = it_.next())
      if (p_(static_cast<const ::std::remove_reference_t<Item>&>(*x))) return x;
    return None;
  }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    for (auto x = it_.next_back(); x.is_some(); x = it_.next_back())
      if (p_(static_cast<const ::std::remove_reference_t<Item>&>(*x))) return x;
    return None;
  }
  SizeHint size_hint() const { return {0, size_hint_of(it_).upper}; }
  ///@}

 private:
  It it_;
  detail::Fn<P> p_;
};

/// `it.filter_map(f)`: the values of the `Some`s that `f` returns.
template <class It, class F>
class FilterMap : public Iterator<FilterMap<It, F>> {
  using R = decltype(::std::declval<F&>()(forward_item(::std::declval<Option<ItemOf<It>>&>())));

 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  using Item = typename detail::OptionItem<R>::type;
  static constexpr bool multi_pass = all_multi_pass<It>;
  FilterMap(It it, F f) : it_(static_cast<It&&>(it)), f_(static_cast<F&&>(f)) {}
  Option<Item> next() {
    for (auto x = it_.next(); x.is_some(); x = it_.next()) {
      R r = f_(forward_item(x));
      if (r.is_some()) return r;
    }
    return None;
  }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    for (auto x = it_.next_back(); x.is_some(); x = it_.next_back()) {
      R r = f_(forward_item(x));
      if (r.is_some()) return r;
    }
    return None;
  }
  SizeHint size_hint() const { return {0, size_hint_of(it_).upper}; }
  ///@}

 private:
  It it_;
  detail::Fn<F> f_;
};

/// An item with its place, counting from 0: what `enumerate()` yields.
template <class T>
struct Indexed {
  /// The place.
  usize index;
  /// The item.
  T item;
};

/// `it.enumerate()`: each item with its place, as an `Indexed`.
template <class It>
class Enumerate : public Iterator<Enumerate<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = Indexed<ItemOf<It>>;
  explicit Enumerate(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() {
    auto x = it_.next();
    if (x.is_none()) return None;
    return Some(Item{n_++, forward_item(x)});
  }
  Option<Item> next_back()
    requires DoubleEnded<It> && Exact<It>
  {
    usize i = n_ + it_.len();
    auto x = it_.next_back();
    if (x.is_none()) return None;
    return Some(Item{i - 1, forward_item(x)});
  }
  SizeHint size_hint() const { return size_hint_of(it_); }
  usize len() const
    requires Exact<It>
  {
    return it_.len();
  }
  ///@}

 private:
  It it_;
  usize n_ = 0;
};

/// `a.zip(b)`: pairs (`std::pair`) of items from both, until either ends.
template <class A, class B>
class Zip : public Iterator<Zip<A, B>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<A, B>;
  using Item = ::std::pair<ItemOf<A>, ItemOf<B>>;
  Zip(A a, B b) : a_(static_cast<A&&>(a)), b_(static_cast<B&&>(b)) {}
  // `b` is not pulled once `a` is done.
  Option<Item> next() {
    auto x = a_.next();
    if (x.is_none()) return None;
    auto y = b_.next();
    if (y.is_none()) return None;
    return Some(Item(forward_item(x), forward_item(y)));
  }
  // The longer side's extra items at the back are pulled and dropped first,
  // so the pairs are the ones `next()` would give.
  Option<Item> next_back()
    requires DoubleEnded<A> && DoubleEnded<B> && Exact<A> && Exact<B>
  {
    for (usize n = a_.len(), m = b_.len(); n > m; --n) (void)a_.next_back();
    for (usize n = a_.len(), m = b_.len(); m > n; --m) (void)b_.next_back();
    auto x = a_.next_back();
    if (x.is_none()) return None;
    auto y = b_.next_back();
    if (y.is_none()) return None;
    return Some(Item(forward_item(x), forward_item(y)));
  }
  SizeHint size_hint() const {
    SizeHint x = size_hint_of(a_), y = size_hint_of(b_);
    Option<usize> up = x.upper;
    if (up.is_none() || (y.upper.is_some() && *y.upper < *up)) up = y.upper;
    return {x.lower < y.lower ? x.lower : y.lower, static_cast<Option<usize>&&>(up)};
  }
  usize len() const
    requires Exact<A> && Exact<B>
  {
    usize x = a_.len(), y = b_.len();
    return x < y ? x : y;
  }
  ///@}

 private:
  A a_;
  B b_;
};

/// `a.chain(b)`: the items of `a`, then those of `b`.
template <class A, class B>
class Chain : public Iterator<Chain<A, B>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<A, B>;
  using Item = ItemOf<A>;
  static_assert(::std::is_same_v<ItemOf<A>, ItemOf<B>>, "chained iterators yield the same type");
  Chain(A a, B b) : a_(static_cast<A&&>(a)), b_(static_cast<B&&>(b)) {}
  Option<Item> next() {
    if (!a_done_) {
      auto x = a_.next();
      if (x.is_some()) return x;
      a_done_ = true;
    }
    return b_.next();
  }
  Option<Item> next_back()
    requires DoubleEnded<A> && DoubleEnded<B>
  {
    if (!b_done_) {
      auto x = b_.next_back();
      if (x.is_some()) return x;
      b_done_ = true;
    }
    return a_.next_back();
  }
  SizeHint size_hint() const {
    SizeHint x = size_hint_of(a_), y = size_hint_of(b_);
    Option<usize> up;
    if (x.upper.is_some() && y.upper.is_some()) up = Some(*x.upper + *y.upper);
    return {x.lower + y.lower, static_cast<Option<usize>&&>(up)};
  }
  usize len() const
    requires Exact<A> && Exact<B>
  {
    return a_.len() + b_.len();
  }
  ///@}

 private:
  A a_;
  B b_;
  bool a_done_ = false;
  bool b_done_ = false;
};

/// `it.take(n)`: the first `n` items.
template <class It>
class Take : public Iterator<Take<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  Take(It it, usize n) : it_(static_cast<It&&>(it)), n_(n) {}
  // The inner iterator is not pulled past the last item taken.
  Option<Item> next() {
    if (n_ == 0) return None;
    --n_;
    return it_.next();
  }
  Option<Item> next_back()
    requires DoubleEnded<It> && Exact<It>
  {
    if (n_ == 0) return None;
    for (usize have = it_.len(); have > n_; --have) (void)it_.next_back();
    --n_;
    return it_.next_back();
  }
  SizeHint size_hint() const {
    SizeHint h = size_hint_of(it_);
    usize lo = h.lower < n_ ? h.lower : n_;
    usize up = h.upper.is_some() && *h.upper < n_ ? *h.upper : n_;
    return {lo, Some(up)};
  }
  usize len() const
    requires Exact<It>
  {
    usize l = it_.len();
    return l < n_ ? l : n_;
  }
  ///@}

 private:
  It it_;
  usize n_;
};

/// `it.skip(n)`: the items after the first `n`.
template <class It>
class Skip : public Iterator<Skip<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  Skip(It it, usize n) : it_(static_cast<It&&>(it)), n_(n) {}
  Option<Item> next() {
    for (; n_ > 0; --n_)
      if (it_.next().is_none()) {
        n_ = 0;
        return None;
      }
    return it_.next();
  }
  Option<Item> next_back()
    requires DoubleEnded<It> && Exact<It>
  {
    if (len() == 0) return None;
    return it_.next_back();
  }
  SizeHint size_hint() const {
    SizeHint h = size_hint_of(it_);
    Option<usize> up;
    if (h.upper.is_some()) up = Some(*h.upper > n_ ? *h.upper - n_ : 0);
    return {h.lower > n_ ? h.lower - n_ : 0, static_cast<Option<usize>&&>(up)};
  }
  usize len() const
    requires Exact<It>
  {
    usize l = it_.len();
    return l > n_ ? l - n_ : 0;
  }
  ///@}

 private:
  It it_;
  usize n_;
};

/// `it.take_while(p)`: the items before the first one `p` refuses.
template <class It, class P>
class TakeWhile : public Iterator<TakeWhile<It, P>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  TakeWhile(It it, P p) : it_(static_cast<It&&>(it)), p_(static_cast<P&&>(p)) {}
  // The first item refused is pulled and dropped; nothing after it.
  Option<Item> next() {
    if (done_) return None;
    auto x = it_.next();
    if (x.is_some() && p_(static_cast<const ::std::remove_reference_t<Item>&>(*x))) return x;
    done_ = true;
    return None;
  }
  SizeHint size_hint() const { return {0, done_ ? Some(usize{0}) : size_hint_of(it_).upper}; }
  ///@}

 private:
  It it_;
  detail::Fn<P> p_;
  bool done_ = false;
};

/// `it.skip_while(p)`: the items from the first one `p` refuses on.
template <class It, class P>
class SkipWhile : public Iterator<SkipWhile<It, P>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  SkipWhile(It it, P p) : it_(static_cast<It&&>(it)), p_(static_cast<P&&>(p)) {}
  Option<Item> next() {
    if (started_) return it_.next();
    started_ = true;
    for (auto x = it_.next(); x.is_some(); x = it_.next())
      if (!p_(static_cast<const ::std::remove_reference_t<Item>&>(*x))) return x;
    return None;
  }
  SizeHint size_hint() const { return {started_ ? size_hint_of(it_).lower : 0, size_hint_of(it_).upper}; }
  ///@}

 private:
  It it_;
  detail::Fn<P> p_;
  bool started_ = false;
};

/// `it.step_by(n)`: the first item, then every `n`-th.
template <class It>
class StepBy : public Iterator<StepBy<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  StepBy(It it, usize step, const Location& loc) : it_(static_cast<It&&>(it)), gap_(step - 1) {
    if (step == 0) panicking::panic("assertion failed: step != 0", loc);
  }
  Option<Item> next() {
    if (first_) {
      first_ = false;
      return it_.next();
    }
    for (usize n = gap_; n > 0; --n)
      if (it_.next().is_none()) return None;
    return it_.next();
  }
  usize len() const
    requires Exact<It>
  {
    usize l = it_.len();
    if (first_) return l == 0 ? 0 : 1 + (l - 1) / (gap_ + 1);
    return l / (gap_ + 1);
  }
  ///@}

 private:
  It it_;
  usize gap_;
  bool first_ = true;
};

/// An iterator walked in place whose walk also steps back (the ordered
/// map, a slice).
template <class It>
concept WalksBack = Walks<It> && requires(decltype(::std::declval<const It&>().walk_end()) w) { --w; };

/// The C++ iterator of `rev()` over an iterator that `WalksBack`: the inner
/// walk read backwards. `*` steps a copy back and reads through it, as
/// std::reverse_iterator does; that is sound here because a walk makes its
/// items afresh, so nothing refers into the copy.
template <class P>
class RevWalk {
 public:
  ///@{
  /// What C++ needs of a bidirectional iterator, the inner walk's steps
  /// the other way round.
  using value_type = ::std::iter_value_t<P>;
  using reference = ::std::iter_reference_t<P>;
  using difference_type = isize;
  using iterator_category = ::std::bidirectional_iterator_tag;

  RevWalk() = default;
  explicit RevWalk(P p) : p_(static_cast<P&&>(p)) {}
  reference operator*() const {
    P t = p_;
    --t;
    return *t;
  }
  RevWalk& operator++() {
    --p_;
    return *this;
  }
  RevWalk operator++(int) {
    RevWalk old = *this;
    --p_;
    return old;
  }
  RevWalk& operator--() {
    ++p_;
    return *this;
  }
  RevWalk operator--(int) {
    RevWalk old = *this;
    ++p_;
    return old;
  }
  friend bool operator==(const RevWalk& a, const RevWalk& b) { return a.p_ == b.p_; }
  ///@}

 private:
  P p_{};
};

/// `it.rev()`: the items from the back.
template <class It>
class Rev : public Iterator<Rev<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  explicit Rev(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() { return it_.next_back(); }
  Option<Item> next_back() { return it_.next(); }
  SizeHint size_hint() const { return size_hint_of(it_); }
  usize len() const
    requires Exact<It>
  {
    return it_.len();
  }
  ///@}
  /// The walk of what is left from the back, when `It` is walked both ways.
  auto walk_begin() const
    requires WalksBack<It>
  {
    return RevWalk<decltype(it_.walk_end())>(it_.walk_end());
  }
  /// The end of that walk.
  auto walk_end() const
    requires WalksBack<It>
  {
    return RevWalk<decltype(it_.walk_begin())>(it_.walk_begin());
  }

 private:
  It it_;
};

/// `it.peekable()`: the same items, with a look at the next one before it is taken.
template <class It>
class Peekable : public Iterator<Peekable<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  explicit Peekable(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() {
    if (peeked_.is_some()) {
      Option<Item> x = static_cast<Option<Item>&&>(*peeked_);
      peeked_ = None;
      return x;
    }
    return it_.next();
  }
  /// The next item without taking it; it stays the next one.
  Option<Item&> peek() {
    if (peeked_.is_none()) peeked_ = Some(it_.next());
    if (peeked_->is_none()) return None;
    return SomeRef(**peeked_);
  }
  /// The next item, taken only when `p` accepts it (it sees it as `const&`).
  template <class P>
  Option<Item> next_if(P p) {
    Option<Item&> x = peek();
    if (x.is_some() && p(static_cast<const ::std::remove_reference_t<Item>&>(*x))) return next();
    return None;
  }
  SizeHint size_hint() const {
    SizeHint h = size_hint_of(it_);
    if (peeked_.is_none()) return h;
    usize extra = peeked_->is_some() ? 1 : 0;
    if (extra == 0) return {0, Some(usize{0})};
    Option<usize> up;
    if (h.upper.is_some()) up = Some(*h.upper + 1);
    return {h.lower + 1, static_cast<Option<usize>&&>(up)};
  }
  usize len() const
    requires Exact<It>
  {
    if (peeked_.is_none()) return it_.len();
    return peeked_->is_some() ? it_.len() + 1 : 0;
  }
  ///@}

 private:
  It it_;
  Option<Option<Item>> peeked_;
};

/// `it.flatten()`: the items of each iterator (or collection) that `it`
/// yields, one after the other; from the back too when outer and inner run
/// from both ends (the two ends meet in one inner iterator without losing
/// or repeating items).
template <class It>
class Flatten : public Iterator<Flatten<It>> {
  using Inner = IntoIterOf<ItemOf<It>>;

 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  using Item = ItemOf<Inner>;
  static constexpr bool multi_pass = all_multi_pass<It, Inner>;
  explicit Flatten(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() {
    for (;;) {
      if (front_.is_some()) {
        auto x = front_->next();
        if (x.is_some()) return x;
        front_ = None;
      }
      auto y = it_.next();
      if (y.is_none()) return back_.is_some() ? back_->next() : None;
      front_ = Some(into_iter(forward_item(y)));
    }
  }
  Option<Item> next_back()
    requires DoubleEnded<It> && DoubleEnded<Inner>
  {
    for (;;) {
      if (back_.is_some()) {
        auto x = back_->next_back();
        if (x.is_some()) return x;
        back_ = None;
      }
      auto y = it_.next_back();
      if (y.is_none()) return front_.is_some() ? front_->next_back() : None;
      back_ = Some(into_iter(forward_item(y)));
    }
  }
  ///@}

 private:
  It it_;
  Option<Inner> front_;
  Option<Inner> back_;
};

/// `it.inspect(f)`: the items unchanged, each shown to `f` (as `const&`) on its way.
template <class It, class F>
class Inspect : public Iterator<Inspect<It, F>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  Inspect(It it, F f) : it_(static_cast<It&&>(it)), f_(static_cast<F&&>(f)) {}
  Option<Item> next() { return look(it_.next()); }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    return look(it_.next_back());
  }
  SizeHint size_hint() const { return size_hint_of(it_); }
  usize len() const
    requires Exact<It>
  {
    return it_.len();
  }
  ///@}

 private:
  Option<Item> look(Option<Item>&& x) {
    if (x.is_some()) f_(static_cast<const ::std::remove_reference_t<Item>&>(*x));
    return static_cast<Option<Item>&&>(x);
  }
  It it_;
  detail::Fn<F> f_;
};

/// `it.fuse()`: the items, then None for ever once the inner iterator said None.
template <class It>
class Fuse : public Iterator<Fuse<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ItemOf<It>;
  explicit Fuse(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() {
    if (done_) return None;
    auto x = it_.next();
    if (x.is_none()) done_ = true;
    return x;
  }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    if (done_) return None;
    auto x = it_.next_back();
    if (x.is_none()) done_ = true;
    return x;
  }
  SizeHint size_hint() const { return done_ ? SizeHint{0, Some(usize{0})} : size_hint_of(it_); }
  ///@}

 private:
  It it_;
  bool done_ = false;
};

/// `it.cloned()` and `it.copied()`: copies of the items that `it` yields by reference.
template <class It>
class Cloned : public Iterator<Cloned<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = all_multi_pass<It>;
  using Item = ::std::remove_cvref_t<ItemOf<It>>;
  explicit Cloned(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() { return copy(it_.next()); }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    return copy(it_.next_back());
  }
  SizeHint size_hint() const { return size_hint_of(it_); }
  usize len() const
    requires Exact<It>
  {
    return it_.len();
  }
  ///@}

 private:
  static Option<Item> copy(Option<ItemOf<It>>&& x) {
    if (x.is_none()) return None;
    return Some(Item(*x));
  }
  It it_;
};

/// `it.by_ref()`: the items of `it`, advancing `it` itself, which stays usable.
template <class It>
class ByRef : public Iterator<ByRef<It>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  using Item = ItemOf<It>;
  explicit ByRef(It* it) : it_(it) {}
  Option<Item> next() { return it_->next(); }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    return it_->next_back();
  }
  SizeHint size_hint() const { return size_hint_of(*it_); }
  ///@}

 private:
  It* it_;
};

namespace detail {
// The items of an iterator of `Result<T, E>` while they are `Ok`; the first
// `Err` ends them and is kept.
template <class It, class T, class E>
class Shunt : public Iterator<Shunt<It, T, E>> {
 public:
  Shunt(It* it, Option<E>* err) : it_(it), err_(err) {}
  Option<T> next() {
    if (err_->is_some()) return None;
    auto x = it_->next();
    if (x.is_none()) return None;
    auto r = forward_item(x);
    if (r.is_err()) {
      *err_ = Some(static_cast<decltype(r)&&>(r).unwrap_err());
      return None;
    }
    return Some(static_cast<decltype(r)&&>(r).unwrap());
  }
  SizeHint size_hint() const { return {0, size_hint_of(*it_).upper}; }

 private:
  It* it_;
  Option<E>* err_;
};
}  // namespace detail

/// Collecting results: the `Ok` values into a `C`, or the first `Err`
/// (nothing after it is pulled).
template <class C, class E>
struct FromIter<Result<C, E>> {
  /// The `Ok` values collected, or the first error.
  template <class It>
  static Result<C, E> from_iter(It&& it) {
    using R = ::std::remove_cvref_t<ItemOf<It>>;
    using T = ::std::remove_cvref_t<decltype(::std::declval<R&>().value())>;
    Option<E> err;
    C out = detail::Shunt<::std::remove_cvref_t<It>, T, E>(&it, &err).template collect<C>();
    if (err.is_some()) return Err(static_cast<Option<E>&&>(err).unwrap());
    return Ok(static_cast<C&&>(out));
  }
};

/// The numbers from `start` up to, not including, `end`: `iter::range(0, n)`.
template <class T>
class Range : public Iterator<Range<T>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  static constexpr bool multi_pass = true;
  Range(T start, T end) : cur_(start), end_(end < start ? start : end) {}
  Option<T> next() {
    if (cur_ == end_) return None;
    return Some(cur_++);
  }
  Option<T> next_back() {
    if (cur_ == end_) return None;
    return Some(--end_);
  }
  usize len() const { return static_cast<usize>(end_ - cur_); }
  ///@}

 private:
  T cur_;
  T end_;
};
/// The numbers from `start` up to, not including, `end` (none when `end`
/// is not above `start`); from either end.
template <class T>
Range<T> range(T start, T end) {
  return Range<T>(start, end);
}

/// An iterator whose `next()` is a function giving the next item or None:
/// `iter::from_fn(f)`.
template <class F>
class FromFn : public Iterator<FromFn<F>> {
 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  explicit FromFn(F f) : f_(static_cast<F&&>(f)) {}
  auto next() { return f_(); }
  ///@}

 private:
  detail::Fn<F> f_;
};
/// An iterator that calls `f()` for each item until it returns None.
///
///     int n = 0;
///     auto counter = iter::from_fn([&]() -> Option<int> { return n < 3 ? Option<int>(Some(n++)) : None; });
template <class F>
FromFn<F> from_fn(F f) {
  return FromFn<F>(static_cast<F&&>(f));
}

/// The C++ iterator of a `Project` over an iterator that `Walks`: one part
/// of each pair the inner walk `P` shows, as the reference the pair holds
/// (`keys()` of the ordered map run both ways by reference into its nodes).
template <class P, bool Second>
class PartWalk {
  using Pair = ::std::remove_cvref_t<decltype(*::std::declval<const P&>())>;

 public:
  ///@{
  /// What C++ needs of a forward or bidirectional iterator (as the walk
  /// it projects is): `*` gives the part, a reference into the storage.
  using reference = ::std::conditional_t<Second, typename Pair::second_type, typename Pair::first_type>;
  static_assert(::std::is_reference_v<reference>, "a walked pair holds references into the storage");
  using value_type = ::std::remove_cvref_t<reference>;
  using difference_type = isize;
  using iterator_category =
      ::std::conditional_t<requires(P& p) { --p; }, ::std::bidirectional_iterator_tag, ::std::forward_iterator_tag>;

  PartWalk() = default;
  explicit PartWalk(P p) : p_(static_cast<P&&>(p)) {}
  reference operator*() const {
    if constexpr (Second)
      return (*p_).second;
    else
      return (*p_).first;
  }
  ::std::remove_reference_t<reference>* operator->() const { return &**this; }
  PartWalk& operator++() {
    ++p_;
    return *this;
  }
  PartWalk operator++(int) {
    PartWalk old = *this;
    ++p_;
    return old;
  }
  PartWalk& operator--()
    requires requires(P& p) { --p; }
  {
    --p_;
    return *this;
  }
  PartWalk operator--(int)
    requires requires(P& p) { --p; }
  {
    PartWalk old = *this;
    --p_;
    return old;
  }
  friend bool operator==(const PartWalk& a, const PartWalk& b) { return a.p_ == b.p_; }
  ///@}

 private:
  P p_{};
};

/// One part of each pair another iterator yields: `Keys<It>` the firsts,
/// `Values<It>` the seconds (references stay references); walked in place,
/// by a `PartWalk`, when `It` is.
template <class It, bool Second>
class Project : public Iterator<Project<It, Second>> {
  using Pair = typename It::Item;

 public:
  ///@{
  /// Its members: built from what it adapts; `next`, and `next_back`,
  /// `len` and `size_hint` where what it adapts has them.
  using Item = ::std::conditional_t<Second, typename Pair::second_type, typename Pair::first_type>;
  static constexpr bool multi_pass = all_multi_pass<It>;
  explicit Project(It it) : it_(static_cast<It&&>(it)) {}
  Option<Item> next() { return part(it_.next()); }
  Option<Item> next_back()
    requires requires(It& i) { i.next_back(); }
  {
    return part(it_.next_back());
  }
  usize len() const
    requires requires(const It& i) { i.len(); }
  {
    return it_.len();
  }
  auto walk_begin() const
    requires Walks<It>
  {
    return PartWalk<decltype(it_.walk_begin()), Second>(it_.walk_begin());
  }
  auto walk_end() const
    requires Walks<It>
  {
    return PartWalk<decltype(it_.walk_end()), Second>(it_.walk_end());
  }
  ///@}

 private:
  static Option<Item> part(Option<Pair>&& kv) {
    if (!kv) return None;
    Item& x = [&]() -> Item& {
      if constexpr (Second)
        return kv->second;
      else
        return kv->first;
    }();
    if constexpr (::std::is_reference_v<Item>)
      return SomeRef(x);
    else
      return Some(static_cast<Item&&>(x));
  }
  It it_;
};
/// The first part of each pair `It` yields (a map's keys).
template <class It>
using Keys = Project<It, false>;
/// The second part of each pair `It` yields (a map's values).
template <class It>
using Values = Project<It, true>;

// ---- pipes: the adapters in C++ range style

/// What a pipe step takes on its left: an iterator, a named collection
/// (walked by `iter()`) or a temporary one that can be consumed
/// (`into_iter()`).
template <class X>
concept Pipeable = Iterates<::std::remove_cvref_t<X>> ||
                   (::std::is_lvalue_reference_v<X> && requires(X x) { x.iter(); }) ||
                   (!::std::is_lvalue_reference_v<X> && requires(X&& x) { static_cast<X&&>(x).into_iter(); });

template <class G>
class Pipe;
namespace detail {
template <class X>
struct IsPipe : ::std::false_type {};
template <class G>
struct IsPipe<Pipe<G>> : ::std::true_type {};
}  // namespace detail
/// Two steps as one: `iter::filter(p) | iter::map(f)` applies `filter`,
/// then `map`.
template <class A, class B>
auto operator|(Pipe<A> a, Pipe<B> b);

/// One step of a pipeline, as the objects `iter::map`, `iter::filter`, ...
/// give: `x | step` is the adapter applied to `x`'s iterator (`into_iter`),
/// and steps compose before they are applied. Only the library's iterators
/// and collections take it, and a `std::views` adaptor only C++ ranges, so
/// the two kinds of `|` never compete for the same operands; they chain
/// (`m.keys() | iter::filter(p) | std::views::take(3)`).
///
///     auto odd_squares = v | iter::filter([](const int& x) { return x % 2 != 0; })
///                          | iter::map([](const int& x) { return x * x; });
///     auto first_two = iter::map(f) | iter::take(2);   // a step for later
///     for (int x : w | first_two) ...
template <class G>
class Pipe {
 public:
  /// A step that runs `g` on the iterator.
  constexpr explicit Pipe(G g) : g_(static_cast<G&&>(g)) {}
  /// The step applied to `x`.
  template <class X>
    requires Pipeable<X>
  friend auto operator|(X&& x, Pipe p) {
    return p.g_(into_iter(static_cast<X&&>(x)));
  }
  /// Anything else on the left is a compile error that says what to do.
  template <class X>
    requires(!Pipeable<X> && !detail::IsPipe<::std::remove_cvref_t<X>>::value)
  friend void operator|(X&&, Pipe) {
    static_assert(detail::IsPipe<X>::value,
                  "a tarn::iter pipe step takes a tarn iterator or collection on its left: walk a C++ "
                  "container as a tarn::Slice (data and size), or pipe it into std::views instead");
  }

 private:
  template <class A, class B>
  friend auto operator|(Pipe<A> a, Pipe<B> b);
  G g_;
};

template <class A, class B>
auto operator|(Pipe<A> a, Pipe<B> b) {
  auto both = [a = static_cast<A&&>(a.g_), b = static_cast<B&&>(b.g_)](auto&& it) mutable {
    return b(a(static_cast<decltype(it)&&>(it)));
  };
  return Pipe<decltype(both)>(static_cast<decltype(both)&&>(both));
}

namespace detail {
// The steps, one function object each (objects rather than functions, so
// that argument-dependent lookup never finds them).
template <class F>
auto step(F f) {
  return Pipe<F>(static_cast<F&&>(f));
}
#define TARN_ITER_PIPE_1(Name, name)                                                            \
  struct Name {                                                                                 \
    template <class A>                                                                          \
    auto operator()(A a) const {                                                                \
      return step([a = static_cast<A&&>(a)](auto&& it) mutable {                                \
        return static_cast<decltype(it)&&>(it).name(static_cast<A&&>(a));                       \
      });                                                                                       \
    }                                                                                           \
  };
#define TARN_ITER_PIPE_0(Name, name)                                                            \
  struct Name {                                                                                 \
    template <class It>                                                                         \
    auto operator()(It&& it) const {                                                            \
      return static_cast<It&&>(it).name();                                                      \
    }                                                                                           \
  };
TARN_ITER_PIPE_1(Map, map)
TARN_ITER_PIPE_1(Filter, filter)
TARN_ITER_PIPE_1(FilterMap, filter_map)
TARN_ITER_PIPE_1(TakeWhile, take_while)
TARN_ITER_PIPE_1(SkipWhile, skip_while)
TARN_ITER_PIPE_1(FlatMap, flat_map)
TARN_ITER_PIPE_1(Inspect, inspect)
TARN_ITER_PIPE_1(Take, take)
TARN_ITER_PIPE_1(Skip, skip)
TARN_ITER_PIPE_0(Enumerate, enumerate)
TARN_ITER_PIPE_0(Rev, rev)
TARN_ITER_PIPE_0(Peekable, peekable)
TARN_ITER_PIPE_0(Flatten, flatten)
TARN_ITER_PIPE_0(Fuse, fuse)
TARN_ITER_PIPE_0(Cloned, cloned)
TARN_ITER_PIPE_0(Copied, copied)
#undef TARN_ITER_PIPE_0
#undef TARN_ITER_PIPE_1
struct StepBy {
  auto operator()(usize n, const Location& loc = Location::caller()) const {
    return step([n, loc](auto&& it) { return static_cast<decltype(it)&&>(it).step_by(n, loc); });
  }
};
// The other side becomes an iterator where the step is written, as with
// the members (a named collection is borrowed).
struct Zip {
  template <class O>
  auto operator()(O&& o) const {
    return step([o = into_iter(static_cast<O&&>(o))](auto&& it) mutable {
      return static_cast<decltype(it)&&>(it).zip(static_cast<decltype(o)&&>(o));
    });
  }
};
struct Chain {
  template <class O>
  auto operator()(O&& o) const {
    return step([o = into_iter(static_cast<O&&>(o))](auto&& it) mutable {
      return static_cast<decltype(it)&&>(it).chain(static_cast<decltype(o)&&>(o));
    });
  }
};
}  // namespace detail

/// `x | iter::map(f)`: `.map(f)` on `x`'s iterator.
inline constexpr detail::Map map{};
/// `x | iter::filter(p)`: `.filter(p)`.
inline constexpr detail::Filter filter{};
/// `x | iter::filter_map(f)`: `.filter_map(f)`.
inline constexpr detail::FilterMap filter_map{};
/// `x | iter::take_while(p)`: `.take_while(p)`.
inline constexpr detail::TakeWhile take_while{};
/// `x | iter::skip_while(p)`: `.skip_while(p)`.
inline constexpr detail::SkipWhile skip_while{};
/// `x | iter::flat_map(f)`: `.flat_map(f)`.
inline constexpr detail::FlatMap flat_map{};
/// `x | iter::inspect(f)`: `.inspect(f)`.
inline constexpr detail::Inspect inspect{};
/// `x | iter::take(n)`: `.take(n)`.
inline constexpr detail::Take take{};
/// `x | iter::skip(n)`: `.skip(n)`.
inline constexpr detail::Skip skip{};
/// `x | iter::step_by(n)`: `.step_by(n)`; a step of 0 is the panic "assertion failed: step != 0", located where `step_by` is written.
inline constexpr detail::StepBy step_by{};
/// `x | iter::zip(o)`: `.zip(o)`; `o` becomes an iterator where the step is written (a named collection is borrowed).
inline constexpr detail::Zip zip{};
/// `x | iter::chain(o)`: `.chain(o)`, `o` taken as by `zip`.
inline constexpr detail::Chain chain{};
/// `x | iter::enumerate`: `.enumerate()`.
inline constexpr Pipe<detail::Enumerate> enumerate{detail::Enumerate{}};
/// `x | iter::rev`: `.rev()`.
inline constexpr Pipe<detail::Rev> rev{detail::Rev{}};
/// `x | iter::peekable`: `.peekable()`.
inline constexpr Pipe<detail::Peekable> peekable{detail::Peekable{}};
/// `x | iter::flatten`: `.flatten()`.
inline constexpr Pipe<detail::Flatten> flatten{detail::Flatten{}};
/// `x | iter::fuse`: `.fuse()`.
inline constexpr Pipe<detail::Fuse> fuse{detail::Fuse{}};
/// `x | iter::cloned`: `.cloned()`.
inline constexpr Pipe<detail::Cloned> cloned{detail::Cloned{}};
/// `x | iter::copied`: `.copied()`.
inline constexpr Pipe<detail::Copied> copied{detail::Copied{}};

}  // namespace tarn::core::iter

namespace tarn {
namespace iter = core::iter;
}  // namespace tarn
