// What only Unix has, under one short name: Unix-domain sockets and the C
// library's version. File modes (`Permissions::mode`, `from_mode`,
// `Metadata::uid`, ...) and the process parts (`Command::uid`, `gid`,
// `pre_exec`, `exec`, `Child::signal`, ...) are members of their types.
//
// `unix` is a predefined macro in the GNU dialects (-std=gnu++20, the
// compilers' default), where the namespace is reached as `unix_`.
#pragma once

#include "tarn/std/sys/unix/ext/net.hpp"
#include "tarn/std/sys/unix/ext/ucred.hpp"
#include "tarn/std/sys/unix/os.hpp"

namespace tarn::std::os::unix_ {

namespace net {
using ::tarn::std::sys::unix_::ext::net::Incoming;
using ::tarn::std::sys::unix_::ext::net::SocketAddr;
using ::tarn::std::sys::unix_::ext::net::UnixDatagram;
using ::tarn::std::sys::unix_::ext::net::UnixListener;
using ::tarn::std::sys::unix_::ext::net::UnixStream;
using ::tarn::std::sys::unix_::ext::ucred::UCred;
}  // namespace net
using namespace net;

/// A C library version: the fields `major` and `minor` (2 and 31 for
/// "2.31"); `{:?}` shows "(2, 31)".
using GlibcVersion = ::tarn::std::sys::unix_::os::GlibcVersion;
/// The running C library's (major, minor) version, from
/// `gnu_get_libc_version`; none where it cannot be read.
/// @snippet unix.cpp glibc_version
inline Option<GlibcVersion> glibc_version() { return ::tarn::std::sys::unix_::os::glibc_version(); }

}  // namespace tarn::std::os::unix_

#ifndef unix
namespace tarn::std::os {
namespace unix = unix_;
}  // namespace tarn::std::os
#endif
