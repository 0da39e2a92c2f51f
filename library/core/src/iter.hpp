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
// own (range-for would take them), and the base has no `==`, so an
// iterator's `==` compares its members itself rather than being defaulted.
//
// Cursors only step forward, also over double-ended iterators (the ordered
// map's too): `--c` would need the item before the current one, which
// `next_back()` (the far end) cannot give without re-running the iterator;
// and a cursor holds the item it shows, which std::reverse_iterator would
// read from a temporary copy (a dangling reference). Handing items out as
// values instead would lose `auto& [k, v]`. Iterators over storage whose
// elements stay put hand out their own cursors (a slice's `iter()`: plain
// pointers, contiguous).
//
// Range-for over an iterator walks a copy of it when it can be copied, and
// the iterator itself (consuming it) when it owns what it yields. The
// consumers advance the iterator they are called on; the adapters take it
// over (from a named copyable iterator they take a copy).
#pragma once

#include <type_traits>
#include <utility>

#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::iter {

template <class O>
struct OptionItem;
template <class T>
struct OptionItem<Option<T>> {
  using type = T;
};
// What an iterator yields: `T` for `Option<T> next()`.
template <class It>
using ItemOf = typename OptionItem<decltype(::std::declval<It&>().next())>::type;

template <class It>
concept Iterates = requires { typename OptionItem<decltype(::std::declval<It&>().next())>::type; };
template <class It>
concept DoubleEnded =
    Iterates<It> && ::std::is_same_v<decltype(::std::declval<It&>().next_back()), decltype(::std::declval<It&>().next())>;
template <class It>
concept Exact = Iterates<It> && ::std::is_convertible_v<decltype(::std::declval<const It&>().len()), usize>;

// How many items are left: at least `lower`, at most `upper` (None: no bound
// is known).
struct SizeHint {
  usize lower;
  Option<usize> upper;
};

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

// The end of every iteration: a cursor equals it once `next()` said None.
struct End {};

// Iterators whose copies yield the same items again (no I/O, no shared
// state) declare `static constexpr bool multi_pass = true;`: range-for and
// std::ranges then see forward iterators. Adapters have it when what they
// wrap has it; the functions given to them are called again on each pass.
template <class It>
constexpr bool is_multi_pass() {
  if constexpr (requires { It::multi_pass; })
    return static_cast<bool>(It::multi_pass);
  else
    return false;
}
template <class... Its>
inline constexpr bool all_multi_pass = (is_multi_pass<Its>() && ...);

// Iterators over storage whose elements stay put are walked in place:
// `walk_begin()` and `walk_end()` (const, one C++ iterator type) span what
// is left without advancing the iterator, and begin()/end() give them
// instead of a Cursor. Such C++ iterators make each item afresh on `*`
// (references into the storage, or a pair of them, or a sub-slice), so
// they can go backwards and be copied freely.
template <class It>
concept Walks = requires(const It& it) {
  it.walk_begin();
  it.walk_end();
};

template <class It>
inline constexpr bool walks_copy = ::std::is_copy_constructible_v<It> && ::std::is_move_assignable_v<It>;

// A C++ input iterator over `Src`, which is an iterator held by value or a
// pointer to one. It holds the item `next()` gave until the next step, so
// `*c` is an lvalue: `auto& [k, v]` binds to a pair of references, and
// `auto& x` to an element that is itself yielded by reference. Items that
// cannot be copied are handed over as rvalues.
template <class Src>
class Cursor {
  using It = ::std::remove_pointer_t<Src>;
  static constexpr bool borrowed = ::std::is_pointer_v<Src>;
  using Hold = ::std::conditional_t<borrowed, Src, Option<Src>>;

 public:
  using Item = ItemOf<It>;
  using value_type = ::std::remove_cvref_t<Item>;
  using difference_type = isize;
  using reference = ::std::conditional_t<::std::is_reference_v<Item> || ::std::is_copy_constructible_v<Item>,
                                         Item&, Item&&>;
  // Copies of the cursor walk on independently: a forward iterator.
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

template <class T>
decltype(auto) forward_item(Option<T>& o) {
  if constexpr (::std::is_reference_v<T>)
    return static_cast<T>(*o);
  else
    return static_cast<T&&>(*o);
}
// `Option<R>` of a value a callable returned (by reference for `R&`).
template <class R, class V>
Option<R> some_of(V&& v) {
  if constexpr (::std::is_reference_v<R>)
    return SomeRef(v);
  else
    return Some(static_cast<R>(static_cast<V&&>(v)));
}

// An iterator from what flattening or `zip` is given: an iterator itself,
// or a collection through its `into_iter()` (owned) or `iter()` (borrowed).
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
template <class X>
using IntoIterOf = decltype(into_iter(::std::declval<X>()));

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

// The adapters and consumers every iterator has. `D` is the iterator.
template <class D>
class Iterator {
  D& self() { return static_cast<D&>(*this); }
  const D& self() const { return static_cast<const D&>(*this); }
  // The iterator an adapter takes over: moved from a temporary, copied
  // from a named one.
  D&& moved() { return static_cast<D&&>(self()); }

 public:
  // ---- C++ range glue
  auto begin() {
    if constexpr (Walks<D>)
      return self().walk_begin();
    else if constexpr (walks_copy<D>)
      return Cursor<D>(self());
    else
      return Cursor<D*>(&self());
  }
  template <class Self = D>
    requires walks_copy<Self> || Walks<Self>
  auto begin() const {
    if constexpr (Walks<Self>)
      return static_cast<const Self&>(*this).walk_begin();
    else
      return Cursor<Self>(self());
  }
  template <class Self = D>
  auto end() const {
    if constexpr (Walks<Self>)
      return static_cast<const Self&>(*this).walk_end();
    else
      return End{};
  }
  // (Templates, so that the checks wait until `D` is complete.)
  template <class Self = D>
    requires Exact<Self>
  usize size() const {
    return static_cast<const Self&>(*this).len();
  }

  SizeHint size_hint() const {
    if constexpr (Exact<D>)
      return {self().len(), Some(static_cast<usize>(self().len()))};
    else
      return {0, None};
  }

  // ---- adapters (lazy: nothing is pulled until the result is)
  template <class F>
  Map<D, F> map(F f) && {
    return Map<D, F>(moved(), static_cast<F&&>(f));
  }
  template <class F>
  Map<D, F> map(F f) const& {
    return Map<D, F>(D(self()), static_cast<F&&>(f));
  }
  template <class P>
  Filter<D, P> filter(P p) && {
    return Filter<D, P>(moved(), static_cast<P&&>(p));
  }
  template <class P>
  Filter<D, P> filter(P p) const& {
    return Filter<D, P>(D(self()), static_cast<P&&>(p));
  }
  template <class F>
  FilterMap<D, F> filter_map(F f) && {
    return FilterMap<D, F>(moved(), static_cast<F&&>(f));
  }
  template <class F>
  FilterMap<D, F> filter_map(F f) const& {
    return FilterMap<D, F>(D(self()), static_cast<F&&>(f));
  }
  Enumerate<D> enumerate() && { return Enumerate<D>(moved()); }
  Enumerate<D> enumerate() const& { return Enumerate<D>(D(self())); }
  template <class O>
  Zip<D, IntoIterOf<O>> zip(O&& o) && {
    return Zip<D, IntoIterOf<O>>(moved(), into_iter(static_cast<O&&>(o)));
  }
  template <class O>
  Zip<D, IntoIterOf<O>> zip(O&& o) const& {
    return Zip<D, IntoIterOf<O>>(D(self()), into_iter(static_cast<O&&>(o)));
  }
  template <class O>
  Chain<D, IntoIterOf<O>> chain(O&& o) && {
    return Chain<D, IntoIterOf<O>>(moved(), into_iter(static_cast<O&&>(o)));
  }
  template <class O>
  Chain<D, IntoIterOf<O>> chain(O&& o) const& {
    return Chain<D, IntoIterOf<O>>(D(self()), into_iter(static_cast<O&&>(o)));
  }
  Take<D> take(usize n) && { return Take<D>(moved(), n); }
  Take<D> take(usize n) const& { return Take<D>(D(self()), n); }
  Skip<D> skip(usize n) && { return Skip<D>(moved(), n); }
  Skip<D> skip(usize n) const& { return Skip<D>(D(self()), n); }
  template <class P>
  TakeWhile<D, P> take_while(P p) && {
    return TakeWhile<D, P>(moved(), static_cast<P&&>(p));
  }
  template <class P>
  TakeWhile<D, P> take_while(P p) const& {
    return TakeWhile<D, P>(D(self()), static_cast<P&&>(p));
  }
  template <class P>
  SkipWhile<D, P> skip_while(P p) && {
    return SkipWhile<D, P>(moved(), static_cast<P&&>(p));
  }
  template <class P>
  SkipWhile<D, P> skip_while(P p) const& {
    return SkipWhile<D, P>(D(self()), static_cast<P&&>(p));
  }
  // Every `step`-th item, starting with the first; a step of 0 panics.
  StepBy<D> step_by(usize step, const Location& loc = Location::caller()) && {
    return StepBy<D>(moved(), step, loc);
  }
  StepBy<D> step_by(usize step, const Location& loc = Location::caller()) const& {
    return StepBy<D>(D(self()), step, loc);
  }
  template <class Self = D>
    requires DoubleEnded<Self>
  Rev<D> rev() && {
    return Rev<D>(moved());
  }
  template <class Self = D>
    requires DoubleEnded<Self>
  Rev<D> rev() const& {
    return Rev<D>(D(self()));
  }
  Peekable<D> peekable() && { return Peekable<D>(moved()); }
  Peekable<D> peekable() const& { return Peekable<D>(D(self())); }
  template <class F>
  FlatMap<D, F> flat_map(F f) && {
    return FlatMap<D, F>(Map<D, F>(moved(), static_cast<F&&>(f)));
  }
  template <class F>
  FlatMap<D, F> flat_map(F f) const& {
    return FlatMap<D, F>(Map<D, F>(D(self()), static_cast<F&&>(f)));
  }
  Flatten<D> flatten() && { return Flatten<D>(moved()); }
  Flatten<D> flatten() const& { return Flatten<D>(D(self())); }
  template <class F>
  Inspect<D, F> inspect(F f) && {
    return Inspect<D, F>(moved(), static_cast<F&&>(f));
  }
  template <class F>
  Inspect<D, F> inspect(F f) const& {
    return Inspect<D, F>(D(self()), static_cast<F&&>(f));
  }
  // None for ever once the inner iterator said None.
  Fuse<D> fuse() && { return Fuse<D>(moved()); }
  Fuse<D> fuse() const& { return Fuse<D>(D(self())); }
  // Items that are references, as copies of what they refer to.
  Cloned<D> cloned() && { return Cloned<D>(moved()); }
  Cloned<D> cloned() const& { return Cloned<D>(D(self())); }
  Cloned<D> copied() && { return Cloned<D>(moved()); }
  Cloned<D> copied() const& { return Cloned<D>(D(self())); }
  // An adapter that advances this iterator in place, which stays usable.
  ByRef<D> by_ref() & { return ByRef<D>(&self()); }

  // ---- consumers
  usize count() {
    usize n = 0;
    for (auto x = self().next(); x.is_some(); x = self().next()) ++n;
    return n;
  }
  auto last() {
    using I = ItemOf<D>;
    Option<I> out;
    for (Option<I> x = self().next(); x.is_some(); x = self().next()) out = static_cast<Option<I>&&>(x);
    return out;
  }
  // The item `n` places on (0 is the next one).
  auto nth(usize n) {
    for (; n > 0; --n)
      if (self().next().is_none()) return Option<ItemOf<D>>();
    return self().next();
  }
  template <class B, class F>
  B fold(B acc, F f) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      acc = f(static_cast<B&&>(acc), forward_item(x));
    return acc;
  }
  template <class F>
  void for_each(F f) {
    for (auto x = self().next(); x.is_some(); x = self().next()) f(forward_item(x));
  }
  template <class P>
  bool all(P p) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      if (!p(forward_item(x))) return false;
    return true;
  }
  template <class P>
  bool any(P p) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      if (p(forward_item(x))) return true;
    return false;
  }
  // The first item the predicate accepts; it sees each item as `const&`.
  template <class P>
  auto find(P p) {
    for (auto x = self().next(); x.is_some(); x = self().next())
      if (p(static_cast<const ::std::remove_reference_t<ItemOf<D>>&>(*x))) return x;
    return Option<ItemOf<D>>();
  }
  template <class P>
  Option<usize> position(P p) {
    usize i = 0;
    for (auto x = self().next(); x.is_some(); x = self().next(), ++i)
      if (p(forward_item(x))) return Some(i);
    return None;
  }
  // Ties: `max` keeps the last of the greatest, `min` the first of the least.
  template <class C>
  auto max_by(C cmp) {
    return best(
        [&](const auto& cand, const auto& cur) { return !(cmp(cand, cur) < 0); });
  }
  template <class C>
  auto min_by(C cmp) {
    return best([&](const auto& cand, const auto& cur) { return cmp(cand, cur) < 0; });
  }
  auto max() {
    return best([](const auto& cand, const auto& cur) { return !(cand < cur); });
  }
  auto min() {
    return best([](const auto& cand, const auto& cur) { return cand < cur; });
  }
  template <class F>
  auto max_by_key(F key) {
    return best([&](const auto& cand, const auto& cur) { return !(key(cand) < key(cur)); });
  }
  template <class F>
  auto min_by_key(F key) {
    return best([&](const auto& cand, const auto& cur) { return key(cand) < key(cur); });
  }
  // `sum<T>()` adds up in `T`; by default in the item's own type.
  template <class T = void>
  auto sum() {
    using S = ::std::conditional_t<::std::is_void_v<T>, ::std::remove_cvref_t<ItemOf<D>>, T>;
    S acc{};
    for (auto x = self().next(); x.is_some(); x = self().next()) acc = acc + *x;
    return acc;
  }
  template <class T = void>
  auto product() {
    using S = ::std::conditional_t<::std::is_void_v<T>, ::std::remove_cvref_t<ItemOf<D>>, T>;
    S acc{1};
    for (auto x = self().next(); x.is_some(); x = self().next()) acc = acc * *x;
    return acc;
  }
  // Every item into a collection: `Vec<T>`, `String`, maps and sets, or
  // `Result<C, E>` from items that are results (stopping at the first error).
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

template <class It, class F>
class Map : public Iterator<Map<It, F>> {
 public:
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

 private:
  Option<Item> apply(Option<ItemOf<It>>&& x) {
    if (x.is_none()) return None;
    return some_of<Item>(f_(forward_item(x)));
  }
  It it_;
  Fn<F> f_;
};

template <class It, class P>
class Filter : public Iterator<Filter<It, P>> {
 public:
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

 private:
  It it_;
  Fn<P> p_;
};

template <class It, class F>
class FilterMap : public Iterator<FilterMap<It, F>> {
  using R = decltype(::std::declval<F&>()(forward_item(::std::declval<Option<ItemOf<It>>&>())));

 public:
  using Item = typename OptionItem<R>::type;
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

 private:
  It it_;
  Fn<F> f_;
};

// An item with its place, counting from 0.
template <class T>
struct Indexed {
  usize index;
  T item;
};

template <class It>
class Enumerate : public Iterator<Enumerate<It>> {
 public:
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

 private:
  It it_;
  usize n_ = 0;
};

template <class A, class B>
class Zip : public Iterator<Zip<A, B>> {
 public:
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

 private:
  A a_;
  B b_;
};

template <class A, class B>
class Chain : public Iterator<Chain<A, B>> {
 public:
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

 private:
  A a_;
  B b_;
  bool a_done_ = false;
  bool b_done_ = false;
};

template <class It>
class Take : public Iterator<Take<It>> {
 public:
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

 private:
  It it_;
  usize n_;
};

template <class It>
class Skip : public Iterator<Skip<It>> {
 public:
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

 private:
  It it_;
  usize n_;
};

template <class It, class P>
class TakeWhile : public Iterator<TakeWhile<It, P>> {
 public:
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

 private:
  It it_;
  Fn<P> p_;
  bool done_ = false;
};

template <class It, class P>
class SkipWhile : public Iterator<SkipWhile<It, P>> {
 public:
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

 private:
  It it_;
  Fn<P> p_;
  bool started_ = false;
};

template <class It>
class StepBy : public Iterator<StepBy<It>> {
 public:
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

 private:
  It it_;
  usize gap_;
  bool first_ = true;
};

template <class It>
class Rev : public Iterator<Rev<It>> {
 public:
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

 private:
  It it_;
};

template <class It>
class Peekable : public Iterator<Peekable<It>> {
 public:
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
  // The next item without taking it; it stays the next one.
  Option<Item&> peek() {
    if (peeked_.is_none()) peeked_ = Some(it_.next());
    if (peeked_->is_none()) return None;
    return SomeRef(**peeked_);
  }
  // The next item, taken only when `p` accepts it.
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

 private:
  It it_;
  Option<Option<Item>> peeked_;
};

// Inner iterators are walked from the front one by one; from the back too
// when outer and inner run from both ends. The two ends meet in one inner
// iterator without losing or repeating items.
template <class It>
class Flatten : public Iterator<Flatten<It>> {
  using Inner = IntoIterOf<ItemOf<It>>;

 public:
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

 private:
  It it_;
  Option<Inner> front_;
  Option<Inner> back_;
};

template <class It, class F>
class Inspect : public Iterator<Inspect<It, F>> {
 public:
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

 private:
  Option<Item> look(Option<Item>&& x) {
    if (x.is_some()) f_(static_cast<const ::std::remove_reference_t<Item>&>(*x));
    return static_cast<Option<Item>&&>(x);
  }
  It it_;
  Fn<F> f_;
};

template <class It>
class Fuse : public Iterator<Fuse<It>> {
 public:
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

 private:
  It it_;
  bool done_ = false;
};

template <class It>
class Cloned : public Iterator<Cloned<It>> {
 public:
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

 private:
  static Option<Item> copy(Option<ItemOf<It>>&& x) {
    if (x.is_none()) return None;
    return Some(Item(*x));
  }
  It it_;
};

template <class It>
class ByRef : public Iterator<ByRef<It>> {
 public:
  using Item = ItemOf<It>;
  explicit ByRef(It* it) : it_(it) {}
  Option<Item> next() { return it_->next(); }
  Option<Item> next_back()
    requires DoubleEnded<It>
  {
    return it_->next_back();
  }
  SizeHint size_hint() const { return size_hint_of(*it_); }

 private:
  It* it_;
};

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

template <class C, class E>
struct FromIter<Result<C, E>> {
  template <class It>
  static Result<C, E> from_iter(It&& it) {
    using R = ::std::remove_cvref_t<ItemOf<It>>;
    using T = ::std::remove_cvref_t<decltype(::std::declval<R&>().value())>;
    Option<E> err;
    C out = Shunt<::std::remove_cvref_t<It>, T, E>(&it, &err).template collect<C>();
    if (err.is_some()) return Err(static_cast<Option<E>&&>(err).unwrap());
    return Ok(static_cast<C&&>(out));
  }
};

// The numbers from `start` up to, not including, `end`.
template <class T>
class Range : public Iterator<Range<T>> {
 public:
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

 private:
  T cur_;
  T end_;
};
template <class T>
Range<T> range(T start, T end) {
  return Range<T>(start, end);
}

// An iterator from a function that gives the next item or None.
template <class F>
class FromFn : public Iterator<FromFn<F>> {
 public:
  explicit FromFn(F f) : f_(static_cast<F&&>(f)) {}
  auto next() { return f_(); }

 private:
  Fn<F> f_;
};
template <class F>
FromFn<F> from_fn(F f) {
  return FromFn<F>(static_cast<F&&>(f));
}

// The walk of a `Project` over an iterator that is walked in place: one
// part of each pair the inner walk shows, as the reference the pair holds.
template <class P, bool Second>
class PartWalk {
  using Pair = ::std::remove_cvref_t<decltype(*::std::declval<const P&>())>;

 public:
  using reference = ::std::conditional_t<Second, typename Pair::second_type, typename Pair::first_type>;
  static_assert(::std::is_reference_v<reference>, "a walked pair holds references into the storage");
  using value_type = ::std::remove_cvref_t<reference>;
  using difference_type = isize;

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

 private:
  P p_{};
};

// One part of each pair another iterator yields: `Keys<It>` the first,
// `Values<It>` the second. Parts that are references stay references.
template <class It, bool Second>
class Project : public Iterator<Project<It, Second>> {
  using Pair = typename It::Item;

 public:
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
template <class It>
using Keys = Project<It, false>;
template <class It>
using Values = Project<It, true>;

// ---- pipes: the adapters in C++ range style

// What `|` takes on its left: an iterator, a named collection (walked by
// `iter()`) or a temporary one that can be consumed (`into_iter()`).
template <class X>
concept Pipeable = Iterates<::std::remove_cvref_t<X>> ||
                   (::std::is_lvalue_reference_v<X> && requires(X x) { x.iter(); }) ||
                   (!::std::is_lvalue_reference_v<X> && requires(X&& x) { static_cast<X&&>(x).into_iter(); });

// One step of a pipeline: `x | step` is the adapter applied to `x`'s
// iterator, and steps compose before they are applied. Only the library's
// iterators and collections take it, and a `std::views` adaptor only C++
// ranges, so the two `|` never compete for the same operands.
template <class G>
class Pipe;
template <class A, class B>
auto operator|(Pipe<A> a, Pipe<B> b);

template <class G>
class Pipe {
 public:
  constexpr explicit Pipe(G g) : g_(static_cast<G&&>(g)) {}
  template <class X>
    requires Pipeable<X>
  friend auto operator|(X&& x, Pipe p) {
    return p.g_(into_iter(static_cast<X&&>(x)));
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

inline constexpr detail::Map map{};
inline constexpr detail::Filter filter{};
inline constexpr detail::FilterMap filter_map{};
inline constexpr detail::TakeWhile take_while{};
inline constexpr detail::SkipWhile skip_while{};
inline constexpr detail::FlatMap flat_map{};
inline constexpr detail::Inspect inspect{};
inline constexpr detail::Take take{};
inline constexpr detail::Skip skip{};
inline constexpr detail::StepBy step_by{};
inline constexpr detail::Zip zip{};
inline constexpr detail::Chain chain{};
inline constexpr Pipe<detail::Enumerate> enumerate{detail::Enumerate{}};
inline constexpr Pipe<detail::Rev> rev{detail::Rev{}};
inline constexpr Pipe<detail::Peekable> peekable{detail::Peekable{}};
inline constexpr Pipe<detail::Flatten> flatten{detail::Flatten{}};
inline constexpr Pipe<detail::Fuse> fuse{detail::Fuse{}};
inline constexpr Pipe<detail::Cloned> cloned{detail::Cloned{}};
inline constexpr Pipe<detail::Copied> copied{detail::Copied{}};

}  // namespace tarn::core::iter

namespace tarn {
namespace iter = core::iter;
}  // namespace tarn
