// `Incoming`: the endless sequence of streams a listener accepts, shared by
// the TCP and Unix-domain listeners.
#pragma once

#include <utility>

#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::net::incoming {

/// Yields `accept` results forever; an error is an item like any other.
template <class Listener, class Stream>
class Incoming {
 public:
  /// Accepts from `l`, which must outlive it.
  explicit Incoming(const Listener& l) : listener_(&l) {}
  /// Waits for the next connection; never `None`.
  Option<io::Result<Stream>> next() {
    auto r = listener_->accept();
    if (r.is_err()) return Some(io::Result<Stream>(Err(static_cast<decltype(r)&&>(r).error())));
    return Some(io::Result<Stream>(Ok(static_cast<Stream&&>(r.value().first))));
  }
  /// Endless: (largest word value, no upper bound).
  ::std::pair<usize, Option<usize>> size_hint() const { return {~usize(0), None}; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Incoming").field("listener", *listener_).finish();
  }

  /// The end of a range-for loop, never reached.
  struct End {};
  /// The range-for iterator.
  struct Iter {
    /// The listener.
    const Listener* l;
    /// Waits for the next connection.
    io::Result<Stream> operator*() const { return Incoming(*l).next().unwrap(); }
    /// Nothing to do: `*` accepts.
    Iter& operator++() { return *this; }
    /// Always true.
    friend bool operator!=(const Iter&, End) { return true; }
  };
  /// `for (auto s : listener.incoming())` runs until the caller breaks out.
  Iter begin() const { return Iter{listener_}; }
  /// The end, never reached.
  End end() const { return End{}; }

 private:
  const Listener* listener_;
};

}  // namespace tarn::std::net::incoming
