/*
 * Wraps the raw descriptor calls so that a count or flag comes back as an io::Result, with errors
 * passed up by TARN_TRY. Transfers cap their length first and may move fewer bytes than asked, so
 * a caller that needs the whole buffer must loop.
 */
#include "tarn/std/sys/unix/fd.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "tarn/std/sys/unix/cvt.hpp"

namespace tarn::std::sys::unix_::fd {

namespace io = ::tarn::std::io;

namespace {
usize clamp(usize n, usize limit) { return n < limit ? n : limit; }
// The cap also keeps the cast in range: 3000 slices become 1024, and the rest wait for a later
// call.
int iov_count(usize n) { return static_cast<int>(clamp(n, MAX_IOV)); }
}  // namespace

io::Result<usize> FileDesc::read(Slice<u8> buf) const {
  isize r = TARN_TRY(cvt(::read(fd_, buf.ptr, clamp(buf.len(), READ_LIMIT))));
  return Ok(static_cast<usize>(r));
}

io::Result<usize> FileDesc::read_vectored(Slice<io::IoSliceMut> bufs) const {
  isize r = TARN_TRY(
      cvt(::readv(fd_, reinterpret_cast<const iovec*>(bufs.ptr), iov_count(bufs.len()))));
  return Ok(static_cast<usize>(r));
}

io::Result<usize> FileDesc::read_to_end(Vec<u8>& buf) const {
  // Borrows this descriptor, so the reads come back through read() and nothing is closed at the
  // end.
  FdRef r(*this);
  return io::default_read_to_end(r, buf);
}

io::Result<usize> FileDesc::read_at(Slice<u8> buf, u64 offset) const {
  // Leaves the descriptor's own file position unmoved. An offset above INT64_MAX turns negative in
  // the cast and fails with EINVAL.
  isize r = TARN_TRY(cvt(::pread64(fd_, buf.ptr, clamp(buf.len(), READ_LIMIT),
                                   static_cast<off64_t>(offset))));
  return Ok(static_cast<usize>(r));
}

io::Result<usize> FileDesc::write(Bytes data) const {
  isize r = TARN_TRY(cvt(::write(fd_, data.ptr, clamp(data.len(), READ_LIMIT))));
  return Ok(static_cast<usize>(r));
}

io::Result<usize> FileDesc::write_vectored(Slice<const io::IoSlice> bufs) const {
  isize r = TARN_TRY(
      cvt(::writev(fd_, reinterpret_cast<const iovec*>(bufs.ptr), iov_count(bufs.len()))));
  return Ok(static_cast<usize>(r));
}

io::Result<usize> FileDesc::write_at(Bytes data, u64 offset) const {
  isize r = TARN_TRY(cvt(::pwrite64(fd_, data.ptr, clamp(data.len(), READ_LIMIT),
                                    static_cast<off64_t>(offset))));
  return Ok(static_cast<usize>(r));
}

io::Result<bool> FileDesc::get_cloexec() const {
  int flags = TARN_TRY(cvt(::fcntl(fd_, F_GETFD)));
  return Ok((flags & FD_CLOEXEC) != 0);
}

io::Result<Unit> FileDesc::set_cloexec() const {
  int prev = TARN_TRY(cvt(::fcntl(fd_, F_GETFD)));
  int next = prev | FD_CLOEXEC;
  // Keeps the other descriptor flags, and skips the second call when the bit is already set.
  if (next != prev) TARN_TRY(cvt(::fcntl(fd_, F_SETFD, next)));
  return Ok();
}

io::Result<Unit> FileDesc::set_nonblocking(bool on) const {
  int v = on ? 1 : 0;
  // The mode belongs to the open file description, so duplicates of this descriptor change with
  // it.
  TARN_TRY(cvt(::ioctl(fd_, FIONBIO, &v)));
  return Ok();
}

io::Result<FileDesc> FileDesc::duplicate() const {
  // Setting the flag in the same call leaves no gap in which another thread's fork and exec could
  // inherit the copy.
  int fd = TARN_TRY(cvt(::fcntl(fd_, F_DUPFD_CLOEXEC, 0)));
  return Ok(FileDesc(fd));
}

void FileDesc::close_now() {
  // A moved-from or released descriptor is -1, so its destructor closes nothing.
  if (fd_ >= 0) {
    (void)::close(fd_);
    fd_ = -1;
  }
}

}  // namespace tarn::std::sys::unix_::fd
