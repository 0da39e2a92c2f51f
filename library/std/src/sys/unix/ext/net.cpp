/*
 * Wraps the Unix-domain socket calls for streams, listeners and datagrams. Paths going to the
 * kernel pass through sockaddr_un_from, and addresses coming back pass through
 * SocketAddr::from_parts, so the length rules live in those two functions. A new descriptor is
 * held by a Socket from the start, and a later step that fails returns early and drops it. The
 * public types add little beyond choosing the socket type, the flags and the option names.
 */
#include "tarn/std/sys/unix/ext/net.hpp"

#include <sys/socket.h>

#include <cstddef>
#include <cstring>

#include "tarn/core/ascii.hpp"
#include "tarn/std/sys/unix/cvt.hpp"

namespace tarn::std::sys::unix_::ext::net {

// The length arithmetic here and in the header relies on this layout; a platform with another one
// fails to compile.
static_assert(offsetof(sockaddr_un, sun_path) == SUN_PATH_OFFSET);
static_assert(sizeof(sockaddr_un) == 110 && sizeof(sockaddr_un::sun_path) == 108);

io::Result<RawUnixAddr> sockaddr_un_from(Path path) {
  // Zeroing the record supplies the NUL after the copied path bytes.
  RawUnixAddr r{};
  r.addr.sun_family = AF_UNIX;
  Bytes b = path.as_bytes();
  // The length test keeps memchr from being handed the pointer of an empty path, which may be
  // null. A leading 0 byte would otherwise select an abstract name, and a later one would cut the
  // path short.
  if (b.len() && ::memchr(b.ptr, 0, b.len()))
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, "paths may not contain interior null bytes"));
  // The comparison is >= so that one byte remains for the terminator: 107 bytes is the longest
  // path accepted.
  if (b.len() >= sizeof r.addr.sun_path)
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, "path must be shorter than SUN_LEN"));
  if (b.len()) ::memcpy(r.addr.sun_path, b.ptr, b.len());
  // "/a.sock" has 7 bytes, so its length is 2 + 7 + 1 = 10.
  r.len = b.len() == 0 ? SUN_PATH_OFFSET : SUN_PATH_OFFSET + static_cast<u32>(b.len()) + 1;
  return Ok(r);
}

// Works on single bytes, so a name that is not valid UTF-8 can still be printed.
core::fmt::Result AsciiEscaped::fmt_display(core::fmt::Formatter& f) const {
  TARN_TRY(f.write_str("\""));
  for (u8 b : bytes) TARN_TRY(core::ascii::escape_default(b).fmt_display(f));
  return f.write_str("\"");
}

io::Result<SocketAddr> SocketAddr::from_parts(const sockaddr_un& addr, u32 len) {
  // Stored as 2 rather than 0, because kind() recognises an unnamed address by that length. The
  // family is not looked at in this case.
  if (len == 0) return Ok(SocketAddr(addr, SUN_PATH_OFFSET));
  // A length shorter than the family is refused. A path that fills all of
  // `sun_path` has its terminator counted just past the record (the kernel
  // reports 111), so that length stands; anything longer is cut to it, and
  // an abstract name to the record, so the kinds never read outside it.
  if (len < SUN_PATH_OFFSET || addr.sun_family != AF_UNIX)
    return Err(io::Error::new_(io::ErrorKind::InvalidInput,
                               "file descriptor did not correspond to a Unix socket"));
  // A path reported as 111 keeps that length, and as_pathname() then gives 111 - 2 - 1 = 108
  // bytes. An abstract name reported as 111 is cut to 110, which leaves 107 bytes after its
  // leading 0.
  u32 max = static_cast<u32>(sizeof addr) + (len > SUN_PATH_OFFSET && addr.sun_path[0] != 0 ? 1 : 0);
  return Ok(SocketAddr(addr, len < max ? len : max));
}

core::fmt::Result SocketAddr::fmt_debug(core::fmt::Formatter& f) const {
  switch (kind()) {
    case AddressKind::Unnamed: return f.write_str("(unnamed)");
    case AddressKind::Abstract: return tarn::write(f, "{} (abstract)", AsciiEscaped{abstract_name()});
    // The dereference relies on kind() having just said Pathname, the one case in which
    // as_pathname() holds a value.
    case AddressKind::Pathname: return tarn::write(f, "{:?} (pathname)", *as_pathname());
  }
  return core::fmt::OK;
}

namespace {

// Own or peer address through getsockname/getpeername.
template <class F>
io::Result<SocketAddr> address(F&& call) {
  sockaddr_un a{};
  // Goes in as the room available and comes back as the length of the address.
  socklen_t len = sizeof a;
  TARN_TRY(cvt(call(reinterpret_cast<sockaddr*>(&a), &len)));
  return SocketAddr::from_parts(a, len);
}

io::Result<SocketAddr> local(const Socket& s) {
  return address([&](sockaddr* p, socklen_t* l) { return ::getsockname(s.as_raw_fd(), p, l); });
}
io::Result<SocketAddr> peer(const Socket& s) {
  return address([&](sockaddr* p, socklen_t* l) { return ::getpeername(s.as_raw_fd(), p, l); });
}

io::Result<Unit> connect_to(const Socket& s, Path path) {
  // A bad path returns here, before the connect call is made.
  RawUnixAddr a = TARN_TRY(sockaddr_un_from(path));
  TARN_TRY(cvt(::connect(s.as_raw_fd(), reinterpret_cast<const sockaddr*>(&a.addr), a.len)));
  return Ok();
}

io::Result<Unit> bind_to(const Socket& s, Path path) {
  RawUnixAddr a = TARN_TRY(sockaddr_un_from(path));
  // Passes the computed length, not the record size. For an empty path that is 2, and Linux then
  // picks an abstract name for the socket itself.
  TARN_TRY(cvt(::bind(s.as_raw_fd(), reinterpret_cast<const sockaddr*>(&a.addr), a.len)));
  return Ok();
}

// Leaves the field out when the lookup failed, so a socket without a peer can still be printed.
void debug_addr(core::fmt::DebugStruct& d, Str name, io::Result<SocketAddr>&& a) {
  if (a.is_ok()) d.field(name, a.value());
}

}  // namespace

// ---------------------------------------------------------------------------

io::Result<UnixStream> UnixStream::connect(Path path) {
  // The socket is created before the path is checked, so a bad path still costs opening and
  // closing a descriptor.
  Socket s = TARN_TRY(Socket::new_raw(AF_UNIX, SOCK_STREAM));
  TARN_TRY(connect_to(s, path));
  return Ok(UnixStream(static_cast<Socket&&>(s)));
}

io::Result<::std::pair<UnixStream, UnixStream>> UnixStream::pair() {
  auto p = TARN_TRY(Socket::new_pair(AF_UNIX, SOCK_STREAM));
  return Ok(::std::pair<UnixStream, UnixStream>(UnixStream(static_cast<Socket&&>(p.first)),
                                                UnixStream(static_cast<Socket&&>(p.second))));
}

// Both handles refer to one socket, so a time-out set through either applies to both.
io::Result<UnixStream> UnixStream::try_clone() const {
  Socket s = TARN_TRY(inner_.duplicate());
  return Ok(UnixStream(static_cast<Socket&&>(s)));
}

io::Result<SocketAddr> UnixStream::local_addr() const { return local(inner_); }
io::Result<SocketAddr> UnixStream::peer_addr() const { return peer(inner_); }

// The option constant picks the direction, so each getter has to name the same one as its setter.
io::Result<Unit> UnixStream::set_read_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_RCVTIMEO);
}
io::Result<Unit> UnixStream::set_write_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_SNDTIMEO);
}
io::Result<Option<Duration>> UnixStream::read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
io::Result<Option<Duration>> UnixStream::write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }

// Looks both addresses up by system call on each print.
core::fmt::Result UnixStream::fmt_debug(core::fmt::Formatter& f) const {
  core::fmt::DebugStruct d = f.debug_struct("UnixStream");
  i32 fd = inner_.as_raw_fd();
  d.field("fd", fd);
  debug_addr(d, "local", local_addr());
  debug_addr(d, "peer", peer_addr());
  return d.finish();
}

// ---------------------------------------------------------------------------

io::Result<UnixListener> UnixListener::bind(Path path) {
  Socket s = TARN_TRY(Socket::new_raw(AF_UNIX, SOCK_STREAM));
  TARN_TRY(bind_to(s, path));
  // Comes after the bind, so that connections are taken under the given path.
  TARN_TRY(cvt(::listen(s.as_raw_fd(), 128)));
  return Ok(UnixListener(static_cast<Socket&&>(s)));
}

io::Result<::std::pair<UnixStream, SocketAddr>> UnixListener::accept() const {
  sockaddr_un a{};
  u32 len = sizeof a;
  Socket s = TARN_TRY(inner_.accept(&a, &len));
  // A failed conversion drops (closes) the accepted socket.
  SocketAddr from = TARN_TRY(SocketAddr::from_parts(a, len));
  // UnixStream's constructor is private and the listener is not its friend, so the stream is built
  // through sys_common::Inner, which is.
  return Ok(::std::pair<UnixStream, SocketAddr>(sys_common::Inner::from_inner<UnixStream>(static_cast<Socket&&>(s)), from));
}

io::Result<UnixListener> UnixListener::try_clone() const {
  Socket s = TARN_TRY(inner_.duplicate());
  return Ok(UnixListener(static_cast<Socket&&>(s)));
}

io::Result<SocketAddr> UnixListener::local_addr() const { return local(inner_); }

core::fmt::Result UnixListener::fmt_debug(core::fmt::Formatter& f) const {
  core::fmt::DebugStruct d = f.debug_struct("UnixListener");
  i32 fd = inner_.as_raw_fd();
  d.field("fd", fd);
  debug_addr(d, "local", local_addr());
  return d.finish();
}

// ---------------------------------------------------------------------------

io::Result<UnixDatagram> UnixDatagram::bind(Path path) {
  Socket s = TARN_TRY(Socket::new_raw(AF_UNIX, SOCK_DGRAM));
  TARN_TRY(bind_to(s, path));
  return Ok(UnixDatagram(static_cast<Socket&&>(s)));
}

// No bind is made, so local_addr() reports an unnamed address until the socket gets a name.
io::Result<UnixDatagram> UnixDatagram::unbound() {
  Socket s = TARN_TRY(Socket::new_raw(AF_UNIX, SOCK_DGRAM));
  return Ok(UnixDatagram(static_cast<Socket&&>(s)));
}

io::Result<::std::pair<UnixDatagram, UnixDatagram>> UnixDatagram::pair() {
  auto p = TARN_TRY(Socket::new_pair(AF_UNIX, SOCK_DGRAM));
  return Ok(::std::pair<UnixDatagram, UnixDatagram>(UnixDatagram(static_cast<Socket&&>(p.first)),
                                                    UnixDatagram(static_cast<Socket&&>(p.second))));
}

io::Result<Unit> UnixDatagram::connect(Path path) const { return connect_to(inner_, path); }

// Shares the receive path below; MSG_PEEK alone makes the message stay queued.
io::Result<::std::pair<usize, SocketAddr>> UnixDatagram::peek_from(Slice<u8> buf) const {
  return recv_from_flags(buf, MSG_PEEK);
}

io::Result<::std::pair<usize, SocketAddr>> UnixDatagram::recv_from_flags(Slice<u8> buf, int flags) const {
  sockaddr_un a{};
  socklen_t len = sizeof a;
  // cvt has turned -1 into an error, so the later cast of n to usize cannot wrap. With MSG_TRUNC
  // in the flags Linux returns the full message length, so n can then exceed buf.len().
  isize n = TARN_TRY(cvt(::recvfrom(inner_.as_raw_fd(), buf.ptr, buf.len(), flags,
                                    reinterpret_cast<sockaddr*>(&a), &len)));
  // A sender without a name can come back with length 0, which from_parts accepts as unnamed.
  SocketAddr from = TARN_TRY(SocketAddr::from_parts(a, len));
  return Ok(::std::pair<usize, SocketAddr>(static_cast<usize>(n), from));
}

io::Result<usize> UnixDatagram::send_to(Bytes data, Path path) const {
  // The path is converted anew on each call; for repeated sends to one peer, connect followed by
  // send does this once.
  RawUnixAddr a = TARN_TRY(sockaddr_un_from(path));
  return inner_.send_to(data, &a.addr, a.len);
}

io::Result<UnixDatagram> UnixDatagram::try_clone() const {
  Socket s = TARN_TRY(inner_.duplicate());
  return Ok(UnixDatagram(static_cast<Socket&&>(s)));
}

io::Result<SocketAddr> UnixDatagram::local_addr() const { return local(inner_); }
io::Result<SocketAddr> UnixDatagram::peer_addr() const { return peer(inner_); }

io::Result<Unit> UnixDatagram::set_read_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_RCVTIMEO);
}
io::Result<Unit> UnixDatagram::set_write_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_SNDTIMEO);
}
io::Result<Option<Duration>> UnixDatagram::read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
io::Result<Option<Duration>> UnixDatagram::write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }

// An unconnected socket prints without "peer", because getpeername fails for it.
core::fmt::Result UnixDatagram::fmt_debug(core::fmt::Formatter& f) const {
  core::fmt::DebugStruct d = f.debug_struct("UnixDatagram");
  i32 fd = inner_.as_raw_fd();
  d.field("fd", fd);
  debug_addr(d, "local", local_addr());
  debug_addr(d, "peer", peer_addr());
  return d.finish();
}

}  // namespace tarn::std::sys::unix_::ext::net
