// C++ range-for over the library's iterators. An iterator type `It` with
// `Option<Item> next()` becomes iterable through `Cursor<It>`:
//   for (auto [k, v] : map) ...
#pragma once

#include <type_traits>

#include "tarn/core/option.hpp"

namespace tarn::core::iter {

struct End {};

template <class It>
class Cursor {
 public:
  using Item = typename It::Item;
  explicit Cursor(It it) : it_(static_cast<It&&>(it)), cur_(it_.next()) {}
  Item& operator*() { return *cur_; }
  ::std::remove_reference_t<Item>* operator->() { return &*cur_; }
  Cursor& operator++() {
    cur_ = it_.next();
    return *this;
  }
  friend bool operator==(const Cursor& c, End) { return c.cur_.is_none(); }

 private:
  It it_;
  Option<Item> cur_;
};

// Gives an iterator `begin()`/`end()`: on a copy of itself, or, for an
// iterator that owns what it yields, on itself moved into the cursor.
template <class It>
struct Iterable {
  Cursor<It> begin() {
    if constexpr (::std::is_copy_constructible_v<It>)
      return Cursor<It>(static_cast<const It&>(*this));
    else
      return Cursor<It>(static_cast<It&&>(static_cast<It&>(*this)));
  }
  Cursor<It> begin() const
    requires ::std::is_copy_constructible_v<It>
  {
    return Cursor<It>(static_cast<const It&>(*this));
  }
  End end() const { return {}; }
};

// One part of each pair another iterator yields: `Keys<It>` the first,
// `Values<It>` the second. Parts that are references stay references.
template <class It, bool Second>
class Project : public Iterable<Project<It, Second>> {
  using Pair = typename It::Item;

 public:
  using Item = ::std::conditional_t<Second, typename Pair::second_type, typename Pair::first_type>;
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

}  // namespace tarn::core::iter
