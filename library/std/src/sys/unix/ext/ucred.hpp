// `UCred`: the credentials of the process at the other end of a Unix stream,
// as the kernel recorded them when the connection was made.
#pragma once

#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/io/error.hpp"

namespace tarn::std::sys::unix_::ext::net {
class UnixStream;
}

namespace tarn::std::sys::unix_::ext::ucred {

/// The credentials of the process at the other end of a Unix stream, as
/// the kernel recorded them when the connection was made
/// (`UnixStream::peer_cred`). `{:?}` shows "UCred { uid: .., gid: .., pid:
/// Some(..) }". Written `tarn::os::unix::UCred`.
struct UCred {
  /// The effective user id.
  u32 uid;
  /// The effective group id.
  u32 gid;
  /// The process id; always present on this platform.
  Option<i32> pid;

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("UCred").field("uid", uid).field("gid", gid).field("pid", pid).finish();
  }
  /// All three fields equal.
  friend bool operator==(const UCred& a, const UCred& b) {
    return a.uid == b.uid && a.gid == b.gid && a.pid == b.pid;
  }
};

namespace impl_linux {
/// @private
// SO_PEERCRED.
TARN_EXPORT io::Result<UCred> peer_cred(const net::UnixStream& socket);
}  // namespace impl_linux

}  // namespace tarn::std::sys::unix_::ext::ucred
