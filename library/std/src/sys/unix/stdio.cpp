/*
 * Passes each read or write on a standard stream to one system call and returns the transferred
 * count, or the error, as an `io::Result`. Nothing loops here to finish a short transfer, so
 * callers must act on the count.
 */
#include "tarn/std/sys/unix/stdio.hpp"

#include <cerrno>
#include <sys/uio.h>
#include <unistd.h>

#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/fd.hpp"

namespace tarn::std::sys::unix_::stdio {

namespace io = ::tarn::std::io;

namespace {
usize clamp(usize n, usize limit) { return n < limit ? n : limit; }
}  // namespace

io::Result<usize> Stdin::read(Slice<u8> buf) const {
  isize r = TARN_TRY(cvt(::read(0, buf.ptr, clamp(buf.len(), fd::READ_LIMIT))));
  return Ok(static_cast<usize>(r));
}

io::Result<usize> Stdin::read_vectored(Slice<io::IoSliceMut> bufs) const {
  // The cast needs `IoSliceMut` to match `iovec` in layout. The count is clamped before it narrows
  // to int, and buffers past the limit are left for a later call.
  isize r = TARN_TRY(cvt(::readv(0, reinterpret_cast<const iovec*>(bufs.ptr),
                                 static_cast<int>(clamp(bufs.len(), fd::MAX_IOV)))));
  return Ok(static_cast<usize>(r));
}

template <int FD>
io::Result<usize> Output<FD>::write(Bytes data) const {
  isize r = TARN_TRY(cvt(::write(FD, data.ptr, clamp(data.len(), fd::READ_LIMIT))));
  return Ok(static_cast<usize>(r));
}

template <int FD>
io::Result<usize> Output<FD>::write_vectored(Slice<const io::IoSlice> bufs) const {
  isize r = TARN_TRY(cvt(::writev(FD, reinterpret_cast<const iovec*>(bufs.ptr),
                                  static_cast<int>(clamp(bufs.len(), fd::MAX_IOV)))));
  return Ok(static_cast<usize>(r));
}

// The member templates are defined only in this file, so other units link against these two
// instantiations.
template struct Output<1>;
template struct Output<2>;

bool is_ebadf(const io::Error& e) {
  Option<i32> code = e.raw_os_error();
  return code.is_some() && *code == EBADF;
}

}  // namespace tarn::std::sys::unix_::stdio
