/*
 * Prepares what a child process is started with: the argument and environment arrays and the
 * descriptors for its standard streams. The pointer arrays borrow from CStrings kept beside them,
 * so strings and pointers must change together and end in a null. A string with a NUL inside does
 * not stop the building; it sets a flag that has to be checked before spawning. setup_io turns
 * each stream's choice into a child side and, for pipes, a parent side.
 */
#include "tarn/std/sys/unix/process/process_common.hpp"

#include <cstring>

#include "tarn/alloc/fmt.hpp"
#include "tarn/std/sys/unix/fs.hpp"

namespace tarn::std::sys::unix_::process::process_common {

// Room for one pointer more than there are strings. The null goes in at once, so even an empty
// array is properly ended.
CStringArray CStringArray::with_capacity(usize n) {
  CStringArray a;
  a.items_.reserve(n);
  a.ptrs_.reserve(n + 1);
  a.ptrs_.push(nullptr);
  return a;
}

// Overwrites the closing null and adds a new one: [null] becomes [p0, null]. The pointer is taken
// before the move, which relies on a moved CString keeping its buffer.
void CStringArray::push(CString item) {
  ptrs_[ptrs_.len() - 1] = item.as_ptr();
  ptrs_.push(nullptr);
  items_.push(static_cast<CString&&>(item));
}

// `saw_nul` is only ever set here, never cleared, so one flag can serve many calls. The
// placeholder keeps argument positions intact.
CString os2c(OsStr s, bool& saw_nul) {
  auto r = CString::new_(s.as_bytes());
  if (r.is_ok()) return static_cast<decltype(r)&&>(r).value();
  saw_nul = true;
  return CString::new_("<string-with-nul>").unwrap();
}

// Builds "key=value" strings. For FOO and bar the key's 3 bytes grow by 3 + 2, which makes 8 with
// the NUL.
CStringArray construct_envp(sys_common::process::CapturedEnv env, bool& saw_nul) {
  CStringArray result = CStringArray::with_capacity(env.len());
  for (auto [key, value] : env) {
    Vec<u8> k = Vec<u8>::from_slice(key.as_bytes());
    // The '=', the value and the NUL that CString adds: one allocation.
    k.reserve_exact(value.len() + 2);
    k.push('=');
    k.extend_from_slice(value.as_bytes());
    auto c = CString::new_(static_cast<Vec<u8>&&>(k));
    // An entry with a NUL inside is left out of the array and only flagged.
    if (c.is_ok())
      result.push(static_cast<decltype(c)&&>(c).value());
    else
      saw_nul = true;
  }
  return result;
}

core::fmt::Result ChildStdio::fmt_debug(core::fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Inherit: return f.write_str("Inherit");
    case Tag::Explicit: return f.debug_tuple("Explicit").field(raw_).finish();
    case Tag::Owned: return f.debug_tuple("Owned").field(owned_).finish();
  }
  return core::fmt::OK;
}

namespace {

io::Result<FileDesc> open_dev_null(bool readable) {
  fs::OpenOptions opts;
  // The direction is the child's: its stdin is opened for reading, its output streams for writing.
  opts.read = readable;
  opts.write = !readable;
  opts.mode = 0666;
  fs::File f = TARN_TRY(fs::File::open_c(CStr::from_ptr("/dev/null"), opts));
  return Ok(f.into_fd());
}

}  // namespace

// `readable` is true for the child's stdin. The result pairs what the child gets with the end that
// the parent keeps, which only MakePipe provides.
io::Result<ChildStdioSetup> Stdio::to_child_stdio(bool readable) const {
  switch (tag_) {
    case Tag::Inherit: return Ok(ChildStdioSetup{ChildStdio::inherit(), None});
    case Tag::Null: {
      FileDesc fd = TARN_TRY(open_dev_null(readable));
      return Ok(ChildStdioSetup{ChildStdio::owned(static_cast<FileDesc&&>(fd)), None});
    }
    case Tag::MakePipe: {
      // The child takes the end that matches its direction and the parent the opposite one: for
      // stdin the child reads and the parent writes.
      pipe::Pipes p = TARN_TRY(anon_pipe());
      if (readable)
        return Ok(ChildStdioSetup{ChildStdio::owned(p.read.into_fd()), Some(static_cast<AnonPipe&&>(p.write))});
      return Ok(ChildStdioSetup{ChildStdio::owned(p.write.into_fd()), Some(static_cast<AnonPipe&&>(p.read))});
    }
    case Tag::Fd:
      // Wiring the child's 0 to 2 would clobber a source in that range before
      // it is used; a copy elsewhere is safe.
      if (fd_.raw() >= 0 && fd_.raw() <= 2) {
        FileDesc dup = TARN_TRY(fd_.duplicate());
        return Ok(ChildStdioSetup{ChildStdio::owned(static_cast<FileDesc&&>(dup)), None});
      }
      // Only the number is passed on, so the descriptor must stay open elsewhere until the child
      // has been wired up.
      return Ok(ChildStdioSetup{ChildStdio::explicit_(fd_.raw()), None});
  }
  return Ok(ChildStdioSetup{ChildStdio::inherit(), None});
}

core::fmt::Result Stdio::fmt_debug(core::fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Inherit: return f.write_str("Inherit");
    case Tag::Null: return f.write_str("Null");
    case Tag::MakePipe: return f.write_str("MakePipe");
    case Tag::Fd: return f.debug_tuple("Fd").field(fd_).finish();
  }
  return core::fmt::OK;
}

core::fmt::Result CommandArgs::fmt_debug(core::fmt::Formatter& f) const {
  auto l = f.debug_list();
  for (const CString& a : args_) {
    OsStr s = OsStr::from_bytes(a.as_bytes());
    l.entry(s);
  }
  return l.finish();
}

// Sets up the rule that the other methods keep: `argv_` has one slot more than `args_`, entry i
// points into `args_[i]`, and the last is null. Argument 0 is a clone, so it can be changed
// without changing which program runs.
Command::Command(OsStr program) : program_(CString()), saw_nul_(false) {
  program_ = os2c(program, saw_nul_);
  args_.reserve(1);
  args_.push(program_.clone());
  argv_.reserve(2);
  argv_.push(args_[0].as_ptr());
  argv_.push(nullptr);
}

// The assignment frees the old string, so `argv_[0]` is switched to the new one first.
void Command::set_arg_0(OsStr arg) {
  CString c = os2c(arg, saw_nul_);
  argv_[0] = c.as_ptr();
  args_[0] = static_cast<CString&&>(c);
}

// The old null sits at index `args_.len()`, so it must be overwritten before `args_` grows. After
// the constructor that is index 1, and [p0, null] becomes [p0, p1, null].
void Command::arg(OsStr arg) {
  CString c = os2c(arg, saw_nul_);
  argv_[args_.len()] = c.as_ptr();
  argv_.push(nullptr);
  args_.push(static_cast<CString&&>(c));
}

void Command::cwd(OsStr dir) { cwd_ = Some(os2c(dir, saw_nul_)); }

// A slash anywhere makes the name a path; exec searches PATH only for names without one.
bool Command::program_is_path() const {
  Bytes b = program_.as_bytes();
  return b.len() != 0 && ::memchr(b.ptr, '/', b.len()) != nullptr;
}

// None means that no changes were made to the environment, so there is no array to pass. Building
// one may set `saw_nul_`, so the flag is final only after this call.
Option<CStringArray> Command::capture_env() {
  auto env = env_.capture_if_changed();
  if (env.is_none()) return None;
  return Some(construct_envp(static_cast<decltype(env)&&>(env).unwrap(), saw_nul_));
}

// A stream set on the command wins over `default_`. An unset stdin falls back to the null device
// unless `needs_stdin` is true; the two outputs have no such exception.
io::Result<StdioSetup> Command::setup_io(Stdio default_, bool needs_stdin) const {
  Stdio null = Stdio::null();
  // The references avoid copying a Stdio, which may own a descriptor; `null` and `default_` live
  // until the function returns.
  const Stdio& in = stdin_.is_some() ? *stdin_ : needs_stdin ? default_ : null;
  const Stdio& out = stdout_.is_some() ? *stdout_ : default_;
  const Stdio& err = stderr_.is_some() ? *stderr_ : default_;
  // An error drops what was made so far, which closes it.
  ChildStdioSetup i = TARN_TRY(in.to_child_stdio(true));
  ChildStdioSetup o = TARN_TRY(out.to_child_stdio(false));
  ChildStdioSetup e = TARN_TRY(err.to_child_stdio(false));
  return Ok(StdioSetup{
      StdioPipes{static_cast<Option<AnonPipe>&&>(i.ours), static_cast<Option<AnonPipe>&&>(o.ours),
                 static_cast<Option<AnonPipe>&&>(e.ours)},
      ChildPipes{static_cast<ChildStdio&&>(i.child), static_cast<ChildStdio&&>(o.child),
                 static_cast<ChildStdio&&>(e.child)}});
}

// Shows the program in brackets only when argument 0 differs from it, as [program] arg0 arg1;
// otherwise the arguments alone are enough.
core::fmt::Result Command::fmt_debug(core::fmt::Formatter& f) const {
  if (!(program_ == args_[0])) {
    if (f.write_str("[").is_err() || program_.fmt_debug(f).is_err() || f.write_str("] ").is_err())
      return core::fmt::ERR;
  }
  if (args_[0].fmt_debug(f).is_err()) return core::fmt::ERR;
  for (usize i = 1; i < args_.len(); ++i) {
    if (f.write_str(" ").is_err() || args_[i].fmt_debug(f).is_err()) return core::fmt::ERR;
  }
  return core::fmt::OK;
}

}  // namespace tarn::std::sys::unix_::process::process_common
