// Internal (the platform layer): programs use the public modules, not this header.
// What the process knows about itself: errno and error texts, the
// environment (every access under `ENV_LOCK`), the current directory, the
// executable, the home and temporary directories, path lists and the C
// library's version.
#pragma once

#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/sys_common/mutex.hpp"

namespace tarn::std::sys::unix_::os {

// `errno` is a C macro, hence the trailing underscore.
TARN_EXPORT i32 errno_();
// Panics "strerror_r failure" if the C library refuses, and through the
// UTF-8 check if its message is not UTF-8.
TARN_EXPORT String error_string(i32 code);

// Held by the library's every read and write of `environ`, and by the
// spawning code around fork, posix_spawnp and exec. Not reentrant: nothing
// that holds it takes it again.
extern sys_common::StaticMutex ENV_LOCK;
[[nodiscard]] TARN_EXPORT sys_common::StaticMutexGuard env_lock();
// The C library's `environ`: NULL-terminated "key=value" strings.
TARN_EXPORT char** environ();

template <class T>
struct Pair {
  T key;
  T value;
};

// A snapshot of the environment, so iterating it holds no lock.
class Env : public core::iter::Iterator<Env> {
 public:
  explicit Env(Vec<Pair<ffi::OsString>> v) : items_(static_cast<Vec<Pair<ffi::OsString>>&&>(v)) {}
  Option<Pair<ffi::OsString>> next() {
    if (front_ == items_.len()) return None;
    return Some(static_cast<Pair<ffi::OsString>&&>(items_[front_++]));
  }
  usize len() const { return items_.len() - front_; }

 private:
  Vec<Pair<ffi::OsString>> items_;
  usize front_ = 0;
};

// The (key, value) of one "key=value" entry; a leading '=' belongs to the
// key, and an entry without a later '=' has none.
struct EnvEntry {
  Bytes key, value;
};
TARN_EXPORT Option<EnvEntry> parse_env_entry(Bytes entry);
TARN_EXPORT Env env();
TARN_EXPORT io::Result<Option<ffi::OsString>> getenv(ffi::OsStr key);
TARN_EXPORT io::Result<Unit> setenv(ffi::OsStr key, ffi::OsStr value);
TARN_EXPORT io::Result<Unit> unsetenv(ffi::OsStr key);

TARN_EXPORT io::Result<path::PathBuf> getcwd();
TARN_EXPORT io::Result<Unit> chdir(path::Path p);
TARN_EXPORT io::Result<path::PathBuf> current_exe();
TARN_EXPORT Option<path::PathBuf> home_dir();
TARN_EXPORT path::PathBuf temp_dir();

inline constexpr u8 PATH_SEPARATOR = ':';

// The pieces of a ':'-separated list, empty ones included. It keeps its own
// copy of the list, so the text it was made from may be a temporary.
class SplitPaths : public core::iter::Iterator<SplitPaths> {
 public:
  explicit SplitPaths(Bytes b) : text_(Vec<u8>::from_slice(b)) {}
  TARN_EXPORT Option<path::PathBuf> next();

 private:
  Vec<u8> text_;
  usize pos_ = 0;
  bool finished_ = false;
};

struct JoinPathsError {
  Str description() const { return "failed to join paths"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return f.write_str("path segment contains separator `:`");
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("JoinPathsError"); }
};
// Appends one piece of a list being joined; fails on a piece holding ':'.
TARN_EXPORT Result<Unit, JoinPathsError> join_paths_push(ffi::OsString& out, ffi::OsStr piece, bool first);

struct GlibcVersion {
  usize major, minor;
  friend bool operator==(GlibcVersion, GlibcVersion) = default;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("").field(major).field(minor).finish();
  }
};
TARN_EXPORT Option<GlibcVersion> glibc_version();
// "2.31.9000" gives (2, 31); both of the first two pieces must be numbers.
TARN_EXPORT Option<GlibcVersion> parse_glibc_version(Bytes version);
TARN_EXPORT usize page_size();
TARN_EXPORT u32 getpid();
TARN_EXPORT u32 getppid();

}  // namespace tarn::std::sys::unix_::os
