// C++ range-for over the library's iterators. An iterator type `It` with
// `Option<Item> next()` becomes iterable through `Cursor<It>`:
//   for (auto [k, v] : map) ...
#pragma once

#include <type_traits>

#include "core/src/option.hpp"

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

}  // namespace tarn::core::iter
