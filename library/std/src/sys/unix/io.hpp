// Internal (the platform layer): programs use the public modules, not this header.
// The vector-I/O slices, laid out as `struct iovec` so that arrays of them go
// to readv/writev unchanged.
#pragma once

#include <sys/uio.h>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::std::sys::unix_::iov {

// Holds only a pointer and a length, so the bytes must outlive it. The constructor drops const
// because iov_base is a plain pointer; as_slice puts it back on the way out.
class IoSlice {
 public:
  IoSlice() : vec_{nullptr, 0} {}
  explicit IoSlice(Bytes b) : vec_{const_cast<u8*>(b.ptr), b.len()} {}
  Bytes as_slice() const { return Bytes(static_cast<const u8*>(vec_.iov_base), vec_.iov_len); }
  usize len() const { return vec_.iov_len; }
  void advance(usize n, const Location& loc = Location::caller()) {
    // The check comes first because iov_len is unsigned and would wrap. With length 5, n = 5 is
    // allowed and leaves an empty slice, while n = 6 panics before either field changes.
    if (vec_.iov_len < n) core::panicking::panic("advancing IoSlice beyond its length", loc);
    vec_.iov_len -= n;
    vec_.iov_base = static_cast<u8*>(vec_.iov_base) + n;
  }
  // The byte values as a list.
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return core::fmt::Debug<Bytes>::fmt(as_slice(), f);
  }

 private:
  iovec vec_;
};

class IoSliceMut {
 public:
  IoSliceMut() : vec_{nullptr, 0} {}
  explicit IoSliceMut(Slice<u8> b) : vec_{b.ptr, b.len()} {}
  // Constness covers the wrapper, not the bytes: a const IoSliceMut still hands out writable
  // memory.
  Slice<u8> as_mut_slice() const { return Slice<u8>(static_cast<u8*>(vec_.iov_base), vec_.iov_len); }
  Bytes as_slice() const { return Bytes(static_cast<const u8*>(vec_.iov_base), vec_.iov_len); }
  usize len() const { return vec_.iov_len; }
  void advance(usize n, const Location& loc = Location::caller()) {
    if (vec_.iov_len < n) core::panicking::panic("advancing IoSlice beyond its length", loc);
    vec_.iov_len -= n;
    vec_.iov_base = static_cast<u8*>(vec_.iov_base) + n;
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return core::fmt::Debug<Bytes>::fmt(as_slice(), f);
  }

 private:
  iovec vec_;
};

// Arrays of these are reinterpreted as iovec arrays, for example by Socket::write_vectored, so
// another field here would corrupt the element stride.
static_assert(sizeof(IoSlice) == sizeof(iovec) && alignof(IoSlice) == alignof(iovec));
static_assert(sizeof(IoSliceMut) == sizeof(iovec) && alignof(IoSliceMut) == alignof(iovec));

}  // namespace tarn::std::sys::unix_::iov
