#include "tarn/std/sys/unix/pipe.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tarn/std/sys/unix/cvt.hpp"

namespace tarn::std::sys::unix_::pipe {

namespace io = ::tarn::std::io;

io::Result<Pipes> anon_pipe() {
  int fds[2];
  TARN_TRY(cvt(::pipe2(fds, O_CLOEXEC)));
  return Ok(Pipes{AnonPipe(FileDesc(fds[0])), AnonPipe(FileDesc(fds[1]))});
}

namespace {

enum class Drain { Eof, Later };

// Reads what is there now: the end of stream, or EAGAIN once the pipe is empty.
io::Result<Drain> drain(const AnonPipe& p, Vec<u8>& v) {
  io::Result<usize> r = p.read_to_end(v);
  if (r.is_ok()) return Ok(Drain::Eof);
  if (r.error().raw_os_error().is_some() && *r.error().raw_os_error() == EAGAIN)
    return Ok(Drain::Later);
  return Err(static_cast<io::Result<usize>&&>(r).error());
}

// The other pipe alone remains: blocking reads to its end.
io::Result<Unit> finish(const AnonPipe& p, Vec<u8>& v) {
  TARN_TRY(p.fd().set_nonblocking(false));
  TARN_TRY(p.read_to_end(v));
  return Ok();
}

}  // namespace

io::Result<Unit> read2(AnonPipe p1, Vec<u8>& v1, AnonPipe p2, Vec<u8>& v2) {
  TARN_TRY(p1.fd().set_nonblocking(true));
  TARN_TRY(p2.fd().set_nonblocking(true));
  pollfd fds[2] = {{p1.fd().raw(), POLLIN, 0}, {p2.fd().raw(), POLLIN, 0}};
  for (;;) {
    TARN_TRY(cvt_r([&] { return ::poll(fds, 2, -1); }));
    if (fds[0].revents != 0) {
      if (TARN_TRY(drain(p1, v1)) == Drain::Eof) return finish(p2, v2);
    }
    if (fds[1].revents != 0) {
      if (TARN_TRY(drain(p2, v2)) == Drain::Eof) return finish(p1, v1);
    }
  }
}

}  // namespace tarn::std::sys::unix_::pipe
