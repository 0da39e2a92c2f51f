// Internal (the platform layer): programs use the public modules, not this header.
// `FileDesc`: an owned file descriptor, closed when dropped. Files, pipes,
// the standard streams and sockets are built on it. Each operation is one
// system call; none retries on EINTR.
#pragma once

#include "tarn/std/io/mod.hpp"

namespace tarn::std::sys::unix_::fd {

// The kernel takes at most ssize_t bytes, and at most IOV_MAX slices.
inline constexpr usize READ_LIMIT = static_cast<usize>(INTPTR_MAX);
inline constexpr usize MAX_IOV = 1024;

class FileDesc : public ::tarn::std::io::Read<FileDesc>, public ::tarn::std::io::Write<FileDesc> {
 public:
  template <class T>
  using Result = ::tarn::std::io::Result<T>;

  // Takes ownership without a check.
  explicit FileDesc(i32 fd) : fd_(fd) {}
  FileDesc(FileDesc&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileDesc& operator=(FileDesc&& o) noexcept {
    if (this != &o) {
      close_now();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  FileDesc(const FileDesc&) = delete;
  // The result of close is ignored: the descriptor is gone either way.
  ~FileDesc() { close_now(); }

  i32 raw() const { return fd_; }
  i32 into_raw() {
    i32 fd = fd_;
    fd_ = -1;
    return fd;
  }

  TARN_EXPORT Result<usize> read(Slice<u8> buf) const;
  TARN_EXPORT Result<usize> read_vectored(Slice<::tarn::std::io::IoSliceMut> bufs) const;
  TARN_EXPORT Result<usize> read_to_end(Vec<u8>& buf) const;
  TARN_EXPORT Result<usize> read_at(Slice<u8> buf, u64 offset) const;
  ::tarn::std::io::Initializer initializer() const { return ::tarn::std::io::Initializer::nop(); }
  TARN_EXPORT Result<usize> write(Bytes data) const;
  TARN_EXPORT Result<usize> write_vectored(Slice<const ::tarn::std::io::IoSlice> bufs) const;
  bool is_write_vectored() const { return true; }
  TARN_EXPORT Result<usize> write_at(Bytes data, u64 offset) const;
  Result<Unit> flush() const { return Ok(); }
  TARN_EXPORT Result<bool> get_cloexec() const;
  TARN_EXPORT Result<Unit> set_cloexec() const;
  TARN_EXPORT Result<Unit> set_nonblocking(bool on) const;
  // A new descriptor for the same file, close-on-exec.
  TARN_EXPORT Result<FileDesc> duplicate() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("FileDesc").field("fd", fd_).finish();
  }

 private:
  TARN_EXPORT void close_now();
  i32 fd_;
};

// A shared reference to a descriptor, as a reader that never zeroes.
class FdRef : public ::tarn::std::io::Read<FdRef> {
 public:
  explicit FdRef(const FileDesc& fd) : fd_(&fd) {}
  ::tarn::std::io::Result<usize> read(Slice<u8> buf) const { return fd_->read(buf); }
  ::tarn::std::io::Initializer initializer() const { return ::tarn::std::io::Initializer::nop(); }

 private:
  const FileDesc* fd_;
};

static_assert(sizeof(FileDesc) == sizeof(i32));

}  // namespace tarn::std::sys::unix_::fd

namespace tarn::std::sys::unix_ {
using fd::FileDesc;
}
