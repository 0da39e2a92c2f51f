// Internal (the platform layer): programs use the public modules, not this header.
// Anonymous pipes for child processes: both ends close-on-exec, and `read2`,
// which drains two pipes at once so that a child filling one of them cannot
// stall a parent blocked on the other.
#pragma once

#include "tarn/core/fmt/builders.hpp"
#include "tarn/std/sys/unix/fd.hpp"

namespace tarn::std::sys::unix_::pipe {

class AnonPipe {
 public:
  explicit AnonPipe(FileDesc fd) : inner_(static_cast<FileDesc&&>(fd)) {}
  AnonPipe(AnonPipe&&) = default;
  AnonPipe& operator=(AnonPipe&&) = default;

  ::tarn::std::io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  ::tarn::std::io::Result<usize> read_vectored(Slice<::tarn::std::io::IoSliceMut> bufs) const {
    return inner_.read_vectored(bufs);
  }
  ::tarn::std::io::Result<usize> read_to_end(Vec<u8>& buf) const { return inner_.read_to_end(buf); }
  ::tarn::std::io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  ::tarn::std::io::Result<usize> write_vectored(Slice<const ::tarn::std::io::IoSlice> bufs) const {
    return inner_.write_vectored(bufs);
  }
  bool is_write_vectored() const { return true; }
  const FileDesc& fd() const { return inner_; }
  FileDesc into_fd() { return static_cast<FileDesc&&>(inner_); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("AnonPipe").field(inner_).finish();
  }

 private:
  FileDesc inner_;
};

struct Pipes {
  AnonPipe read;
  AnonPipe write;
};

// pipe2 with O_CLOEXEC: (read end, write end).
TARN_EXPORT ::tarn::std::io::Result<Pipes> anon_pipe();

// Reads both pipes to their end, into `v1` and `v2`; both are closed when
// it returns. Bytes read before an error stay in the vectors.
TARN_EXPORT ::tarn::std::io::Result<Unit> read2(AnonPipe p1, Vec<u8>& v1, AnonPipe p2, Vec<u8>& v2);

}  // namespace tarn::std::sys::unix_::pipe

namespace tarn::std::sys::unix_ {
using pipe::anon_pipe;
using pipe::AnonPipe;
}  // namespace tarn::std::sys::unix_
