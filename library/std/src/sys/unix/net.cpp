/*
 * Creates, connects and drives sockets through thin wrappers of the system calls. A call's result
 * goes through cvt, which turns a failure into the errno error, and TARN_TRY hands that to the
 * caller, so the code after it deals with success alone. A new descriptor goes straight into a
 * FileDesc, which the Socket then owns. The receive calls share two helpers and differ in the
 * flags they pass, while connect_timeout builds on set_nonblocking and take_error. cvt_gai stands
 * apart, because resolver codes are not errno values.
 */
#include "tarn/std/sys/unix/net.hpp"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <cstring>

#include "tarn/alloc/fmt.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/os.hpp"
#include "tarn/std/sys_common/net.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::sys::unix_::net {

namespace sc = ::tarn::std::sys_common::net;

io::Result<Socket> Socket::new_(const SocketAddr& addr, int type) {
  return new_raw(addr.is_ipv4() ? AF_INET : AF_INET6, type);
}

io::Result<Socket> Socket::new_raw(int family, int type) {
  // The flag is part of the creating call, so a fork and exec in another thread cannot slip in
  // before it is set.
  int fd = TARN_TRY(cvt(::socket(family, type | SOCK_CLOEXEC, 0)));
  return Ok(Socket(FileDesc(fd)));
}

io::Result<::std::pair<Socket, Socket>> Socket::new_pair(int family, int type) {
  int fds[2];
  TARN_TRY(cvt(::socketpair(family, type | SOCK_CLOEXEC, 0, fds)));
  return Ok(::std::pair<Socket, Socket>(Socket(FileDesc(fds[0])), Socket(FileDesc(fds[1]))));
}

// Starts the connect without blocking, then polls until the time left runs out. A timeout does not
// cancel the attempt; the caller gets the error and the socket stays as it is.
io::Result<Unit> Socket::connect_timeout(const SocketAddr& addr, Duration timeout) const {
  TARN_TRY(set_nonblocking(true));
  ::tarn::std::net::addr::RawAddr raw = addr.as_raw();
  int r = ::connect(fd_.raw(), static_cast<const sockaddr*>(raw.ptr), raw.len);
  // Read errno before the ioctl can change it.
  io::Result<int> connected = cvt(r);
  // Blocking mode comes back before the outcome is examined, so none of the returns below leaves
  // the socket non-blocking.
  TARN_TRY(set_nonblocking(false));
  if (connected.is_ok()) return Ok();
  if (connected.error().raw_os_error() != Some(EINPROGRESS))
    return Err(static_cast<io::Result<int>&&>(connected).error());

  // This comes after the connect, so an attempt that succeeds or fails at once is reported as such
  // even with a zero timeout.
  if (timeout.is_zero())
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, "cannot set a 0 duration timeout"));

  Instant start = Instant::now();
  pollfd pfd{fd_.raw(), POLLOUT, 0};
  for (;;) {
    // The time is measured from the one start on each pass, so interrupted or shortened waits do
    // not lengthen the total.
    Duration elapsed = start.elapsed();
    if (elapsed >= timeout)
      return Err(io::Error::new_(io::ErrorKind::TimedOut, "connection timed out"));
    Duration remaining = timeout - elapsed;
    u64 ms = remaining.as_secs();
    // Both steps saturate instead of wrapping. For 2.5 s left, 2 * 1000 gives 2000 and the
    // fraction adds 500, so poll gets 2500.
    ms = ms > ~u64(0) / 1000 ? ~u64(0) : ms * 1000;
    u64 frac = remaining.subsec_nanos() / 1'000'000;
    ms = ms > ~u64(0) - frac ? ~u64(0) : ms + frac;
    // With under a millisecond left the sum is 0, which would make poll return at once and the
    // loop spin.
    if (ms == 0) ms = 1;
    // poll takes an int, about 24.8 days at most; a longer timeout is waited out over several
    // passes.
    if (ms > static_cast<u64>(INT32_MAX)) ms = INT32_MAX;
    int n = ::poll(&pfd, 1, static_cast<int>(ms));
    if (n == -1) {
      io::Error e = io::Error::last_os_error();
      if (e.kind() != io::ErrorKind::Interrupted) return Err(static_cast<io::Error&&>(e));
      continue;
    }
    // Only this slice of the wait has run out; the check at the top of the loop decides whether
    // the whole timeout has.
    if (n == 0) continue;
    // A refused connection reports POLLOUT, POLLERR and POLLHUP together.
    if (pfd.revents & POLLHUP) {
      // poll tells only that the attempt ended; the reason is in the socket's pending error.
      Option<io::Error> pending = TARN_TRY(take_error());
      if (pending.is_some()) return Err(static_cast<Option<io::Error>&&>(pending).unwrap());
      return Err(io::Error::new_(io::ErrorKind::Other, "no error set after POLLHUP"));
    }
    return Ok();
  }
}

// On entry `*len` must hold the room in `storage`; the kernel replaces it with the size of the
// peer's address.
io::Result<Socket> Socket::accept(void* storage, u32* len) const {
  int fd = TARN_TRY(cvt_r([&] {
    return ::accept4(fd_.raw(), static_cast<sockaddr*>(storage), reinterpret_cast<socklen_t*>(len),
                     SOCK_CLOEXEC);
  }));
  return Ok(Socket(FileDesc(fd)));
}

io::Result<Socket> Socket::duplicate() const {
  FileDesc fd = TARN_TRY(fd_.duplicate());
  return Ok(Socket(static_cast<FileDesc&&>(fd)));
}

// A count of 0 for a non-empty buffer on a stream socket means that the peer has finished sending.
io::Result<usize> Socket::recv_with_flags(Slice<u8> buf, int flags) const {
  isize n = TARN_TRY(cvt(::recv(fd_.raw(), buf.ptr, buf.len(), flags)));
  return Ok(static_cast<usize>(n));
}

io::Result<usize> Socket::peek(Slice<u8> buf) const { return recv_with_flags(buf, MSG_PEEK); }

io::Result<::std::pair<usize, SocketAddr>> Socket::recv_from_with_flags(Slice<u8> buf,
                                                                        int flags) const {
  // Large enough for an address of either family; `len` goes in as the room available and comes
  // back as the size used, which the conversion needs.
  sockaddr_storage storage{};
  socklen_t len = sizeof storage;
  isize n = TARN_TRY(cvt(::recvfrom(fd_.raw(), buf.ptr, buf.len(), flags,
                                    reinterpret_cast<sockaddr*>(&storage), &len)));
  SocketAddr from = TARN_TRY(sc::sockaddr_to_addr(&storage, len));
  return Ok(::std::pair<usize, SocketAddr>(static_cast<usize>(n), from));
}

io::Result<::std::pair<usize, SocketAddr>> Socket::recv_from(Slice<u8> buf) const {
  return recv_from_with_flags(buf, 0);
}

io::Result<::std::pair<usize, SocketAddr>> Socket::peek_from(Slice<u8> buf) const {
  return recv_from_with_flags(buf, MSG_PEEK);
}

io::Result<usize> Socket::write(Bytes data) const {
  isize n = TARN_TRY(cvt(::send(fd_.raw(), data.ptr, data.len(), MSG_NOSIGNAL)));
  return Ok(static_cast<usize>(n));
}

io::Result<usize> Socket::write_vectored(Slice<const io::IoSlice> bufs) const {
  // Zeroed, so the message has no destination address and no control data.
  msghdr msg{};
  // The cast relies on IoSlice having the layout of iovec. sendmsg does not write through the
  // pointer, so dropping const changes nothing.
  msg.msg_iov = const_cast<iovec*>(reinterpret_cast<const iovec*>(bufs.ptr));
  // The kernel refuses a longer list outright. Cutting it gives a short write instead, which the
  // caller sees in the returned count.
  msg.msg_iovlen = bufs.len() < fd::MAX_IOV ? bufs.len() : fd::MAX_IOV;
  isize n = TARN_TRY(cvt(::sendmsg(fd_.raw(), &msg, MSG_NOSIGNAL)));
  return Ok(static_cast<usize>(n));
}

io::Result<usize> Socket::send_to(Bytes data, const void* addr, u32 len) const {
  isize n = TARN_TRY(cvt(::sendto(fd_.raw(), data.ptr, data.len(), MSG_NOSIGNAL,
                                  static_cast<const sockaddr*>(addr), len)));
  return Ok(static_cast<usize>(n));
}

// Without a duration the timeval stays zero, which the kernel reads as "no timeout"; that is why a
// zero duration has to be refused. 1.5 s becomes 1 second and 500000 microseconds, and 300 ns is
// raised to 1 microsecond.
io::Result<Unit> Socket::set_timeout(Option<Duration> dur, int option) const {
  timeval tv{0, 0};
  if (dur.is_some()) {
    Duration d = *dur;
    if (d.is_zero())
      return Err(io::Error::new_(io::ErrorKind::InvalidInput, "cannot set a 0 duration timeout"));
    // Seconds are unsigned here but signed in timeval, so a huge value is capped rather than
    // turned negative.
    tv.tv_sec = d.as_secs() > static_cast<u64>(INT64_MAX) ? INT64_MAX : static_cast<i64>(d.as_secs());
    tv.tv_usec = static_cast<suseconds_t>(d.subsec_micros());
    // Under a microsecond would read as "no timeout".
    if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
  }
  return sc::setsockopt(*this, SOL_SOCKET, option, tv);
}

// The reverse of set_timeout: a zero timeval is None, and microseconds become nanoseconds, so a
// tv_usec of 250000 gives 250000000 ns.
io::Result<Option<Duration>> Socket::timeout(int option) const {
  timeval tv = TARN_TRY(sc::getsockopt<timeval>(*this, SOL_SOCKET, option));
  if (tv.tv_sec == 0 && tv.tv_usec == 0) return Ok(Option<Duration>(None));
  return Ok(Option<Duration>(Some(Duration::new_(static_cast<u64>(tv.tv_sec),
                                                 static_cast<u32>(tv.tv_usec) * 1000))));
}

io::Result<Unit> Socket::shutdown(::tarn::std::net::Shutdown how) const {
  // The cast relies on the enumerators having the values of SHUT_RD, SHUT_WR and SHUT_RDWR.
  TARN_TRY(cvt(::shutdown(fd_.raw(), static_cast<int>(how))));
  return Ok();
}

io::Result<Unit> Socket::set_nodelay(bool on) const {
  return sc::setsockopt<int>(*this, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

io::Result<bool> Socket::nodelay() const {
  int v = TARN_TRY(sc::getsockopt<int>(*this, IPPROTO_TCP, TCP_NODELAY));
  return Ok(v != 0);
}

// The outer Result tells whether the query worked, the inner Option what it found. A second call
// does not see the same error again.
io::Result<Option<io::Error>> Socket::take_error() const {
  int code = TARN_TRY(sc::getsockopt<int>(*this, SOL_SOCKET, SO_ERROR));
  if (code == 0) return Ok(Option<io::Error>(None));
  return Ok(Option<io::Error>(Some(io::Error::from_raw_os_error(code))));
}

io::Result<Unit> cvt_gai(int code) {
  if (code == 0) return Ok();
  // errno first: the workaround below may change it.
  Option<io::Error> system;
  if (code == EAI_SYSTEM) system = Some(io::Error::last_os_error());
  // C libraries before 2.26 read the resolver configuration only once;
  // make later lookups see a changed one.
  Option<os::GlibcVersion> v = os::glibc_version();
  // The result is ignored because this lookup has already failed; the call is for the next one.
  if (v.is_some() && (v->major < 2 || (v->major == 2 && v->minor < 26))) (void)::res_init();
  if (system.is_some()) return Err(static_cast<Option<io::Error>&&>(system).unwrap());
  const char* text = ::gai_strerror(code);
  // The unwrap panics if the resolver's message is not UTF-8.
  Str msg = core::str::from_utf8(Bytes(reinterpret_cast<const u8*>(text), ::strlen(text))).unwrap();
  return Err(io::Error::new_(io::ErrorKind::Other,
                             tarn::format("failed to lookup address information: {}", msg)));
}

}  // namespace tarn::std::sys::unix_::net
