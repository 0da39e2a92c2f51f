#include "tarn/std/process.hpp"

#include <unistd.h>

#include "tarn/alloc/fmt.hpp"
#include "tarn/std/fs.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/std/sys/unix/mod.hpp"
#include "tarn/std/sys/unix/os.hpp"
#include "tarn/std/sys/unix/pipe.hpp"
#include "tarn/std/sys_common/mod.hpp"

namespace tarn::std::process {

namespace sp = sys::unix_::process;

Stdio::Stdio(fs::File&& f) : inner(sp::Stdio::fd(sys_common::Inner::into_inner(static_cast<fs::File&&>(f)).into_fd())) {}
Stdio::Stdio(ChildStdin&& s) : inner(sp::Stdio::fd(s.inner.into_fd())) {}
Stdio::Stdio(ChildStdout&& s) : inner(sp::Stdio::fd(s.inner.into_fd())) {}
Stdio::Stdio(ChildStderr&& s) : inner(sp::Stdio::fd(s.inner.into_fd())) {}

namespace {

template <class H>
Option<H> handle(Option<sys::unix_::AnonPipe>& p) {
  if (p.is_none()) return None;
  return Some(sys_common::Inner::from_inner<H>(p.take().unwrap()));
}

// Borrows the vector, so a view must not outlive the `Output` it shows. One invalid UTF-8 byte
// switches the whole stream to the byte form.
struct BytesView {
  const Vec<u8>& v;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    auto s = core::str::from_utf8(v.as_slice());
    if (s.is_ok()) return core::fmt::Debug<Str>::fmt(s.value(), f);
    return core::fmt::Debug<Bytes>::fmt(v.as_slice(), f);
  }
};

}  // namespace

// `process::` is needed because the member `handle` hides the function of that name here.
Child::Child(sp::Process p, sp::StdioPipes pipes)
    : handle(static_cast<sp::Process&&>(p)),
      stdin(process::handle<ChildStdin>(pipes.stdin)),
      stdout(process::handle<ChildStdout>(pipes.stdout)),
      stderr(process::handle<ChildStderr>(pipes.stderr)) {}

io::Result<ExitStatus> Child::wait() {
  (void)stdin.take();
  sp::ExitStatus s = TARN_TRY(handle.wait());
  return Ok(sys_common::Inner::from_inner<ExitStatus>(s));
}

io::Result<Option<ExitStatus>> Child::try_wait() {
  Option<sp::ExitStatus> s = TARN_TRY(handle.try_wait());
  if (s.is_none()) return Ok(Option<ExitStatus>(None));
  return Ok(Some(sys_common::Inner::from_inner<ExitStatus>(*s)));
}

io::Result<Output> Child::wait_with_output() {
  (void)stdin.take();
  Vec<u8> out, err;
  Option<ChildStdout> o = stdout.take();
  Option<ChildStderr> e = stderr.take();
  if (o.is_some() && e.is_some()) {
    // Draining one pipe to its end first could deadlock: the child may block on the other, full
    // pipe and never close the first.
    sys::unix_::pipe::read2(static_cast<sys::unix_::AnonPipe&&>(o->inner), out,
                            static_cast<sys::unix_::AnonPipe&&>(e->inner), err)
        .unwrap();
  } else if (o.is_some()) {
    o->read_to_end(out).unwrap();
  } else if (e.is_some()) {
    e->read_to_end(err).unwrap();
  }
  // Reaping comes after reading, since a child blocked on a full pipe cannot exit.
  ExitStatus status = TARN_TRY(wait());
  return Ok(Output{status, static_cast<Vec<u8>&&>(out), static_cast<Vec<u8>&&>(err)});
}

core::fmt::Result Child::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("Child")
      .field("stdin", stdin)
      .field("stdout", stdout)
      .field("stderr", stderr)
      .finish();
}

core::fmt::Result Output::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("Output")
      .field("status", status)
      .field("stdout", BytesView{stdout})
      .field("stderr", BytesView{stderr})
      .finish();
}

io::Result<Child> Command::spawn() {
  sp::process_inner::Spawned s = TARN_TRY(sp::process_inner::spawn(inner, sp::Stdio::inherit(), true));
  return Ok(sys_common::Inner::from_inner<Child>(static_cast<sp::Process&&>(s.process), static_cast<sp::StdioPipes&&>(s.pipes)));
}

io::Result<Output> Command::output() {
  sp::process_inner::Spawned s = TARN_TRY(sp::process_inner::spawn(inner, sp::Stdio::make_pipe(), false));
  Child c = sys_common::Inner::from_inner<Child>(static_cast<sp::Process&&>(s.process), static_cast<sp::StdioPipes&&>(s.pipes));
  return c.wait_with_output();
}

io::Result<ExitStatus> Command::status() {
  Child c = TARN_TRY(spawn());
  return c.wait();
}

io::Error Command::exec() { return sp::process_inner::exec(inner, sp::Stdio::inherit()); }

void exit(i32 code) {
  sys_common::cleanup();
  sys::unix_::os::exit(code);
}

void abort() { sys::unix_::abort_internal(); }

u32 id() { return sys::unix_::os::getpid(); }

u32 parent_id() { return sys::unix_::os::getppid(); }

}  // namespace tarn::std::process
