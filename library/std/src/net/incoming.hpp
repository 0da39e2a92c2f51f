// `Incoming`: the endless sequence of streams a listener accepts, shared by
// the TCP and Unix-domain listeners.
#pragma once

#include <utility>

#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/io/mod.hpp"

namespace tarn::std::net::incoming {

/// Yields `accept` results forever; an error is an item like any other.
template <class Listener, class Stream>
class Incoming : public core::iter::Iterator<Incoming<Listener, Stream>> {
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


 private:
  const Listener* listener_;
};

}  // namespace tarn::std::net::incoming
