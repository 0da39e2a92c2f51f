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
#include "tarn/std/sys_common/inner.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::fs {

using path::Path;
using path::PathBuf;
namespace sys_fs = ::tarn::std::sys::unix_::fs;

/// The permission bits of a file (the whole `st_mode` value, type bits
/// included).
/// @snippet fs.cpp permissions
class TARN_EXPORT Permissions {
 public:
  /// Permissions holding exactly `mode` (for example 0o644).
  static Permissions from_mode(u32 mode) { return Permissions(sys_fs::FilePermissions(mode)); }
  /// True when none of the three write bits (0o222) is set.
  bool readonly() const { return inner_.readonly(); }
  /// `true` clears all three write bits, `false` sets all three; the file is
  /// unchanged until `set_permissions` stores the value.
  void set_readonly(bool ro) { inner_.set_readonly(ro); }
  /// The whole mode value.
  u32 mode() const { return inner_.mode(); }
  /// Replaces the whole mode value.
  void set_mode(u32 mode) { inner_ = sys_fs::FilePermissions(mode); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("Permissions").field(inner_).finish();
  }
  friend bool operator==(Permissions, Permissions) = default;

 private:
  friend struct sys_common::Inner;
  explicit Permissions(sys_fs::FilePermissions p) : inner_(p) {}
  sys_fs::FilePermissions as_inner() const { return inner_; }
  sys_fs::FilePermissions inner_;
};

/// The type of a file: directory, regular file, symbolic link or a special file.
/// Programs get one from `Metadata::file_type`, `DirEntry::file_type` or
/// `WalkEntry::file_type`.
class TARN_EXPORT FileType {
 public:
  /// A directory.
  bool is_dir() const { return inner_.is_dir(); }
  /// A regular file.
  bool is_file() const { return inner_.is_file(); }
  /// A symbolic link (only `symlink_metadata` and `DirEntry` see one).
  bool is_symlink() const { return inner_.is_symlink(); }
  /// A block device.
  bool is_block_device() const { return inner_.is(S_IFBLK); }
  /// A character device.
  bool is_char_device() const { return inner_.is(S_IFCHR); }
  /// A named pipe.
  bool is_fifo() const { return inner_.is(S_IFIFO); }
  /// A Unix domain socket.
  bool is_socket() const { return inner_.is(S_IFSOCK); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("FileType").field(inner_).finish();
  }
  friend bool operator==(FileType, FileType) = default;

 private:
  friend struct sys_common::Inner;
  explicit FileType(sys_fs::FileType t) : inner_(t) {}
  sys_fs::FileType inner_;
};

/// What `stat` says about a file: type, size, permissions, times and the raw
/// fields. `metadata` follows symbolic links, `symlink_metadata` does not.
/// Programs get one from `metadata`, `File::metadata` or `DirEntry::metadata`.
/// @snippet fs.cpp metadata
class TARN_EXPORT Metadata {
 public:
  /// The type bits of the mode.
  FileType file_type() const { return sys_common::Inner::from_inner<FileType>(inner_.file_type()); }
  /// A directory.
  bool is_dir() const { return inner_.file_type().is_dir(); }
  /// A regular file.
  bool is_file() const { return inner_.file_type().is_file(); }
  /// The size in bytes.
  u64 len() const { return inner_.size(); }
  /// The permission bits.
  Permissions permissions() const { return sys_common::Inner::from_inner<Permissions>(inner_.perm()); }
  /// The time of the last modification; never an error.
  io::Result<time::SystemTime> modified() const { return inner_.modified(); }
  /// The time of the last access; never an error.
  io::Result<time::SystemTime> accessed() const { return inner_.accessed(); }
  /// The birth time. An `Other` error "creation time is not available for the
  /// filesystem" where the file system keeps none, or "creation time is not
  /// available on this platform currently" where the kernel has no `statx`.
  io::Result<time::SystemTime> created() const { return inner_.created(); }

  /// @name Raw stat fields
  /// Each is the `stat` field of its name (`dev` is `st_dev`).
  ///@{
  u64 dev() const { return st().st_dev; }  ///< The device holding the file.
  u64 ino() const { return st().st_ino; }  ///< The inode number.
  u32 mode() const { return st().st_mode; }  ///< The type and permission bits.
  u64 nlink() const { return st().st_nlink; }  ///< The number of hard links.
  u32 uid() const { return st().st_uid; }  ///< The owner's user id.
  u32 gid() const { return st().st_gid; }  ///< The owner's group id.
  u64 rdev() const { return st().st_rdev; }  ///< The device a special file stands for.
  u64 size() const { return static_cast<u64>(st().st_size); }  ///< The size in bytes.
  i64 atime() const { return st().st_atim.tv_sec; }  ///< The last access, seconds since the epoch.
  i64 atime_nsec() const { return st().st_atim.tv_nsec; }  ///< Its nanoseconds.
  i64 mtime() const { return st().st_mtim.tv_sec; }  ///< The last modification, seconds since the epoch.
  i64 mtime_nsec() const { return st().st_mtim.tv_nsec; }  ///< Its nanoseconds.
  i64 ctime() const { return st().st_ctim.tv_sec; }  ///< The last status change, seconds since the epoch.
  i64 ctime_nsec() const { return st().st_ctim.tv_nsec; }  ///< Its nanoseconds.
  u64 blksize() const { return static_cast<u64>(st().st_blksize); }  ///< The preferred I/O block size.
  u64 blocks() const { return static_cast<u64>(st().st_blocks); }  ///< The number of 512-byte blocks allocated.
  ///@}
  /// @name Raw stat fields, Linux names
  /// The same fields under the names of `struct stat`.
  ///@{
  u64 st_dev() const { return dev(); }  ///< The device holding the file.
  u64 st_ino() const { return ino(); }  ///< The inode number.
  u32 st_mode() const { return mode(); }  ///< The type and permission bits.
  u64 st_nlink() const { return nlink(); }  ///< The number of hard links.
  u32 st_uid() const { return uid(); }  ///< The owner's user id.
  u32 st_gid() const { return gid(); }  ///< The owner's group id.
  u64 st_rdev() const { return rdev(); }  ///< The device a special file stands for.
  u64 st_size() const { return size(); }  ///< The size in bytes.
  ///@}
  /// Seconds and nanoseconds of one of the three times. The C library defines
  /// `st_atime` as `st_atim.tv_sec` (and so on), so `m.st_atime()` reaches these
  /// members; the underscored `st_atime_()` says the same without the macro.
  struct StatTime {
    ///@{
    /// Seconds and nanoseconds since the Unix epoch.
    i64 sec, nsec;
    ///@}
    /// The seconds.
    i64 tv_sec() const { return sec; }
    /// The nanoseconds.
    i64 tv_nsec() const { return nsec; }
  };
  ///@{
  /// Access, modification and status-change times.
  StatTime st_atim, st_mtim, st_ctim;
  ///@}
  /// @name Raw times, Linux names
  /// `st_atime_()` is `st_atime` (the C library's macro takes the plain name).
  ///@{
  i64 st_atime_() const { return atime(); }  ///< The last access, seconds since the epoch.
  i64 st_atime_nsec() const { return atime_nsec(); }  ///< Its nanoseconds.
  i64 st_mtime_() const { return mtime(); }  ///< The last modification, seconds since the epoch.
  i64 st_mtime_nsec() const { return mtime_nsec(); }  ///< Its nanoseconds.
  i64 st_ctime_() const { return ctime(); }  ///< The last status change, seconds since the epoch.
  i64 st_ctime_nsec() const { return ctime_nsec(); }  ///< Its nanoseconds.
  u64 st_blksize() const { return blksize(); }  ///< The preferred I/O block size.
  u64 st_blocks() const { return blocks(); }  ///< The number of 512-byte blocks allocated.
  ///@}
  /// The whole `stat64` record.
  const struct stat64& as_raw_stat() const { return st(); }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  explicit Metadata(sys_fs::FileAttr a)
      : st_atim{a.as_inner().st_atim.tv_sec, a.as_inner().st_atim.tv_nsec},
        st_mtim{a.as_inner().st_mtim.tv_sec, a.as_inner().st_mtim.tv_nsec},
        st_ctim{a.as_inner().st_ctim.tv_sec, a.as_inner().st_ctim.tv_nsec},
        inner_(a) {}
  const sys_fs::FileAttr& as_inner() const { return inner_; }
  const struct stat64& st() const { return inner_.as_inner(); }
  sys_fs::FileAttr inner_;
};

class File;

/// How to open a file. Each setter stores one option and returns the set, so
/// calls chain. An inconsistent set (nothing to read or write; `create`,
/// `truncate` or `create_new` without `write` or `append`; `append` with
/// `truncate`) fails to open with the raw OS error 22 (`InvalidInput`) before
/// any system call.
/// @snippet fs.cpp open_options
class TARN_EXPORT OpenOptions {
 public:
  /// Nothing set; the mode of a new file is 0o666.
  OpenOptions() = default;
  /// The same as the default constructor.
  static OpenOptions new_() { return OpenOptions(); }
  /// Open for reading.
  OpenOptions& read(bool on) { return set(inner_.read, on); }
  /// Open for writing, from the start of the file.
  OpenOptions& write(bool on) { return set(inner_.write, on); }
  /// Open for writing, every write at the end of the file.
  OpenOptions& append(bool on) { return set(inner_.append, on); }
  /// Empty an existing file on opening.
  OpenOptions& truncate(bool on) { return set(inner_.truncate, on); }
  /// Create the file when it is missing.
  OpenOptions& create(bool on) { return set(inner_.create, on); }
  /// Create the file; an existing one (even a link to nothing) is an
  /// `AlreadyExists` error, whatever `create` and `truncate` say.
  OpenOptions& create_new(bool on) { return set(inner_.create_new, on); }
  /// The permission bits of a new file (before the umask); 0o666 unless set.
  OpenOptions& mode(u32 m) {
    inner_.mode = m;
    return *this;
  }
  /// More `open` flags (such as `O_NOFOLLOW`); their access-mode bits are
  /// ignored.
  OpenOptions& custom_flags(i32 flags) {
    inner_.custom_flags = flags;
    return *this;
  }
  /// Opens `p` with these options, retrying on `EINTR`. Errors: the OS error of
  /// `open` (`NotFound`, `PermissionDenied`, `AlreadyExists`, ...),
  /// `InvalidInput` for an inconsistent set or a path with a NUL byte.
  io::Result<File> open(Path p) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("OpenOptions").field(inner_).finish();
  }

 private:
  friend struct sys_common::Inner;
  const sys_fs::OpenOptions& as_inner() const { return inner_; }
  OpenOptions& set(bool& field, bool on) {
    field = on;
    return *this;
  }
  sys_fs::OpenOptions inner_;
};

/// An open file; dropping it closes the descriptor. Reads, writes and seeks
/// also work through a const reference (the kernel's offset is shared), and the
/// descriptor is close-on-exec, so a child process never inherits it.
/// A `File` is move-only; `try_clone` gives a second descriptor.
/// @snippet fs.cpp file
class TARN_EXPORT File : public io::Read<File>, public io::Write<File> {
 public:
  /// Opens an existing file for reading. Errors as for `OpenOptions::open`.
  static io::Result<File> open(Path p) { return OpenOptions().read(true).open(p); }
  /// Opens for writing: created if missing, truncated if not.
  static io::Result<File> create(Path p) { return OpenOptions().write(true).create(true).truncate(true).open(p); }
  /// An empty `OpenOptions`, for `File::with_options().append(true).open(p)`.
  static OpenOptions with_options() { return OpenOptions(); }
  /// Takes ownership of the descriptor `fd`; it is closed when the `File` drops.
  static File from_raw_fd(i32 fd) { return File(sys_fs::File(sys::unix_::FileDesc(fd))); }

  /// The metadata of the open file (`fstat`).
  io::Result<Metadata> metadata() const {
    auto a = TARN_TRY(inner_.file_attr());
    return Ok(sys_common::Inner::from_inner<Metadata>(a));
  }
  /// Waits until data and metadata reach the device (`fsync`).
  io::Result<Unit> sync_all() const { return inner_.fsync(); }
  /// Waits until the data reach the device (`fdatasync`).
  io::Result<Unit> sync_data() const { return inner_.datasync(); }
  /// Truncates or extends the file to `size` bytes (extending fills with zeros).
  /// A size above the largest signed 64-bit value is an `InvalidInput` error
  /// before any call.
  io::Result<Unit> set_len(u64 size) const { return inner_.truncate(size); }
  /// Changes the permission bits of the open file (`fchmod`).
  io::Result<Unit> set_permissions(Permissions p) const {
    return inner_.set_permissions(sys_common::Inner::as_inner(p));
  }
  /// A second descriptor for the same open file (one offset), close-on-exec too.
  io::Result<File> try_clone() const {
    auto f = TARN_TRY(inner_.duplicate());
    return Ok(File(static_cast<sys_fs::File&&>(f)));
  }

  /// Reads at most `buf.len()` bytes at the offset; 0 at the end of the file.
  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  /// Reads into several buffers with one call (`readv`).
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
  /// Appends the rest of the file to `buf`; returns the number of bytes read.
  io::Result<usize> read_to_end(Vec<u8>& buf) const { return inner_.read_to_end(buf); }
  /// Buffers need no zeroing before a read.
  io::Initializer initializer() const { return io::Initializer::nop(); }
  /// Writes some of `data` at the offset and returns how many bytes went;
  /// `write_all` writes everything.
  io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  /// Writes from several buffers with one call (`writev`).
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return inner_.write_vectored(bufs); }
  /// True: vectored writes are one system call.
  bool is_write_vectored() const { return true; }
  /// Nothing is buffered here, so always `Ok`.
  io::Result<Unit> flush() const { return Ok(); }
  /// Moves the offset; returns the new offset from the start.
  io::Result<u64> seek(io::SeekFrom pos) const { return inner_.seek(pos); }
  /// Reads at `offset` without moving the file's offset (`pread`).
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const { return inner_.read_at(buf, offset); }
  /// Writes at `offset` without moving the file's offset (`pwrite`).
  io::Result<usize> write_at(Bytes data, u64 offset) const { return inner_.write_at(data, offset); }

  /// The descriptor, still owned by the file.
  i32 as_raw_fd() const { return inner_.fd().raw(); }
  /// Gives up the descriptor; the caller closes it. The file is left empty.
  i32 into_raw_fd() { return inner_.into_fd().into_raw(); }
  // File { fd, path (from /proc/self/fd), read, write }, with what can be
  // found out.
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  friend struct sys_common::Inner;
  explicit File(sys_fs::File f) : inner_(static_cast<sys_fs::File&&>(f)) {}
  const sys_fs::File& as_inner() const { return inner_; }
  sys_fs::File into_inner() { return static_cast<sys_fs::File&&>(inner_); }
  sys_fs::File inner_;
};

inline io::Result<File> OpenOptions::open(Path p) const {
  auto f = TARN_TRY(sys_fs::File::open(p, inner_));
  return Ok(sys_common::Inner::from_inner<File>(static_cast<sys_fs::File&&>(f)));
}

/// One entry of a directory, as `read_dir` yields it; it keeps the directory
/// stream alive.
class TARN_EXPORT DirEntry {
 public:
  /// The directory's path joined with the entry's name.
  PathBuf path() const { return inner_.path(); }
  /// The entry's name alone.
  ffi::OsString file_name() const { return inner_.file_name(); }
  /// Metadata of the entry itself (a link is not followed).
  io::Result<Metadata> metadata() const {
    auto a = TARN_TRY(inner_.metadata());
    return Ok(sys_common::Inner::from_inner<Metadata>(a));
  }
  /// The entry's type, usually without a system call; `symlink_metadata`
  /// where the file system does not say.
  io::Result<FileType> file_type() const {
    auto t = TARN_TRY(inner_.file_type());
    return Ok(sys_common::Inner::from_inner<FileType>(t));
  }
  /// The inode number.
  u64 ino() const { return inner_.ino(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("DirEntry").field(path()).finish();
  }

 private:
  friend struct sys_common::Inner;
  explicit DirEntry(sys_fs::DirEntry e) : inner_(static_cast<sys_fs::DirEntry&&>(e)) {}
  DirEntry(const struct dirent64& e, Arc<sys_fs::InnerReadDir> dir) : inner_(e, static_cast<Arc<sys_fs::InnerReadDir>&&>(dir)) {}
  // Built in place from the stream's record.
  explicit DirEntry(sys_fs::DirEntry::From&& f) : inner_(static_cast<sys_fs::DirEntry::From&&>(f)) {}
  const sys_fs::DirEntry& as_inner() const { return inner_; }
  sys_fs::DirEntry inner_;
};

/// The entries of a directory, never "." or "..", in the order the stream
/// gives them. Each item is an `io::Result<DirEntry>`: a failing read yields
/// one error, then the listing ends.
/// @snippet fs.cpp read_dir
class TARN_EXPORT ReadDir : public core::iter::Iterator<ReadDir> {
 public:
  /// Moves the stream.
  ReadDir(ReadDir&&) = default;
  /// Moves the stream.
  ReadDir& operator=(ReadDir&&) = default;
  /// The next entry, or `None` at the end.
  Option<io::Result<DirEntry>> next() {
    auto r = inner_.next_record();
    if (r.is_err()) return Some(io::Result<DirEntry>(Err(static_cast<decltype(r)&&>(r).error())));
    if (r.value() == nullptr) return None;
    return Some(Ok(sys_common::Inner::from_inner<DirEntry>(sys_fs::DirEntry::From{*r.value(), inner_.share()})));
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ReadDir").field(inner_.root()).finish();
  }

 private:
  friend struct sys_common::Inner;
  explicit ReadDir(sys_fs::ReadDir r) : inner_(static_cast<sys_fs::ReadDir&&>(r)) {}
  sys_fs::ReadDir inner_;
};

/// One entry of a walk (`walk_dir`): the root or a file below it.
class TARN_EXPORT WalkEntry {
 public:
  /// The root joined with the names down to the entry.
  Path path() const { return path_.as_path(); }
  /// Takes the path out of the entry.
  PathBuf into_path() && { return static_cast<PathBuf&&>(path_); }
  /// The last component of the path; `None` where it has none (a root of "/"
  /// or "..").
  Option<ffi::OsStr> file_name() const { return path_.file_name(); }
  /// 0 for the root, 1 for what is in it, and so on.
  usize depth() const { return depth_; }
  /// The entry's type; with `follow_links`, the type of what a link leads to
  /// (a link whose target is missing stays a link).
  FileType file_type() const { return sys_common::Inner::from_inner<FileType>(sys_fs::FileType(mode_)); }
  /// The entry itself is a symbolic link, followed or not.
  bool path_is_symlink() const { return is_link_; }
  /// The inode number the directory listing gives (for the root, its `stat`).
  u64 ino() const { return ino_; }
  /// Reads the metadata of the path: of the directory a followed link leads
  /// to, else of the entry itself (a link is not followed). Errors as for
  /// `symlink_metadata` and `metadata`.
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

/// What went wrong at one place of a walk; the walk goes on after it.
/// Displays as "<error> at <path>".
class TARN_EXPORT WalkError {
 public:
  /// The entry or directory that could not be read or entered.
  Path path() const { return path_.as_path(); }
  /// The depth of that entry or directory (0 for the root).
  usize depth() const { return depth_; }
  /// A followed link that leads back to a directory above it (the error is
  /// then the raw OS error `ELOOP`).
  bool is_loop() const { return is_loop_; }
  /// The error the system call gave.
  const io::Error& io_error() const { return error_; }
  /// Takes the error out.
  io::Error into_io_error() && { return static_cast<io::Error&&>(error_); }
  /// The error's kind: `NotFound`, `PermissionDenied`, ...; `InvalidInput`
  /// for a root holding a NUL byte.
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

/// A depth-first walk of a tree, the root first, each directory before what
/// is in it (or, with `contents_first`, after it); the entries of one
/// directory come in the order its stream gives them, never "." or "..".
/// Links are not followed unless asked; a followed link leading back to a
/// directory above it is an error entry, not a cycle. Every directory is
/// opened relative to its parent's descriptor, so one swapped for a link
/// during the walk is not entered (an error entry). Errors come as entries
/// and the walk goes on past them. Range-for walks it.
/// @snippet fs.cpp walk_dir
class TARN_EXPORT WalkDir : public core::iter::Iterator<WalkDir> {
 public:
  /// A walk of `root`; nothing is read before the first `next`.
  explicit WalkDir(Path root) : inner_(root) {}
  /// The same as the constructor.
  static WalkDir new_(Path root) { return WalkDir(root); }
  /// Moves the walk.
  WalkDir(WalkDir&&) = default;
  /// Follow symbolic links to directories (off unless set); set before the
  /// walk starts.
  WalkDir& follow_links(bool on) & {
    inner_.follow_links = on;
    return *this;
  }
  /// The same, on a temporary: `walk_dir(p).follow_links(true)`. It gives the
  /// walk back by value, so a range-for over the chain owns it.
  WalkDir follow_links(bool on) && { return static_cast<WalkDir&&>(follow_links(on)); }
  /// Entries deeper than this are not listed (0: the root alone); no limit
  /// unless set.
  WalkDir& max_depth(usize depth) & {
    inner_.max_depth = depth;
    return *this;
  }
  /// The same, on a temporary.
  WalkDir max_depth(usize depth) && { return static_cast<WalkDir&&>(max_depth(depth)); }
  /// Entries shallower than this are walked through but not listed (1: all
  /// but the root); errors are listed at every depth. 0 unless set; above
  /// `max_depth` nothing but errors is listed.
  WalkDir& min_depth(usize depth) & {
    inner_.min_depth = depth;
    return *this;
  }
  /// The same, on a temporary.
  WalkDir min_depth(usize depth) && { return static_cast<WalkDir&&>(min_depth(depth)); }
  /// Each directory after everything in it, the root last: the order for
  /// removing a tree or adding up its sizes. A directory that cannot be read
  /// still comes, right after its error. Off unless set; set before the walk
  /// starts.
  /// @snippet fs.cpp walk_contents_first
  WalkDir& contents_first(bool on) & {
    inner_.contents_first = on;
    return *this;
  }
  /// The same, on a temporary.
  WalkDir contents_first(bool on) && { return static_cast<WalkDir&&>(contents_first(on)); }
  /// The next entry, or the error met at the next place, or `None` at the
  /// end. Errors: the OS error of `stat`, `open` or reading a directory
  /// (`NotFound`, `PermissionDenied`, ...), `InvalidInput` for a root with a
  /// NUL byte, a loop error for a followed link back up the tree.
  Option<Result<WalkEntry, WalkError>> next();
  /// The directory last listed is not entered; if the last entry was no
  /// such directory, the rest of the directory holding it is skipped. With
  /// `contents_first` a directory listed has been walked already, so the rest
  /// of the directory holding the last entry is skipped, and that directory
  /// itself still comes next.
  void skip_current_dir() { inner_.skip_current_dir(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("WalkDir")
        .field("follow_links", inner_.follow_links)
        .field("contents_first", inner_.contents_first)
        .field("min_depth", inner_.min_depth)
        .field("max_depth", inner_.max_depth)
        .finish();
  }

 private:
  sys_fs::Walk inner_;
};

/// A depth-first walk of `root` and everything below it; see `WalkDir`.
inline WalkDir walk_dir(Path root) { return WalkDir(root); }

/// Creates directories with a mode, optionally with all missing parents.
/// @snippet fs.cpp dir_builder
class TARN_EXPORT DirBuilder {
 public:
  /// Mode 0o777 (before the umask), not recursive.
  DirBuilder() = default;
  /// The same as the default constructor.
  static DirBuilder new_() { return DirBuilder(); }
  /// Also create every missing parent, tolerating concurrent creators; an
  /// existing directory is then no error.
  DirBuilder& recursive(bool on) {
    recursive_ = on;
    return *this;
  }
  /// The permission bits of each new directory (before the umask).
  DirBuilder& mode(u32 m) {
    inner_.mode = m;
    return *this;
  }
  /// Creates `p`. Errors: the OS error of `mkdir` (`AlreadyExists` without
  /// `recursive`, `NotFound` for a missing parent, ...); with `recursive` an
  /// `Other` error "failed to create whole tree" when no parent can be made.
  io::Result<Unit> create(Path p) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("DirBuilder").field("inner", inner_).field("recursive", recursive_).finish();
  }

 private:
  io::Result<Unit> create_dir_all(Path p) const;
  sys_fs::DirBuilder inner_;
  bool recursive_ = false;
};

/// The metadata of `p`, following symbolic links. Errors: `NotFound`,
/// `PermissionDenied`, ...
TARN_EXPORT io::Result<Metadata> metadata(Path p);
/// The metadata of `p` itself: a link is described, not followed.
TARN_EXPORT io::Result<Metadata> symlink_metadata(Path p);
/// Opens the directory `p` for listing. Errors: `NotFound`, `PermissionDenied`,
/// the OS error for a file that is not a directory.
TARN_EXPORT io::Result<ReadDir> read_dir(Path p);
/// Creates one directory; an existing one is an `AlreadyExists` error, a
/// missing parent `NotFound`.
inline io::Result<Unit> create_dir(Path p) { return DirBuilder().create(p); }
/// The directory and its missing parents; an existing directory is fine.
inline io::Result<Unit> create_dir_all(Path p) { return DirBuilder().recursive(true).create(p); }
/// Removes a file or a symbolic link (`unlink`).
inline io::Result<Unit> remove_file(Path p) { return sys_fs::unlink(p); }
/// Removes an empty directory.
inline io::Result<Unit> remove_dir(Path p) { return sys_fs::rmdir(p); }
/// The directory and everything below it; the first error stops it, leaving
/// what is not yet removed. A link given here is removed itself, its target
/// never touched; a link met on the way likewise.
inline io::Result<Unit> remove_dir_all(Path p) { return sys_fs::remove_dir_all(p); }
/// Renames `from` to `to`, replacing a file at `to` (`rename`).
inline io::Result<Unit> rename(Path from, Path to) { return sys_fs::rename(from, to); }
/// A second name `new_path` for `existing`. A link that is `existing` links
/// the link itself.
inline io::Result<Unit> hard_link(Path existing, Path new_path) { return sys_fs::link(existing, new_path); }
/// `new_path` becomes a symbolic link whose text is `original`.
inline io::Result<Unit> soft_link(Path original, Path new_path) { return sys_fs::symlink(original, new_path); }
/// The same as `soft_link`.
inline io::Result<Unit> symlink(Path original, Path new_path) { return sys_fs::symlink(original, new_path); }
/// The text of the symbolic link `p`, of any length.
inline io::Result<PathBuf> read_link(Path p) { return sys_fs::readlink(p); }
/// The absolute path of `p` with every link, "." and ".." resolved; the file
/// must exist (`NotFound` otherwise).
inline io::Result<PathBuf> canonicalize(Path p) { return sys_fs::canonicalize(p); }
/// Changes the permission bits of `p` (`chmod`, following links).
inline io::Result<Unit> set_permissions(Path p, Permissions perm) {
  return sys_fs::set_perm(p, sys_common::Inner::as_inner(perm));
}
/// Copies the contents and returns the bytes copied. The source must be a
/// regular file (else an `InvalidInput` error "the source path is not an
/// existing regular file"); the destination, created or truncated, gets the
/// source's permission bits. A copy onto the source itself (by any name) is
/// refused before anything is truncated.
inline io::Result<u64> copy(Path from, Path to) { return sys_fs::copy(from, to); }
/// The whole file, read with one allocation when its size is known.
TARN_EXPORT io::Result<Vec<u8>> read(Path p);
/// The whole file as text; invalid UTF-8 is an `InvalidData` error "stream did
/// not contain valid UTF-8".
TARN_EXPORT io::Result<String> read_to_string(Path p);
/// Creates or truncates the file and writes all of `contents`.
TARN_EXPORT io::Result<Unit> write(Path p, Bytes contents);
/// The same for text.
inline io::Result<Unit> write(Path p, Str contents) { return write(p, contents.as_bytes()); }

}  // namespace tarn::std::fs
