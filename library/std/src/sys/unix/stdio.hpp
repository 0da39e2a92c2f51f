// Internal (the platform layer): programs use the public modules, not this header.
// The platform standard streams: descriptors 0, 1 and 2, one system call per
// operation with the descriptor clamps. No buffering and no closed-descriptor
// rule here; the public streams add both.
#pragma once

#include "tarn/std/io/mod.hpp"

namespace tarn::std::sys::unix_::stdio {

inline constexpr usize STDIN_BUF_SIZE = 8 * 1024;

struct Stdin {
  TARN_EXPORT ::tarn::std::io::Result<usize> read(Slice<u8> buf) const;
  TARN_EXPORT ::tarn::std::io::Result<usize> read_vectored(
      Slice<::tarn::std::io::IoSliceMut> bufs) const;
  ::tarn::std::io::Initializer initializer() const { return ::tarn::std::io::Initializer::nop(); }
};

// Descriptor 1 or 2.
template <int FD>
struct Output {
  TARN_EXPORT ::tarn::std::io::Result<usize> write(Bytes data) const;
  TARN_EXPORT ::tarn::std::io::Result<usize> write_vectored(
      Slice<const ::tarn::std::io::IoSlice> bufs) const;
  bool is_write_vectored() const { return true; }
  ::tarn::std::io::Result<Unit> flush() const { return Ok(); }
};
using Stdout = Output<1>;
using Stderr = Output<2>;

// EBADF: the descriptor is closed.
TARN_EXPORT bool is_ebadf(const ::tarn::std::io::Error& e);

// Where panic reports go: the platform handle, without the closed rule.
inline Option<Stderr> panic_output() { return Some(Stderr{}); }

}  // namespace tarn::std::sys::unix_::stdio
