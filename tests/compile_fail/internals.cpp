// What the library keeps for itself is out of reach; its public types name
// no internal layer: no constructor from a platform value, no accessor
// handing one out, except through sys_common::Inner.
#include "tarn/std.hpp"
#include "tarn/std/os/unix.hpp"

namespace sys = tarn::std::sys::unix_;
namespace fs = tarn::std::fs;

void f(tarn::process::Command& cmd, tarn::process::Child& child, tarn::process::ExitStatus st,
       tarn::env::JoinPathsError& jp, fs::File& file, fs::Metadata& meta, fs::Permissions perm, fs::DirEntry& entry,
       fs::OpenOptions& opts, tarn::std::net::TcpStream& tcp, tarn::std::os::unix::UnixStream& unix_stream,
       tarn::std::thread::Thread& thread) {
#if CASE == 1  // error: private
  (void)cmd.inner;
#elif CASE == 2  // error: private
  (void)child.handle;
#elif CASE == 3  // error: private
  (void)child.stdin->inner;
#elif CASE == 4  // error: private
  (void)st.inner;
#elif CASE == 5  // error: private
  (void)jp.inner;
#elif CASE == 6  // error: private
  (void)child.stdout->inner;
#elif CASE == 7  // error: private
  (void)cmd.as_inner();
#elif CASE == 8  // error: private
  (void)cmd.as_inner_mut();
#elif CASE == 9  // error: private
  (void)file.as_inner();
#elif CASE == 10  // error: private
  (void)file.into_inner();
#elif CASE == 11  // error: private
  fs::File other(sys::fs::File(sys::FileDesc(-1)));
#elif CASE == 12  // error: private
  (void)fs::Permissions(sys::fs::FilePermissions(0644));
#elif CASE == 13  // error: private
  (void)fs::FileType(sys::fs::FileType(0));
#elif CASE == 14  // error: private
  (void)meta.as_inner();
#elif CASE == 15  // error: private
  (void)entry.as_inner();
#elif CASE == 16  // error: private
  (void)opts.as_inner();
#elif CASE == 17  // error: private
  (void)perm.as_inner();
#elif CASE == 18  // error: private
  (void)tcp.as_inner();
#elif CASE == 19  // error: private
  (void)unix_stream.as_inner();
#elif CASE == 20  // error: private
  (void)child.as_inner();
#elif CASE == 21  // error: private
  (void)st.as_inner();
#elif CASE == 22  // error: private
  (void)tarn::process::ExitStatus(sys::process::ExitStatus(0));
#elif CASE == 23  // error: private
  (void)tarn::env::ArgsOs(sys::args::args());
#elif CASE == 24  // error: private
  (void)thread.as_inner();
#elif CASE == 25  // error: no member
  (void)thread.parker();
#elif CASE == 26  // error: private|protected
  (void)tarn::process::ChildStdout(sys::AnonPipe(sys::FileDesc(-1)));
#else
  // The control: the public parts, and the one route the library's own code
  // takes to the internals.
  using tarn::std::sys_common::Inner;
  tarn::env::SizeHint h = tarn::env::args().size_hint();
  (void)h.lower;
  (void)Inner::as_inner(cmd);
  (void)Inner::as_inner(file);
  (void)Inner::as_inner(perm);
  (void)Inner::as_inner(thread);
  (void)Inner::from_inner<fs::Permissions>(sys::fs::FilePermissions(0644));
  (void)child.id();
  (void)child.stdin;
  (void)st.success();
  (void)jp;
  (void)meta.len();
  (void)entry.ino();
  (void)opts;
  (void)tcp.as_raw_fd();
  (void)unix_stream.as_raw_fd();
  (void)tarn::process::ExitStatus::from_raw(0);
  (void)tarn::std::time::SystemTime::from_timespec({1, 2}).as_timespec().tv_nsec;
#endif
}
