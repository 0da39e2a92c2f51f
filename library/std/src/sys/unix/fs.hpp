// Internal (the platform layer): programs use the public modules, not this header.
// The file system on Linux: files by descriptor, metadata through statx
// (probed once per process) or the classic stat calls, directory streams,
// links, copying, and the descriptor-based walks that list and remove a tree.
#pragma once

#include <dirent.h>
#include <emmintrin.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "tarn/alloc/sync.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/io/mod.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/sys/unix/fd.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::sys::unix_::fs {

using path::Path;
using path::PathBuf;

// The path as a C string; an interior NUL is the InvalidInput error
// "data provided contains a nul byte" and no call is made.
TARN_EXPORT io::Result<ffi::CString> cstr(Path p);

// 0 not probed yet, 1 statx unavailable, 2 available.
extern ::std::atomic<u8> STATX_STATE;

// The glibc encoding of a (major, minor) device number.
constexpr u64 makedev(u64 major, u64 minor) {
  return ((major & 0xFFF) << 8) | ((major & ~u64(0xFFF)) << 32) | (minor & 0xFF) | ((minor & ~u64(0xFF)) << 12);
}

struct StatxExtra {
  u32 stx_mask;
  i64 btime_sec;
  u32 btime_nsec;
};

class TARN_EXPORT FilePermissions {
 public:
  explicit FilePermissions(u32 mode) : mode_(mode) {}
  bool readonly() const { return (mode_ & 0222) == 0; }
  void set_readonly(bool ro) { mode_ = ro ? mode_ & ~u32(0222) : mode_ | 0222; }
  u32 mode() const { return mode_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("FilePermissions").field("mode", mode_).finish();
  }
  friend bool operator==(FilePermissions, FilePermissions) = default;

 private:
  u32 mode_;
};

class TARN_EXPORT FileType {
 public:
  explicit FileType(u32 mode) : mode_(mode) {}
  bool is(u32 type) const { return (mode_ & S_IFMT) == type; }
  bool is_dir() const { return is(S_IFDIR); }
  bool is_file() const { return is(S_IFREG); }
  bool is_symlink() const { return is(S_IFLNK); }
  u32 mode() const { return mode_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("FileType").field("mode", mode_).finish();
  }
  friend bool operator==(FileType, FileType) = default;

 private:
  u32 mode_;
};

// A whole stat record, plus the statx extras when it came from statx.
class TARN_EXPORT FileAttr {
 public:
  explicit FileAttr(const struct stat64& st, Option<StatxExtra> extra = None) : stat_(st), extra_(extra) {}
  u64 size() const { return static_cast<u64>(stat_.st_size); }
  FilePermissions perm() const { return FilePermissions(stat_.st_mode); }
  FileType file_type() const { return FileType(stat_.st_mode); }
  io::Result<::tarn::std::time::SystemTime> modified() const;
  io::Result<::tarn::std::time::SystemTime> accessed() const;
  io::Result<::tarn::std::time::SystemTime> created() const;
  const struct stat64& as_inner() const { return stat_; }
  Option<StatxExtra> statx_extra() const { return extra_; }

 private:
  struct stat64 stat_;
  Option<StatxExtra> extra_;
};

class TARN_EXPORT OpenOptions {
 public:
  bool read = false, write = false, append = false, truncate = false, create = false, create_new = false;
  i32 custom_flags = 0;
  u32 mode = 0666;

  // The flag tables; raw OS error EINVAL for the combinations that make no
  // sense, before any call.
  io::Result<i32> get_access_mode() const;
  io::Result<i32> get_creation_mode() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

class TARN_EXPORT File : public io::Read<File>, public io::Write<File> {
 public:
  explicit File(FileDesc fd) : fd_(static_cast<FileDesc&&>(fd)) {}
  static io::Result<File> open(Path p, const OpenOptions& opts);
  static io::Result<File> open_c(ffi::CStr p, const OpenOptions& opts);

  io::Result<FileAttr> file_attr() const;
  io::Result<Unit> fsync() const;
  io::Result<Unit> datasync() const;
  io::Result<Unit> truncate(u64 size) const;
  io::Result<Unit> set_permissions(FilePermissions perm) const;
  io::Result<File> duplicate() const;
  io::Result<u64> seek(io::SeekFrom pos) const;

  io::Result<usize> read(Slice<u8> buf) const { return fd_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return fd_.read_vectored(bufs); }
  io::Result<usize> read_to_end(Vec<u8>& buf) const { return fd_.read_to_end(buf); }
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const { return fd_.read_at(buf, offset); }
  io::Initializer initializer() const { return io::Initializer::nop(); }
  io::Result<usize> write(Bytes data) const { return fd_.write(data); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return fd_.write_vectored(bufs); }
  bool is_write_vectored() const { return true; }
  io::Result<usize> write_at(Bytes data, u64 offset) const { return fd_.write_at(data, offset); }
  io::Result<Unit> flush() const { return Ok(); }

  const FileDesc& fd() const { return fd_; }
  FileDesc into_fd() { return static_cast<FileDesc&&>(fd_); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  FileDesc fd_;
};

// The open stream and the path it was opened with, shared by the iterator
// and every entry it handed out.
class TARN_EXPORT InnerReadDir {
 public:
  InnerReadDir(DIR* d, PathBuf root) : dirp(d), root(static_cast<PathBuf&&>(root)) {}
  InnerReadDir(const InnerReadDir&) = delete;
  ~InnerReadDir();
  DIR* dirp;
  PathBuf root;
};

namespace detail {

inline bool dot_or_dotdot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

static_assert(offsetof(struct dirent64, d_name) == 19);

// A name of up to 12 bytes sits in the last 16 bytes of its record (24 or 32
// bytes long). Copied from there with whole-register loads and stores, it
// needs no call, and the moves of the entry that follow read back just what
// one store wrote instead of stalling on a patchwork of narrow ones. False
// for any other record, which takes the general way.
inline bool copy_short_name(const struct dirent64& e, char (&out)[32], u8& len) {
  unsigned reclen = e.d_reclen;
  if (reclen != 24 && reclen != 32) return false;
  const char* rec = reinterpret_cast<const char*>(&e);
  __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + reclen - 16));
  // Brings d_name to the front; the bytes shifted in are zero.
  w = reclen == 32 ? _mm_srli_si128(w, 3) : _mm_srli_si128(w, 11);
  unsigned in_record = reclen - 19;
  unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_setzero_si128())));
  unsigned n = static_cast<unsigned>(__builtin_ctz(zeros));
  if (n >= in_record) return false;  // no terminator inside the record
  const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  w = _mm_and_si128(w, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)), iota));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_setzero_si128());
  len = static_cast<u8>(n);
  return true;
}

}  // namespace detail

// The record of one entry (inode, offset, record length, type and name) and
// a counted reference to its directory. Short names are kept inline so that
// handing entries out does not copy a whole 280-byte record each time.
class TARN_EXPORT DirEntry {
 public:
  // What an entry is made from, so that `Some(Ok(From{...}))` builds it in
  // its final place instead of moving it through each wrapper.
  struct From {
    const struct dirent64& e;
    Arc<InnerReadDir> dir;
  };
  DirEntry(const struct dirent64& e, Arc<InnerReadDir> dir) : DirEntry(From{e, static_cast<Arc<InnerReadDir>&&>(dir)}) {}
  explicit DirEntry(From&& f)
      : ino_(f.e.d_ino),
        off_(f.e.d_off),
        reclen_(f.e.d_reclen),
        type_(f.e.d_type),
        dir_(static_cast<Arc<InnerReadDir>&&>(f.dir)) {
    if (!detail::copy_short_name(f.e, short_, len_)) copy_name(f.e);
  }
  DirEntry(DirEntry&&) = default;
  DirEntry& operator=(DirEntry&&) = default;
  // A copy shares the directory record, so `auto e = r.unwrap()` on a
  // named result works as it reads.
  DirEntry(const DirEntry& o)
      : ino_(o.ino_), off_(o.off_), reclen_(o.reclen_), type_(o.type_), len_(o.len_), dir_(o.dir_.clone()) {
    ::memcpy(short_, o.short_, sizeof short_);
    if (len_ == LONG) long_ = Vec<u8>::from_slice(Bytes(o.long_.begin(), o.long_.len())).into_boxed_slice();
  }
  DirEntry& operator=(const DirEntry& o) {
    if (this != &o) *this = DirEntry(o);
    return *this;
  }
  PathBuf path() const { return dir_->root.join(Path::from_bytes(name_bytes())); }
  ffi::OsString file_name() const { return ffi::OsString::from_vec(Vec<u8>::from_slice(name_bytes())); }
  io::Result<FileAttr> metadata() const;
  // From d_type without a call when the stream reports it.
  io::Result<FileType> file_type() const {
    u32 m = mode_of_d_type(type_);
    if (m != 0) return Ok(FileType(m));
    return file_type_slow();
  }
  u64 ino() const { return ino_; }
  i64 off() const { return off_; }
  u16 reclen() const { return reclen_; }
  u8 d_type() const { return type_; }
  Bytes name_bytes() const {
    return len_ == LONG ? Bytes(long_.begin(), long_.len() - 1) : Bytes(reinterpret_cast<const u8*>(short_), len_);
  }
  const char* name_ptr() const { return len_ == LONG ? reinterpret_cast<const char*>(long_.begin()) : short_; }

 private:
  static constexpr u32 mode_of_d_type(u8 t) {
    switch (t) {
      case DT_FIFO: return S_IFIFO;
      case DT_CHR: return S_IFCHR;
      case DT_DIR: return S_IFDIR;
      case DT_BLK: return S_IFBLK;
      case DT_REG: return S_IFREG;
      case DT_LNK: return S_IFLNK;
      case DT_SOCK: return S_IFSOCK;
      default: return 0;  // DT_UNKNOWN and the like
    }
  }
  io::Result<FileType> file_type_slow() const;
  // Any name, short or long.
  void copy_name(const struct dirent64& e);
  static constexpr u8 LONG = 0xFF;
  static constexpr usize SHORT = 31;
  u64 ino_;
  i64 off_;
  u16 reclen_;
  u8 type_;
  u8 len_;  // of a short name, or LONG
  char short_[SHORT + 1];
  Box<u8[]> long_;  // a longer name with its NUL
  Arc<InnerReadDir> dir_;
};

class TARN_EXPORT ReadDir : public core::iter::Iterator<ReadDir> {
 public:
  explicit ReadDir(Arc<InnerReadDir> inner) : inner_(static_cast<Arc<InnerReadDir>&&>(inner)) {}
  ReadDir(ReadDir&& o) noexcept
      : inner_(static_cast<Arc<InnerReadDir>&&>(o.inner_)), end_of_stream_(o.end_of_stream_), ahead_(o.ahead_) {
    o.ahead_ = 0;
  }
  ReadDir& operator=(ReadDir&& o) noexcept {
    if (this != &o) {
      give_back();
      inner_ = static_cast<Arc<InnerReadDir>&&>(o.inner_);
      end_of_stream_ = o.end_of_stream_;
      ahead_ = o.ahead_;
      o.ahead_ = 0;
    }
    return *this;
  }
  ~ReadDir() { give_back(); }
  // Never "." or "..". An error ends the stream and is reported once.
  Option<io::Result<DirEntry>> next();
  // The same as the record itself, valid until the next call; null at the
  // end. For wrappers that build their own entry from it.
  //
  // readdir64 rather than the deprecated readdir64_r: a stream is read by
  // one thread at a time, and the record is copied out before the next call.
  io::Result<const struct dirent64*> next_record() {
    if (end_of_stream_) return Ok(static_cast<const struct dirent64*>(nullptr));
    for (;;) {
      errno = 0;
      const struct dirent64* found = ::readdir64(inner_->dirp);
      if (found == nullptr) {
        int err = errno;
        if (err == 0) return Ok(found);
        // A failure ends the stream: it is reported once, and the next call
        // ends the iteration instead of repeating it forever.
        end_of_stream_ = true;
        return Err(io::Error::from_raw_os_error(err));
      }
      if (!detail::dot_or_dotdot(found->d_name)) return Ok(found);
    }
  }
  const Arc<InnerReadDir>& inner() const { return inner_; }
  // A reference to the directory record for a new entry. They are counted
  // a batch at a time: one atomic step for many entries.
  Arc<InnerReadDir> share() {
    if (ahead_ == 0) {
      Arc<InnerReadDir>::count_ahead(inner_, AHEAD);
      ahead_ = AHEAD;
    }
    --ahead_;
    return Arc<InnerReadDir>::take_counted_ahead(inner_);
  }
  Path root() const { return inner_->root.as_path(); }

 private:
  static constexpr u32 AHEAD = 64;
  void give_back() {
    if (ahead_ != 0) Arc<InnerReadDir>::release_counted_ahead(inner_, ahead_);
    ahead_ = 0;
  }
  Arc<InnerReadDir> inner_;
  bool end_of_stream_ = false;
  u32 ahead_ = 0;  // references counted but not yet handed out
};

class TARN_EXPORT DirBuilder {
 public:
  u32 mode = 0777;
  io::Result<Unit> mkdir(Path p) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("DirBuilder").field("mode", mode).finish();
  }
};

TARN_EXPORT io::Result<FileAttr> stat(Path p);
TARN_EXPORT io::Result<FileAttr> lstat(Path p);
TARN_EXPORT io::Result<ReadDir> readdir(Path p);
TARN_EXPORT io::Result<Unit> unlink(Path p);
TARN_EXPORT io::Result<Unit> rmdir(Path p);
TARN_EXPORT io::Result<Unit> rename(Path from, Path to);
TARN_EXPORT io::Result<Unit> link(Path existing, Path new_path);
TARN_EXPORT io::Result<Unit> symlink(Path text, Path new_path);
// The text of a symbolic link, read into a buffer that grows until it fits.
TARN_EXPORT io::Result<PathBuf> readlink(Path p);
TARN_EXPORT io::Result<PathBuf> canonicalize(Path p);
TARN_EXPORT io::Result<Unit> set_perm(Path p, FilePermissions perm);
// The bytes copied; the destination gets the source's permission bits.
TARN_EXPORT io::Result<u64> copy(Path from, Path to);
// The open directories of a walk below a root, deepest last, kept on the
// heap so that the depth of a tree costs no stack. The levels nearest the
// root keep their streams while the walk is below them; deeper ones keep
// only their descriptor and get a stream again when the walk comes back, so
// that a deep tree costs one descriptor per level but no more buffers than
// `KEEP_STREAMS`.
struct DirLevel {
  int fd;
  DIR* dir;      // the stream, which then owns `fd`, or none
  usize mark;    // the owner's: where this level begins in its name store
  long pos;      // where the stream had stopped when it was given up
  u64 dev, ino;  // of the directory, where the owner asked for them
};

class TARN_EXPORT DirLevels {
 public:
  static constexpr usize KEEP_STREAMS = 32;
  enum class Reopen { Rewind, Resume };

  DirLevels() = default;
  DirLevels(DirLevels&&) = default;
  DirLevels& operator=(DirLevels&&) = delete;
  ~DirLevels();
  bool is_empty() const { return levels_.is_empty(); }
  usize len() const { return levels_.len(); }
  DirLevel& top() { return *levels_.last_mut(); }
  const DirLevel& at(usize i) const { return levels_[i]; }
  // `fd`, an open directory, is owned from here on, error or not.
  io::Result<Unit> push(int fd, usize mark, u64 dev = 0, u64 ino = 0);
  // Closes the deepest level and gives back what it was (its descriptor no
  // longer open).
  DirLevel pop();
  // Gives the deepest level its stream back if it had given it up: read
  // again from the start, or from where it had stopped.
  io::Result<Unit> reopen_top(Reopen how);

 private:
  Vec<DirLevel> levels_;
};

// One step of a walk: an entry, whose path is the walk's `path()` until the
// next step, an error (also with the path it is about) or the end.
struct WalkStep {
  enum Kind : u8 { End, Entry, Error } kind;
  bool is_link;   // the entry itself is a symbolic link
  bool followed;  // ... that was followed to a directory
  u32 mode;       // the file type bits
  usize depth;
  u64 ino;
  int err;
  bool cycle;  // the error is a followed link back to a directory above
};

// The depth-first walk by descriptor below a root. Every directory below the
// root is opened relative to its parent with O_NOFOLLOW unless links are to
// be followed, so a directory swapped for a link is never entered; followed
// links are checked against the directories above them, so that a cycle is
// an error entry instead of an endless walk. Contents first, a directory's
// own step waits beside its level until the level is done.
class TARN_EXPORT Walk {
 public:
  explicit Walk(Path root);
  Walk(Walk&&) = default;
  Walk& operator=(Walk&&) = delete;
  bool follow_links = false;
  bool contents_first = false;
  usize min_depth = 0;
  usize max_depth = static_cast<usize>(-1);
  WalkStep next();
  // The path of the last step.
  Bytes path() const { return path_.as_slice(); }
  void skip_current_dir();

 private:
  WalkStep error(int err, usize depth);
  WalkStep entry_of(const struct dirent64& e);
  Option<WalkStep> enter_pending();
  // Later helpers stay out of the exported symbols (the class's are fixed).
  __attribute__((visibility("hidden"))) WalkStep step();
  // Contents first: the level just closed is done, so its directory comes
  // next, with the path cut back to it.
  __attribute__((visibility("hidden"))) void defer_dir(usize mark);
  __attribute__((visibility("hidden"))) void defer(WalkStep s, usize mark);

  Vec<u8> path_;
  DirLevels levels_;
  bool started_ = false;
  bool pending_ = false;  // the last entry is a directory still to be entered
  bool pending_followed_ = false;
  usize pending_name_ = 0;  // where its name starts in `path_`
  WalkStep pending_step_{};  // contents first: the pending directory's own step
  Vec<WalkStep> dirs_;       // contents first: each level's directory, deepest last
  // Contents first: directories done and still to be yielded, in order, each
  // with the length of its path (an error about a directory comes before the
  // directory itself, and a skip may close its parent right after it).
  struct Deferred {
    WalkStep step;
    usize mark;
  };
  Vec<Deferred> deferred_;
};

// Walks by descriptor and never follows a link met on the way: a directory
// swapped for a link mid-walk is unlinked as a link. The walk keeps its
// levels on the heap, so a deep tree is limited by descriptors only (running
// out is an error), never by the stack.
TARN_EXPORT io::Result<Unit> remove_dir_all(Path p);

namespace testing {
// Forces the statx state (0 to 2) so that the classic calls can be tested.
TARN_EXPORT void set_statx_state(u8 state);
TARN_EXPORT u8 statx_state();
// Turns the kernel copy paths of `copy` off or on (on by default).
TARN_EXPORT void set_kernel_copy(bool on);
}  // namespace testing

}  // namespace tarn::std::sys::unix_::fs
