// Files and directories: opening files with an option set, metadata and
// permissions, directory listing, creating and removing directories (also
// whole trees), copying, renaming, links and canonical paths. Every path
// becomes a C string first, so an interior NUL is an InvalidInput error
// before any system call; every descriptor opened here is close-on-exec.
#pragma once

#include "tarn/core/iter.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/io/mod.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/sys/unix/fs.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::fs {

using path::Path;
using path::PathBuf;
namespace sys_fs = ::tarn::std::sys::unix_::fs;

class TARN_EXPORT Permissions {
 public:
  explicit Permissions(sys_fs::FilePermissions p) : inner_(p) {}
  static Permissions from_mode(u32 mode) { return Permissions(sys_fs::FilePermissions(mode)); }
  // No write bit (0o222) set.
  bool readonly() const { return inner_.readonly(); }
  // Clears or sets all three write bits.
  void set_readonly(bool ro) { inner_.set_readonly(ro); }
  u32 mode() const { return inner_.mode(); }
  void set_mode(u32 mode) { inner_ = sys_fs::FilePermissions(mode); }
  sys_fs::FilePermissions as_inner() const { return inner_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("Permissions").field(inner_).finish();
  }
  friend bool operator==(Permissions, Permissions) = default;

 private:
  sys_fs::FilePermissions inner_;
};

class TARN_EXPORT FileType {
 public:
  explicit FileType(sys_fs::FileType t) : inner_(t) {}
  bool is_dir() const { return inner_.is_dir(); }
  bool is_file() const { return inner_.is_file(); }
  bool is_symlink() const { return inner_.is_symlink(); }
  bool is_block_device() const { return inner_.is(S_IFBLK); }
  bool is_char_device() const { return inner_.is(S_IFCHR); }
  bool is_fifo() const { return inner_.is(S_IFIFO); }
  bool is_socket() const { return inner_.is(S_IFSOCK); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("FileType").field(inner_).finish();
  }
  friend bool operator==(FileType, FileType) = default;

 private:
  sys_fs::FileType inner_;
};

class TARN_EXPORT Metadata {
 public:
  explicit Metadata(sys_fs::FileAttr a)
      : st_atim{a.as_inner().st_atim.tv_sec, a.as_inner().st_atim.tv_nsec},
        st_mtim{a.as_inner().st_mtim.tv_sec, a.as_inner().st_mtim.tv_nsec},
        st_ctim{a.as_inner().st_ctim.tv_sec, a.as_inner().st_ctim.tv_nsec},
        inner_(a) {}
  FileType file_type() const { return FileType(inner_.file_type()); }
  bool is_dir() const { return inner_.file_type().is_dir(); }
  bool is_file() const { return inner_.file_type().is_file(); }
  u64 len() const { return inner_.size(); }
  Permissions permissions() const { return Permissions(inner_.perm()); }
  io::Result<time::SystemTime> modified() const { return inner_.modified(); }
  io::Result<time::SystemTime> accessed() const { return inner_.accessed(); }
  // The birth time; an Other error where the file system or the kernel
  // does not give one.
  io::Result<time::SystemTime> created() const { return inner_.created(); }

  // The stat fields.
  u64 dev() const { return st().st_dev; }
  u64 ino() const { return st().st_ino; }
  u32 mode() const { return st().st_mode; }
  u64 nlink() const { return st().st_nlink; }
  u32 uid() const { return st().st_uid; }
  u32 gid() const { return st().st_gid; }
  u64 rdev() const { return st().st_rdev; }
  u64 size() const { return static_cast<u64>(st().st_size); }
  i64 atime() const { return st().st_atim.tv_sec; }
  i64 atime_nsec() const { return st().st_atim.tv_nsec; }
  i64 mtime() const { return st().st_mtim.tv_sec; }
  i64 mtime_nsec() const { return st().st_mtim.tv_nsec; }
  i64 ctime() const { return st().st_ctim.tv_sec; }
  i64 ctime_nsec() const { return st().st_ctim.tv_nsec; }
  u64 blksize() const { return static_cast<u64>(st().st_blksize); }
  u64 blocks() const { return static_cast<u64>(st().st_blocks); }
  u64 st_dev() const { return dev(); }
  u64 st_ino() const { return ino(); }
  u32 st_mode() const { return mode(); }
  u64 st_nlink() const { return nlink(); }
  u32 st_uid() const { return uid(); }
  u32 st_gid() const { return gid(); }
  u64 st_rdev() const { return rdev(); }
  u64 st_size() const { return size(); }
  // The C library defines st_atime as `st_atim.tv_sec` (and so on), so
  // `m.st_atime()` reaches these members; the underscored names say the
  // same without the macro.
  struct StatTime {
    i64 sec, nsec;
    i64 tv_sec() const { return sec; }
    i64 tv_nsec() const { return nsec; }
  };
  StatTime st_atim, st_mtim, st_ctim;
  i64 st_atime_() const { return atime(); }
  i64 st_atime_nsec() const { return atime_nsec(); }
  i64 st_mtime_() const { return mtime(); }
  i64 st_mtime_nsec() const { return mtime_nsec(); }
  i64 st_ctime_() const { return ctime(); }
  i64 st_ctime_nsec() const { return ctime_nsec(); }
  u64 st_blksize() const { return blksize(); }
  u64 st_blocks() const { return blocks(); }
  const struct stat64& as_raw_stat() const { return st(); }
  const sys_fs::FileAttr& as_inner() const { return inner_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  const struct stat64& st() const { return inner_.as_inner(); }
  sys_fs::FileAttr inner_;
};

class File;

// How to open a file. Each setter stores one option and returns the set.
class TARN_EXPORT OpenOptions {
 public:
  OpenOptions() = default;
  static OpenOptions new_() { return OpenOptions(); }
  OpenOptions& read(bool on) { return set(inner_.read, on); }
  OpenOptions& write(bool on) { return set(inner_.write, on); }
  OpenOptions& append(bool on) { return set(inner_.append, on); }
  OpenOptions& truncate(bool on) { return set(inner_.truncate, on); }
  OpenOptions& create(bool on) { return set(inner_.create, on); }
  OpenOptions& create_new(bool on) { return set(inner_.create_new, on); }
  // The permission bits of a new file (before the umask); 0o666 unless set.
  OpenOptions& mode(u32 m) {
    inner_.mode = m;
    return *this;
  }
  // More open flags; their access-mode bits are ignored.
  OpenOptions& custom_flags(i32 flags) {
    inner_.custom_flags = flags;
    return *this;
  }
  io::Result<File> open(Path p) const;
  const sys_fs::OpenOptions& as_inner() const { return inner_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("OpenOptions").field(inner_).finish();
  }

 private:
  OpenOptions& set(bool& field, bool on) {
    field = on;
    return *this;
  }
  sys_fs::OpenOptions inner_;
};

// An open file; dropping it closes the descriptor. Reads, writes and seeks
// also work through a const reference (the kernel's offset is shared).
class TARN_EXPORT File : public io::Read<File>, public io::Write<File> {
 public:
  explicit File(sys_fs::File f) : inner_(static_cast<sys_fs::File&&>(f)) {}
  // For reading.
  static io::Result<File> open(Path p) { return OpenOptions().read(true).open(p); }
  // For writing: created if missing, truncated if not.
  static io::Result<File> create(Path p) { return OpenOptions().write(true).create(true).truncate(true).open(p); }
  static OpenOptions with_options() { return OpenOptions(); }
  // Takes ownership of the descriptor.
  static File from_raw_fd(i32 fd) { return File(sys_fs::File(sys::unix_::FileDesc(fd))); }

  io::Result<Metadata> metadata() const {
    auto a = TARN_TRY(inner_.file_attr());
    return Ok(Metadata(a));
  }
  io::Result<Unit> sync_all() const { return inner_.fsync(); }
  io::Result<Unit> sync_data() const { return inner_.datasync(); }
  // A size above the largest signed 64-bit value is refused before any call.
  io::Result<Unit> set_len(u64 size) const { return inner_.truncate(size); }
  io::Result<Unit> set_permissions(Permissions p) const { return inner_.set_permissions(p.as_inner()); }
  // A second descriptor for the same open file, close-on-exec too.
  io::Result<File> try_clone() const {
    auto f = TARN_TRY(inner_.duplicate());
    return Ok(File(static_cast<sys_fs::File&&>(f)));
  }

  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
  io::Result<usize> read_to_end(Vec<u8>& buf) const { return inner_.read_to_end(buf); }
  io::Initializer initializer() const { return io::Initializer::nop(); }
  io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return inner_.write_vectored(bufs); }
  bool is_write_vectored() const { return true; }
  io::Result<Unit> flush() const { return Ok(); }
  io::Result<u64> seek(io::SeekFrom pos) const { return inner_.seek(pos); }
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const { return inner_.read_at(buf, offset); }
  io::Result<usize> write_at(Bytes data, u64 offset) const { return inner_.write_at(data, offset); }

  i32 as_raw_fd() const { return inner_.fd().raw(); }
  i32 into_raw_fd() { return inner_.into_fd().into_raw(); }
  const sys_fs::File& as_inner() const { return inner_; }
  sys_fs::File into_inner() { return static_cast<sys_fs::File&&>(inner_); }
  // File { fd, path (from /proc/self/fd), read, write }, with what can be
  // found out.
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  sys_fs::File inner_;
};

inline io::Result<File> OpenOptions::open(Path p) const {
  auto f = TARN_TRY(sys_fs::File::open(p, inner_));
  return Ok(File(static_cast<sys_fs::File&&>(f)));
}

// One entry of a directory; it keeps the directory stream alive.
class TARN_EXPORT DirEntry {
 public:
  explicit DirEntry(sys_fs::DirEntry e) : inner_(static_cast<sys_fs::DirEntry&&>(e)) {}
  DirEntry(const struct dirent64& e, Arc<sys_fs::InnerReadDir> dir) : inner_(e, static_cast<Arc<sys_fs::InnerReadDir>&&>(dir)) {}
  explicit DirEntry(sys_fs::DirEntry::From&& f) : inner_(static_cast<sys_fs::DirEntry::From&&>(f)) {}
  // The directory's path joined with the entry's name.
  PathBuf path() const { return inner_.path(); }
  ffi::OsString file_name() const { return inner_.file_name(); }
  // Of the entry itself (a link is not followed).
  io::Result<Metadata> metadata() const {
    auto a = TARN_TRY(inner_.metadata());
    return Ok(Metadata(a));
  }
  io::Result<FileType> file_type() const {
    auto t = TARN_TRY(inner_.file_type());
    return Ok(FileType(t));
  }
  u64 ino() const { return inner_.ino(); }
  const sys_fs::DirEntry& as_inner() const { return inner_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("DirEntry").field(path()).finish();
  }

 private:
  sys_fs::DirEntry inner_;
};

// The entries of a directory, never "." or "..", in the order the stream
// gives them.
class TARN_EXPORT ReadDir : public core::iter::Iterator<ReadDir> {
 public:
  explicit ReadDir(sys_fs::ReadDir r) : inner_(static_cast<sys_fs::ReadDir&&>(r)) {}
  ReadDir(ReadDir&&) = default;
  ReadDir& operator=(ReadDir&&) = default;
  Option<io::Result<DirEntry>> next() {
    auto r = inner_.next_record();
    if (r.is_err()) return Some(io::Result<DirEntry>(Err(static_cast<decltype(r)&&>(r).error())));
    if (r.value() == nullptr) return None;
    return Some(Ok(sys_fs::DirEntry::From{*r.value(), inner_.share()}));
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ReadDir").field(inner_.root()).finish();
  }

 private:
  sys_fs::ReadDir inner_;
};

// One entry of a walk: its path (the root's path with the names below it),
// its depth (0 for the root) and its type, known without a call wherever
// the directory stream gives it.
class TARN_EXPORT WalkEntry {
 public:
  Path path() const { return path_.as_path(); }
  PathBuf into_path() && { return static_cast<PathBuf&&>(path_); }
  Option<ffi::OsStr> file_name() const { return path_.file_name(); }
  usize depth() const { return depth_; }
  // Of what the entry leads to: of the target of a followed link.
  FileType file_type() const { return FileType(sys_fs::FileType(mode_)); }
  // The entry itself is a symbolic link, followed or not.
  bool path_is_symlink() const { return is_link_; }
  u64 ino() const { return ino_; }
  // Fetched on request; of the link's target where the walk followed it.
  io::Result<Metadata> metadata() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("WalkEntry").field("path", path()).field("depth", depth_).finish();
  }

 private:
  friend class WalkDir;
  WalkEntry(PathBuf p, usize depth, u32 mode, bool is_link, bool followed, u64 ino)
      : path_(static_cast<PathBuf&&>(p)), depth_(depth), ino_(ino), mode_(mode), is_link_(is_link), followed_(followed) {}
  PathBuf path_;
  usize depth_;
  u64 ino_;
  u32 mode_;
  bool is_link_, followed_;
};

// What went wrong at one place of a walk; the walk goes on after it.
class TARN_EXPORT WalkError {
 public:
  // The entry or directory that could not be read or entered.
  Path path() const { return path_.as_path(); }
  usize depth() const { return depth_; }
  // A followed link that leads back to a directory above it.
  bool is_loop() const { return is_loop_; }
  const io::Error& io_error() const { return error_; }
  io::Error into_io_error() && { return static_cast<io::Error&&>(error_); }
  io::ErrorKind kind() const { return error_.kind(); }
  // "<error> at <path>"
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend class WalkDir;
  WalkError(PathBuf p, usize depth, io::Error e, bool is_loop)
      : path_(static_cast<PathBuf&&>(p)), error_(static_cast<io::Error&&>(e)), depth_(depth), is_loop_(is_loop) {}
  PathBuf path_;
  io::Error error_;
  usize depth_;
  bool is_loop_;
};

// A depth-first walk of a tree, the root first, each directory before what
// is in it. Links are not followed unless asked; a followed link leading
// back to a directory above it is an error entry, not a cycle. Every
// directory is opened relative to its parent's descriptor, so one swapped
// for a link during the walk is not entered (an error entry). Errors come
// as entries and the walk goes on past them.
class TARN_EXPORT WalkDir : public core::iter::Iterator<WalkDir> {
 public:
  explicit WalkDir(Path root) : inner_(root) {}
  static WalkDir new_(Path root) { return WalkDir(root); }
  WalkDir(WalkDir&&) = default;
  WalkDir& follow_links(bool on) & {
    inner_.follow_links = on;
    return *this;
  }
  WalkDir&& follow_links(bool on) && { return static_cast<WalkDir&&>(follow_links(on)); }
  // Entries deeper than this are not listed (0: the root alone).
  WalkDir& max_depth(usize depth) & {
    inner_.max_depth = depth;
    return *this;
  }
  WalkDir&& max_depth(usize depth) && { return static_cast<WalkDir&&>(max_depth(depth)); }
  Option<Result<WalkEntry, WalkError>> next();
  // The directory last listed is not entered; if the last entry was no
  // such directory, the rest of the directory holding it is skipped.
  void skip_current_dir() { inner_.skip_current_dir(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("WalkDir").field("follow_links", inner_.follow_links).field("max_depth", inner_.max_depth).finish();
  }

 private:
  sys_fs::Walk inner_;
};

inline WalkDir walk_dir(Path root) { return WalkDir(root); }

class TARN_EXPORT DirBuilder {
 public:
  DirBuilder() = default;
  static DirBuilder new_() { return DirBuilder(); }
  // Also create every missing parent, tolerating concurrent creators.
  DirBuilder& recursive(bool on) {
    recursive_ = on;
    return *this;
  }
  DirBuilder& mode(u32 m) {
    inner_.mode = m;
    return *this;
  }
  io::Result<Unit> create(Path p) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("DirBuilder").field("inner", inner_).field("recursive", recursive_).finish();
  }

 private:
  io::Result<Unit> create_dir_all(Path p) const;
  sys_fs::DirBuilder inner_;
  bool recursive_ = false;
};

// Follows symbolic links.
TARN_EXPORT io::Result<Metadata> metadata(Path p);
// Of the link itself.
TARN_EXPORT io::Result<Metadata> symlink_metadata(Path p);
TARN_EXPORT io::Result<ReadDir> read_dir(Path p);
inline io::Result<Unit> create_dir(Path p) { return DirBuilder().create(p); }
// The directory and its missing parents; an existing directory is fine.
inline io::Result<Unit> create_dir_all(Path p) { return DirBuilder().recursive(true).create(p); }
inline io::Result<Unit> remove_file(Path p) { return sys_fs::unlink(p); }
inline io::Result<Unit> remove_dir(Path p) { return sys_fs::rmdir(p); }
// The directory and everything below it. A link given here is removed
// itself, its target never touched; a link met on the way likewise.
inline io::Result<Unit> remove_dir_all(Path p) { return sys_fs::remove_dir_all(p); }
inline io::Result<Unit> rename(Path from, Path to) { return sys_fs::rename(from, to); }
// A link that is `existing` links the link itself.
inline io::Result<Unit> hard_link(Path existing, Path new_path) { return sys_fs::link(existing, new_path); }
// `new_path` becomes a symbolic link whose text is `original`.
inline io::Result<Unit> soft_link(Path original, Path new_path) { return sys_fs::symlink(original, new_path); }
inline io::Result<Unit> symlink(Path original, Path new_path) { return sys_fs::symlink(original, new_path); }
inline io::Result<PathBuf> read_link(Path p) { return sys_fs::readlink(p); }
inline io::Result<PathBuf> canonicalize(Path p) { return sys_fs::canonicalize(p); }
inline io::Result<Unit> set_permissions(Path p, Permissions perm) { return sys_fs::set_perm(p, perm.as_inner()); }
// The bytes copied. The source must be a regular file; the destination,
// created or truncated, gets the source's permission bits. A copy onto the
// source itself (by any name) is refused before anything is truncated.
inline io::Result<u64> copy(Path from, Path to) { return sys_fs::copy(from, to); }
// The whole file, read with one allocation when its size is known.
TARN_EXPORT io::Result<Vec<u8>> read(Path p);
// The same, checked as UTF-8.
TARN_EXPORT io::Result<String> read_to_string(Path p);
// Creates or truncates the file and writes all of `contents`.
TARN_EXPORT io::Result<Unit> write(Path p, Bytes contents);
inline io::Result<Unit> write(Path p, Str contents) { return write(p, contents.as_bytes()); }

}  // namespace tarn::std::fs
