// Internal (the platform layer): programs use the public modules, not this header.
// The platform command: program, arguments and environment kept as C strings
// and NULL-terminated pointer arrays, ready for execvp or posix_spawnp with
// no allocation after fork; and the wiring of the child's standard streams.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/sys/unix/fd.hpp"
#include "tarn/std/sys/unix/pipe.hpp"
#include "tarn/std/sys_common/process.hpp"

namespace tarn::std::sys::unix_::process::process_common {

namespace io = ::tarn::std::io;
using ffi::CStr;
using ffi::CString;
using ffi::OsStr;
using ffi::OsString;
using sys_common::process::CommandEnv;
using sys_common::process::CommandEnvs;

// C strings and the NULL-terminated array of pointers into them.
class CStringArray {
 public:
  TARN_EXPORT static CStringArray with_capacity(usize n);
  CStringArray(CStringArray&&) = default;
  CStringArray& operator=(CStringArray&&) = default;
  TARN_EXPORT void push(CString item);
  const char* const* as_ptr() const { return ptrs_.as_ptr(); }
  Slice<const CString> items() const { return items_.as_slice(); }
  usize len() const { return items_.len(); }

 private:
  CStringArray() = default;
  Vec<CString> items_;
  Vec<const char*> ptrs_;
};

// A C string of `s`; a NUL byte in it gives "<string-with-nul>" and sets
// `saw_nul`, so that spawning refuses later.
TARN_EXPORT CString os2c(OsStr s, bool& saw_nul);
// The entries "key=value", in key order; one with a NUL byte is left out
// and sets `saw_nul`.
TARN_EXPORT CStringArray construct_envp(sys_common::process::CapturedEnv env, bool& saw_nul);

// What a child's descriptor slot is wired to.
class ChildStdio {
 public:
  enum class Tag : u8 { Inherit, Explicit, Owned };
  static ChildStdio inherit() { return ChildStdio(Tag::Inherit, -1, FileDesc(-1)); }
  // Not owned: the caller keeps the descriptor open.
  static ChildStdio explicit_(i32 fd) { return ChildStdio(Tag::Explicit, fd, FileDesc(-1)); }
  // Closed in the parent once the child is started.
  static ChildStdio owned(FileDesc fd) {
    i32 raw = fd.raw();
    return ChildStdio(Tag::Owned, raw, static_cast<FileDesc&&>(fd));
  }
  ChildStdio(ChildStdio&&) = default;
  ChildStdio& operator=(ChildStdio&&) = default;
  Tag tag() const { return tag_; }
  Option<i32> fd() const {
    if (tag_ == Tag::Inherit) return None;
    return Some(raw_);
  }
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  ChildStdio(Tag t, i32 raw, FileDesc fd) : tag_(t), raw_(raw), owned_(static_cast<FileDesc&&>(fd)) {}
  Tag tag_;
  i32 raw_;
  FileDesc owned_;
};

// The parent's ends of the pipes made for a child.
struct StdioPipes {
  Option<AnonPipe> stdin;
  Option<AnonPipe> stdout;
  Option<AnonPipe> stderr;
};

struct ChildPipes {
  ChildStdio stdin;
  ChildStdio stdout;
  ChildStdio stderr;
};

struct StdioSetup {
  StdioPipes ours;
  ChildPipes theirs;
};

struct ChildStdioSetup {
  ChildStdio child;
  Option<AnonPipe> ours;
};

// A choice for one of the child's standard streams.
class Stdio {
 public:
  enum class Tag : u8 { Inherit, Null, MakePipe, Fd };
  static Stdio inherit() { return Stdio(Tag::Inherit, FileDesc(-1)); }
  static Stdio null() { return Stdio(Tag::Null, FileDesc(-1)); }
  static Stdio make_pipe() { return Stdio(Tag::MakePipe, FileDesc(-1)); }
  static Stdio fd(FileDesc fd) { return Stdio(Tag::Fd, static_cast<FileDesc&&>(fd)); }
  Stdio(Stdio&&) = default;
  Stdio& operator=(Stdio&&) = default;
  Tag tag() const { return tag_; }
  // Only for `Fd`.
  const FileDesc& file_desc() const { return fd_; }

  // The child's wiring and, for a pipe, the parent's end.
  TARN_EXPORT io::Result<ChildStdioSetup> to_child_stdio(bool readable) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Stdio(Tag t, FileDesc fd) : tag_(t), fd_(static_cast<FileDesc&&>(fd)) {}
  Tag tag_;
  FileDesc fd_;
};

// The arguments after argument 0, as platform strings.
class CommandArgs : public core::iter::Iterator<CommandArgs> {
 public:
  explicit CommandArgs(Slice<const CString> args) : args_(args) {}
  Option<OsStr> next() {
    if (args_.is_empty()) return None;
    OsStr s = OsStr::from_bytes(args_.ptr[0].as_bytes());
    args_ = args_.from(1);
    return Some(s);
  }
  Option<OsStr> next_back() {
    if (args_.is_empty()) return None;
    OsStr s = OsStr::from_bytes(args_.ptr[args_.len() - 1].as_bytes());
    args_ = args_.sub(0, args_.len() - 1);
    return Some(s);
  }
  usize len() const { return args_.len(); }
  bool is_empty() const { return args_.is_empty(); }
  // The remaining arguments as a list.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;


 private:
  Slice<const CString> args_;
};

using PreExec = BoxFnMut<io::Result<Unit>()>;

class Command {
 public:
  TARN_EXPORT explicit Command(OsStr program);
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  TARN_EXPORT void set_arg_0(OsStr arg);
  TARN_EXPORT void arg(OsStr arg);
  TARN_EXPORT void cwd(OsStr dir);
  void uid(u32 id) { uid_ = Some(id); }
  void gid(u32 id) { gid_ = Some(id); }
  void pre_exec(PreExec f) { closures_.push(static_cast<PreExec&&>(f)); }
  void stdin(Stdio s) { stdin_ = Some(static_cast<Stdio&&>(s)); }
  void stdout(Stdio s) { stdout_ = Some(static_cast<Stdio&&>(s)); }
  void stderr(Stdio s) { stderr_ = Some(static_cast<Stdio&&>(s)); }
  CommandEnv& env_mut() { return env_; }

  OsStr get_program() const { return OsStr::from_bytes(program_.as_bytes()); }
  CommandArgs get_args() const { return CommandArgs(args_.as_slice().from(1)); }
  CommandEnvs get_envs() const { return env_.iter(); }
  Option<path::Path> get_current_dir() const {
    if (cwd_.is_none()) return None;
    return Some(path::Path::from_bytes(cwd_->as_bytes()));
  }

  const char* const* get_argv() const { return argv_.as_ptr(); }
  const CString& get_program_cstr() const { return program_; }
  const Option<CString>& get_cwd() const { return cwd_; }
  Option<u32> get_uid() const { return uid_; }
  Option<u32> get_gid() const { return gid_; }
  Slice<PreExec> get_closures() { return closures_.as_mut_slice(); }
  bool has_closures() const { return !closures_.is_empty(); }
  bool saw_nul() const { return saw_nul_; }
  bool env_saw_path() const { return env_.have_changed_path(); }
  TARN_EXPORT bool program_is_path() const;
  // The environment block when the environment was changed.
  TARN_EXPORT Option<CStringArray> capture_env();
  TARN_EXPORT io::Result<StdioSetup> setup_io(Stdio default_, bool needs_stdin) const;

  // The program in brackets when argument 0 differs, then every argument.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  CString program_;
  Vec<CString> args_;
  Vec<const char*> argv_;
  CommandEnv env_;
  Option<CString> cwd_;
  Option<u32> uid_;
  Option<u32> gid_;
  bool saw_nul_;
  Vec<PreExec> closures_;
  Option<Stdio> stdin_;
  Option<Stdio> stdout_;
  Option<Stdio> stderr_;
};

}  // namespace tarn::std::sys::unix_::process::process_common
