#include "tarn/std/sys/unix/fs.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tarn/core/fmt/num.hpp"
#include "tarn/core/num/error.hpp"
#include "tarn/std/error.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/os.hpp"

namespace tarn::std::sys::unix_::fs {

using ffi::CStr;
using ffi::CString;
using ffi::OsString;

// A path that cannot be a C string fails here, before any system call is made with it.
io::Result<CString> cstr(Path p) {
  auto c = CString::new_(p.as_bytes());
  if (c.is_err()) return Err(io::Error::from(static_cast<decltype(c)&&>(c).error()));
  return Ok(static_cast<decltype(c)&&>(c).value());
}

namespace {

PathBuf path_from(Vec<u8> v) { return PathBuf::from(OsString::from_vec(static_cast<Vec<u8>&&>(v))); }

io::Error einval() { return io::Error::from_raw_os_error(EINVAL); }

// The integer-conversion error as the inner error of an io::Error.
class IntConversionError final : public error::Error {
 public:
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override { return inner_.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override { return inner_.fmt_debug(f); }
  Str description() const override { return core::num::TryFromIntError::description(); }

 private:
  core::num::TryFromIntError inner_;
};

}  // namespace

// ---- metadata ----

constinit ::std::atomic<u8> STATX_STATE{0};

namespace {

// Unavailable sends the caller to the classic call. Failed means that statx itself ran and refused
// this file, so its error is final and nothing else is tried.
enum class Statx { Unavailable, Failed, Done };

// The error is set only with Failed and the attributes only with Done; attr_of relies on this when
// it dereferences them.
struct StatxResult {
  Statx state;
  Option<io::Error> error;
  Option<FileAttr> attr;
};

struct ::statx zeroed_statx() {
  struct ::statx b;
  ::memset(&b, 0, sizeof b);
  return b;
}

long sys_statx(int dirfd, const char* path, int flags, unsigned mask, struct ::statx* buf) {
  return ::syscall(SYS_statx, dirfd, path, flags, mask, buf);
}

StatxResult try_statx(int dirfd, const char* path, int flags) {
  // 0 means not probed yet, 1 unusable, 2 usable. Relaxed order is enough because the byte guards
  // no other data; threads that race here merely repeat the probe.
  u8 state = STATX_STATE.load(::std::memory_order_relaxed);
  if (state == 1) return {Statx::Unavailable, None, None};
  if (state == 0) {
    // With null pointers a kernel that has statx fails with EFAULT at once;
    // anything else (ENOSYS, EPERM from a filter) means it cannot be used.
    long r = sys_statx(0, nullptr, 0, STATX_ALL, nullptr);
    bool usable = r == -1 && errno == EFAULT;
    STATX_STATE.store(usable ? 2 : 1, ::std::memory_order_relaxed);
    if (!usable) return {Statx::Unavailable, None, None};
  }
  struct ::statx b = zeroed_statx();
  // The error is read from errno at once, before another call can overwrite it.
  if (sys_statx(dirfd, path, flags, STATX_ALL, &b) == -1) return {Statx::Failed, Some(io::Error::last_os_error()), None};
  struct stat64 st;
  ::memset(&st, 0, sizeof st);
  // statx reports device numbers as separate major and minor parts, while stat64 holds them
  // joined. They must be joined the same way here, since copy compares st_dev to recognise one
  // file under two names.
  st.st_dev = makedev(b.stx_dev_major, b.stx_dev_minor);
  st.st_rdev = makedev(b.stx_rdev_major, b.stx_rdev_minor);
  st.st_ino = b.stx_ino;
  st.st_nlink = b.stx_nlink;
  st.st_mode = b.stx_mode;
  st.st_uid = b.stx_uid;
  st.st_gid = b.stx_gid;
  st.st_size = static_cast<off64_t>(b.stx_size);
  st.st_blksize = b.stx_blksize;
  st.st_blocks = static_cast<blkcnt64_t>(b.stx_blocks);
  st.st_atim.tv_sec = b.stx_atime.tv_sec;
  st.st_atim.tv_nsec = b.stx_atime.tv_nsec;
  st.st_mtim.tv_sec = b.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = b.stx_mtime.tv_nsec;
  st.st_ctim.tv_sec = b.stx_ctime.tv_sec;
  st.st_ctim.tv_nsec = b.stx_ctime.tv_nsec;
  // The mask travels with the birth time because the kernel fills that time only when STATX_BTIME
  // is set; created checks the bit before using the value.
  StatxExtra extra{b.stx_mask, b.stx_btime.tv_sec, b.stx_btime.tv_nsec};
  return {Statx::Done, None, Some(FileAttr(st, Some(extra)))};
}

// statx when it can be used, else the classic call `f` on a zeroed record.
template <class F>
io::Result<FileAttr> attr_of(int dirfd, const char* path, int flags, F classic) {
  // Both ways must describe the same object: the flags steer statx, and the lambda has to make the
  // matching choice about following links by itself.
  StatxResult r = try_statx(dirfd, path, flags);
  if (r.state == Statx::Done) return Ok(*r.attr);
  if (r.state == Statx::Failed) return Err(static_cast<io::Error&&>(*r.error));
  struct stat64 st;
  ::memset(&st, 0, sizeof st);
  TARN_TRY(cvt(classic(&st)));
  return Ok(FileAttr(st));
}

io::Result<::tarn::std::time::SystemTime> system_time(i64 sec, i64 nsec) {
  return Ok(::tarn::std::time::SystemTime::from_timespec(timespec{sec, nsec}));
}

}  // namespace

io::Result<::tarn::std::time::SystemTime> FileAttr::modified() const {
  return system_time(stat_.st_mtim.tv_sec, stat_.st_mtim.tv_nsec);
}
io::Result<::tarn::std::time::SystemTime> FileAttr::accessed() const {
  return system_time(stat_.st_atim.tv_sec, stat_.st_atim.tv_nsec);
}
io::Result<::tarn::std::time::SystemTime> FileAttr::created() const {
  // No extra record means that the attributes came from a classic stat call, which has no birth
  // time. The next check covers a statx that worked on a filesystem which does not supply one.
  if (extra_.is_none())
    return Err(io::Error::new_(io::ErrorKind::Other, "creation time is not available on this platform currently"));
  if ((extra_->stx_mask & STATX_BTIME) == 0)
    return Err(io::Error::new_(io::ErrorKind::Other, "creation time is not available for the filesystem"));
  return system_time(extra_->btime_sec, extra_->btime_nsec);
}

io::Result<FileAttr> stat(Path p) {
  CString c = TARN_TRY(cstr(p));
  // Flags of 0 follow a final link, as stat64 does, so a dangling link gives an error here but not
  // in lstat.
  return attr_of(AT_FDCWD, c.as_ptr(), 0, [&](struct stat64* st) { return ::stat64(c.as_ptr(), st); });
}

io::Result<FileAttr> lstat(Path p) {
  CString c = TARN_TRY(cstr(p));
  return attr_of(AT_FDCWD, c.as_ptr(), AT_SYMLINK_NOFOLLOW,
                 [&](struct stat64* st) { return ::lstat64(c.as_ptr(), st); });
}

// ---- open options and files ----

io::Result<i32> OpenOptions::get_access_mode() const {
  // Append decides before write is looked at: read with append gives O_RDWR | O_APPEND, and append
  // with or without write gives O_WRONLY | O_APPEND. With none of the three set the result is
  // EINVAL.
  if (append) return Ok(i32((read ? O_RDWR : O_WRONLY) | O_APPEND));
  if (read && write) return Ok(i32(O_RDWR));
  if (read) return Ok(i32(O_RDONLY));
  if (write) return Ok(i32(O_WRONLY));
  return Err(einval());
}

io::Result<i32> OpenOptions::get_creation_mode() const {
  // Creating or truncating needs write or append access. Append together with truncate is refused
  // too, unless create_new is set, because a file that has just been created has nothing to cut.
  if (!write && !append) {
    if (truncate || create || create_new) return Err(einval());
  } else if (append && truncate && !create_new) {
    return Err(einval());
  }
  // Tested first, so create_new overrides create and truncate. O_EXCL makes the open fail if the
  // name already exists, even as a dangling link.
  if (create_new) return Ok(i32(O_CREAT | O_EXCL));
  if (create && truncate) return Ok(i32(O_CREAT | O_TRUNC));
  if (create) return Ok(i32(O_CREAT));
  if (truncate) return Ok(i32(O_TRUNC));
  return Ok(i32(0));
}

core::fmt::Result OpenOptions::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("OpenOptions")
      .field("read", read)
      .field("write", write)
      .field("append", append)
      .field("truncate", truncate)
      .field("create", create)
      .field("create_new", create_new)
      .field("custom_flags", custom_flags)
      .field("mode", mode)
      .finish();
}

io::Result<File> File::open(Path p, const OpenOptions& opts) {
  CString c = TARN_TRY(cstr(p));
  return open_c(c.as_c_str(), opts);
}

io::Result<File> File::open_c(CStr p, const OpenOptions& opts) {
  // Custom flags lose their access mode bits, so they can add flags such as O_NOFOLLOW but cannot
  // turn a read-only open into a writable one. A bad combination of options returns before the
  // file is touched.
  i32 flags = O_CLOEXEC | TARN_TRY(opts.get_access_mode()) | TARN_TRY(opts.get_creation_mode()) |
              (opts.custom_flags & ~O_ACCMODE);
  int fd = TARN_TRY(cvt_r([&] { return ::open64(p.as_ptr(), flags, opts.mode); }));
  return Ok(File(FileDesc(fd)));
}

io::Result<FileAttr> File::file_attr() const {
  int fd = fd_.raw();
  // An empty path with AT_EMPTY_PATH makes statx describe the descriptor itself, so the answer
  // stays right after the file has been renamed or unlinked.
  return attr_of(fd, "", AT_EMPTY_PATH, [fd](struct stat64* st) { return ::fstat64(fd, st); });
}

io::Result<Unit> File::fsync() const {
  TARN_TRY(cvt_r([this] { return ::fsync(fd_.raw()); }));
  return Ok();
}

io::Result<Unit> File::datasync() const {
  TARN_TRY(cvt_r([this] { return ::fdatasync(fd_.raw()); }));
  return Ok();
}

io::Result<Unit> File::truncate(u64 size) const {
  // off64_t is signed: a size of 2^63 would turn negative in the cast below, so it is refused here
  // as invalid input.
  if (size > static_cast<u64>(INT64_MAX))
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, IntConversionError{}));
  TARN_TRY(cvt_r([&] { return ::ftruncate64(fd_.raw(), static_cast<off64_t>(size)); }));
  return Ok();
}

io::Result<Unit> File::set_permissions(FilePermissions perm) const {
  TARN_TRY(cvt_r([&] { return ::fchmod(fd_.raw(), perm.mode()); }));
  return Ok();
}

// Both descriptors share one file position and one set of status flags, so a seek through either
// moves the other.
io::Result<File> File::duplicate() const { return Ok(File(TARN_TRY(fd_.duplicate()))); }

io::Result<u64> File::seek(io::SeekFrom pos) const {
  int whence = pos.tag == io::SeekFrom::Start ? SEEK_SET : pos.tag == io::SeekFrom::End ? SEEK_END : SEEK_CUR;
  // The start offset is unsigned and is cast without a check; a value above INT64_MAX reaches
  // lseek64 as a negative offset. The other two forms are signed already and may point backwards.
  off64_t off = pos.tag == io::SeekFrom::Start ? static_cast<off64_t>(pos.start) : pos.offset;
  off64_t n = TARN_TRY(cvt(::lseek64(fd_.raw(), off, whence)));
  return Ok(static_cast<u64>(n));
}

core::fmt::Result File::fmt_debug(core::fmt::Formatter& f) const {
  int fd = fd_.raw();
  auto b = f.debug_struct("File");
  b.field("fd", fd);
  char link[32];
  // The prefix has 14 characters and an int at most 11, so the text fits in 32 bytes with its NUL
  // and n is the true length.
  int n = ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  auto p = readlink(Path::from_bytes(Bytes(reinterpret_cast<const u8*>(link), static_cast<usize>(n))));
  // Path and access mode are extras: when either lookup fails, its fields are left out and the
  // formatting goes on.
  if (p.is_ok()) b.field("path", p.value());
  int mode = ::fcntl(fd, F_GETFL);
  if (mode != -1) {
    switch (mode & O_ACCMODE) {
      case O_RDONLY: b.field("read", true).field("write", false); break;
      case O_WRONLY: b.field("read", false).field("write", true); break;
      case O_RDWR: b.field("read", true).field("write", true); break;
      default: break;
    }
  }
  return b.finish();
}

// ---- directories ----

InnerReadDir::~InnerReadDir() { (void)::closedir(dirp); }

io::Result<ReadDir> readdir(Path p) {
  PathBuf root = p.to_path_buf();
  CString c = TARN_TRY(cstr(p));
  DIR* d = ::opendir(c.as_ptr());
  if (d == nullptr) return Err(io::Error::last_os_error());
  // From here on the shared InnerReadDir owns the stream and closes it when the last holder,
  // iterator or entry, is gone.
  return Ok(ReadDir(Arc<InnerReadDir>::new_(d, static_cast<PathBuf&&>(root))));
}



Option<io::Result<DirEntry>> ReadDir::next() {
  auto r = next_record();
  if (r.is_err()) return Some(io::Result<DirEntry>(Err(static_cast<decltype(r)&&>(r).error())));
  if (r.value() == nullptr) return None;
  return Some(Ok(DirEntry::From{*r.value(), share()}));
}


void DirEntry::copy_name(const struct dirent64& e) {
  usize n = ::strnlen(e.d_name, sizeof e.d_name - 1);
  if (n <= SHORT) {
    len_ = static_cast<u8>(n);
    ::memcpy(short_, e.d_name, n);
    short_[n] = 0;
  } else {
    len_ = LONG;
    short_[0] = 0;
    // The kernel ends every name with its NUL within the record.
    long_ = Vec<u8>::from_slice(Bytes(reinterpret_cast<const u8*>(e.d_name), n + 1)).into_boxed_slice();
  }
}

io::Result<FileAttr> DirEntry::metadata() const {
  // The name is looked up relative to the open directory, so the result is right even if that
  // directory has been renamed since. This is why the entry keeps the stream alive.
  int dfd = TARN_TRY(cvt(::dirfd(dir_->dirp)));
  const char* name = name_ptr();
  return attr_of(dfd, name, AT_SYMLINK_NOFOLLOW,
                 [&](struct stat64* st) { return ::fstatat64(dfd, name, st, AT_SYMLINK_NOFOLLOW); });
}

io::Result<FileType> DirEntry::file_type_slow() const {
  // lstat does not follow a final link, so a link is reported as a link and not as the type of its
  // target.
  FileAttr a = TARN_TRY(lstat(path().as_path()));
  return Ok(a.file_type());
}

io::Result<Unit> DirBuilder::mkdir(Path p) const {
  CString c = TARN_TRY(cstr(p));
  // The process umask still removes bits from mode: 0777 under a umask of 022 creates 0755.
  TARN_TRY(cvt(::mkdir(c.as_ptr(), mode)));
  return Ok();
}

// ---- names ----

namespace {
template <class F>
io::Result<Unit> on_path(Path p, F f) {
  CString c = TARN_TRY(cstr(p));
  TARN_TRY(cvt(f(c.as_ptr())));
  return Ok();
}
template <class F>
io::Result<Unit> on_paths(Path a, Path b, F f) {
  CString x = TARN_TRY(cstr(a));
  CString y = TARN_TRY(cstr(b));
  TARN_TRY(cvt(f(x.as_ptr(), y.as_ptr())));
  return Ok();
}
}  // namespace

io::Result<Unit> unlink(Path p) { return on_path(p, [](const char* c) { return ::unlink(c); }); }
io::Result<Unit> rmdir(Path p) { return on_path(p, [](const char* c) { return ::rmdir(c); }); }
io::Result<Unit> rename(Path from, Path to) {
  return on_paths(from, to, [](const char* a, const char* b) { return ::rename(a, b); });
}
io::Result<Unit> link(Path existing, Path new_path) {
  // With flags of 0 linkat does not follow existing: if that is a symbolic link, the new name is a
  // hard link to the link itself.
  return on_paths(existing, new_path, [](const char* a, const char* b) { return ::linkat(AT_FDCWD, a, AT_FDCWD, b, 0); });
}
io::Result<Unit> symlink(Path text, Path new_path) {
  // The text is stored as given and need not name anything that exists. A relative text is later
  // resolved from the directory of the link, not from the current one.
  return on_paths(text, new_path, [](const char* a, const char* b) { return ::symlink(a, b); });
}

io::Result<PathBuf> readlink(Path p) {
  CString c = TARN_TRY(cstr(p));
  Vec<u8> buf = Vec<u8>::with_capacity(256);
  for (;;) {
    isize n = TARN_TRY(cvt(::readlink(c.as_ptr(), reinterpret_cast<char*>(buf.as_ptr()), buf.capacity())));
    // readlink cuts silently and adds no NUL, so only a count below the capacity proves that the
    // text is whole. If the buffer holds 256 bytes, a target of 300 fills it and is read again
    // after growing; one of exactly 256 also takes a second round.
    if (static_cast<usize>(n) != buf.capacity()) {
      buf.set_len(static_cast<usize>(n));
      buf.shrink_to_fit();
      return Ok(path_from(static_cast<Vec<u8>&&>(buf)));
    }
    // The text may have been cut: one byte past the length at least doubles.
    buf.set_len(buf.capacity());
    // reserve counts from the length, so the vector has to look full for one more byte to force
    // growth. The length then returns to 0, since the next round writes from the start.
    buf.reserve(1);
    buf.set_len(0);
  }
}

io::Result<PathBuf> canonicalize(Path p) {
  CString c = TARN_TRY(cstr(p));
  char* r = ::realpath(c.as_ptr(), nullptr);
  if (r == nullptr) return Err(io::Error::last_os_error());
  // realpath allocated the result because it was given a null buffer. The bytes are copied into
  // the PathBuf before that buffer is freed.
  PathBuf out = PathBuf::from(Path::from_bytes(Bytes(reinterpret_cast<const u8*>(r), ::strlen(r))));
  ::free(r);
  return Ok(static_cast<PathBuf&&>(out));
}

io::Result<Unit> set_perm(Path p, FilePermissions perm) {
  CString c = TARN_TRY(cstr(p));
  TARN_TRY(cvt_r([&] { return ::chmod(c.as_ptr(), perm.mode()); }));
  return Ok();
}

// ---- copy ----

namespace {

::std::atomic<bool> KERNEL_COPY{true};

// Errors that mean "this kernel path cannot copy these files" rather than
// "the copy failed": seen before the first byte, they send the copy on to
// the next way.
bool unsupported(int e) {
  return e == ENOSYS || e == EXDEV || e == EINVAL || e == EOPNOTSUPP || e == EPERM || e == EBADF ||
         e == ETXTBSY || e == EOVERFLOW;
}

enum class Kernel { Done, Fallback };

// Loops a kernel copy call until the end of the source; `Fallback` when it
// could not start (a zero at the start may be a file whose size the kernel
// does not know, such as those of /proc, so it falls back too).
template <class F>
io::Result<Kernel> kernel_copy(u64& written, F call) {
  // Each call asks for at most 1 GiB, which keeps the count well inside isize. A larger source
  // takes several rounds, and a final 0 marks its end.
  constexpr usize CHUNK = 1u << 30;
  for (;;) {
    isize n = call(CHUNK);
    if (n == -1) {
      int e = errno;
      if (e == EINTR) continue;
      // Once bytes have been written the same error codes are reported as failures, because the
      // next way would start its count from nothing.
      if (written == 0 && unsupported(e)) return Ok(Kernel::Fallback);
      return Err(io::Error::from_raw_os_error(e));
    }
    if (n == 0) return Ok(written == 0 ? Kernel::Fallback : Kernel::Done);
    written += static_cast<u64>(n);
  }
}

}  // namespace

io::Result<u64> copy(Path from, Path to) {
  // Opened without blocking: opening a FIFO would otherwise wait for a
  // writer before its type could be looked at. Only a regular file goes on,
  // and it reads as it would have without the flag.
  OpenOptions ro;
  ro.read = true;
  ro.custom_flags = O_NONBLOCK;
  File reader = TARN_TRY(File::open(from, ro));
  FileAttr meta = TARN_TRY(reader.file_attr());
  if (!meta.file_type().is_file())
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, "the source path is not an existing regular file"));
  TARN_TRY(reader.fd().set_nonblocking(false));
  u32 perm = meta.as_inner().st_mode;
  // Opened without O_TRUNC and truncated only once it is known not to be
  // the source itself (the same path, or a hard link to it): truncating
  // that would destroy the very bytes to be copied.
  OpenOptions wo;
  wo.write = true;
  wo.create = true;
  wo.mode = perm;
  File writer = TARN_TRY(File::open(to, wo));
  FileAttr dest = TARN_TRY(writer.file_attr());
  if (dest.file_type().is_file()) {
    const struct stat64 &a = meta.as_inner(), &b = dest.as_inner();
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      return Err(io::Error::new_(io::ErrorKind::InvalidInput, "the source and destination are the same file"));
    // An empty file (one just created) needs no truncating, and on ext4 a
    // truncation to zero makes the close wait for all the new data to be
    // written out.
    if (b.st_size != 0) TARN_TRY(writer.truncate(0));
    TARN_TRY(writer.set_permissions(FilePermissions(perm)));
  }

  u64 written = 0;
  int in = reader.fd().raw(), out = writer.fd().raw();
  if (KERNEL_COPY.load(::std::memory_order_relaxed)) {
    Kernel k = TARN_TRY(kernel_copy(written, [&](usize n) {
      return static_cast<isize>(::copy_file_range(in, nullptr, out, nullptr, n, 0));
    }));
    if (k == Kernel::Done) return Ok(written);
    k = TARN_TRY(kernel_copy(written, [&](usize n) { return static_cast<isize>(::sendfile(out, in, nullptr, n)); }));
    if (k == Kernel::Done) return Ok(written);
  }
  return io::copy(reader, writer);
}

// ---- the level stack of the walks ----

namespace {

io::Error last() { return io::Error::last_os_error(); }

}  // namespace

DirLevels::~DirLevels() {
  for (const DirLevel& l : levels_) {
    if (l.dir != nullptr)
      (void)::closedir(l.dir);
    else
      ::close(l.fd);
  }
}

io::Result<Unit> DirLevels::push(int fd, usize mark, u64 dev, u64 ino) {
  if (levels_.len() > KEEP_STREAMS) {
    // The parent gives up its stream but not its descriptor.
    DirLevel& parent = top();
    int keep = ::fcntl(parent.fd, F_DUPFD_CLOEXEC, 0);
    if (keep == -1) {
      io::Error e = last();
      ::close(fd);
      return Err(static_cast<io::Error&&>(e));
    }
    parent.pos = ::telldir(parent.dir);
    (void)::closedir(parent.dir);
    parent.dir = nullptr;
    parent.fd = keep;
  }
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    io::Error e = last();
    ::close(fd);
    return Err(static_cast<io::Error&&>(e));
  }
  levels_.push(DirLevel{fd, d, mark, 0, dev, ino});
  return Ok();
}

DirLevel DirLevels::pop() {
  DirLevel l = *levels_.pop();
  if (l.dir != nullptr)
    (void)::closedir(l.dir);
  else
    ::close(l.fd);
  return l;
}

io::Result<Unit> DirLevels::reopen_top(Reopen how) {
  DirLevel& t = top();
  if (t.dir != nullptr) return Ok();
  DIR* d = ::fdopendir(t.fd);
  if (d == nullptr) return Err(last());
  t.dir = d;
  // The descriptor's offset is where the earlier stream's reading ahead
  // stopped, not where its reader was.
  if (how == Reopen::Rewind)
    ::rewinddir(d);
  else
    ::seekdir(d, t.pos);
  return Ok();
}

// ---- removing a tree ----

namespace {

// Removes a tree below a root by descriptor; what was removed is gone by the
// time a level gets its stream back, so reading it again from the start
// finds only what is left.
class TreeWalk {
 public:
  // Removes everything below the directory named `root` (relative to the
  // working directory), then the directory itself. Every step below the
  // root is relative to a descriptor, and no link is followed, so a
  // directory replaced by a link during the walk cannot lead outside the
  // tree.
  io::Result<Unit> run(const char* root) {
    int fd = ::openat(AT_FDCWD, root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) return Err(last());
    TARN_TRY(enter(fd, root));
    while (!levels_.is_empty()) {
      errno = 0;
      struct dirent64* e = ::readdir64(levels_.top().dir);
      if (e == nullptr) {
        if (errno != 0) return Err(last());
        TARN_TRY(leave());
        continue;
      }
      if (detail::dot_or_dotdot(e->d_name)) continue;
      TARN_TRY(remove_entry(*e));
    }
    return Ok();
  }

 private:
  const char* name_at(usize at) const { return reinterpret_cast<const char*>(names_.as_ptr()) + at; }

  // `fd` is owned from here on, error or not. `name` may lie in the
  // parent's stream buffer, so it is copied before anything else.
  io::Result<Unit> enter(int fd, const char* name) {
    usize at = names_.len();
    names_.extend_from_slice(Bytes(reinterpret_cast<const u8*>(name), ::strlen(name) + 1));
    return levels_.push(fd, at);
  }

  // The deepest directory is empty: remove it and go back to its parent.
  io::Result<Unit> leave() {
    DirLevel l = levels_.pop();
    int parent = levels_.is_empty() ? AT_FDCWD : levels_.top().fd;
    if (::unlinkat(parent, name_at(l.mark), AT_REMOVEDIR) == -1) return Err(last());
    names_.truncate(l.mark);
    if (levels_.is_empty()) return Ok();
    return levels_.reopen_top(DirLevels::Reopen::Rewind);
  }

  io::Result<Unit> remove_entry(const struct dirent64& e) {
    int dir = levels_.top().fd;
    unsigned char t = e.d_type;
    if (t == DT_UNKNOWN) {
      struct stat64 st;
      if (::fstatat64(dir, e.d_name, &st, AT_SYMLINK_NOFOLLOW) == -1) return Err(last());
      t = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (t != DT_DIR) {
      if (::unlinkat(dir, e.d_name, 0) == -1) return Err(last());
      return Ok();
    }
    int fd = ::openat(dir, e.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) {
      int err = errno;
      // An entry that is no longer a directory (now a link or a file) is
      // removed itself, never what it points to.
      if (err == ELOOP || err == ENOTDIR) {
        if (::unlinkat(dir, e.d_name, 0) == -1) return Err(last());
        return Ok();
      }
      return Err(io::Error::from_raw_os_error(err));
    }
    return enter(fd, e.d_name);
  }

  DirLevels levels_;
  Vec<u8> names_;  // each level's name with its NUL, in order of depth
};

}  // namespace

io::Result<Unit> remove_dir_all(Path p) {
  FileAttr a = TARN_TRY(lstat(p));
  if (a.file_type().is_symlink()) return unlink(p);
  CString c = TARN_TRY(cstr(p));
  TreeWalk walk;
  return walk.run(c.as_ptr());
}


// ---- walking a tree ----

Walk::Walk(Path root) { path_.extend_from_slice(root.as_bytes()); }

WalkStep Walk::error(int err, usize depth) { return WalkStep{WalkStep::Error, false, false, 0, depth, 0, err, false}; }

WalkStep Walk::next() {
  for (;;) {
    WalkStep s = step();
    // Errors come at every depth: a shallow one may hide a whole subtree.
    if (s.kind == WalkStep::Entry && s.depth < min_depth) continue;
    return s;
  }
}

void Walk::defer(WalkStep s, usize mark) { deferred_.push(Deferred{s, mark}); }

void Walk::defer_dir(usize mark) { defer(*dirs_.pop(), mark); }

WalkStep Walk::step() {
  if (!deferred_.is_empty()) {
    Deferred d = deferred_.remove(0);
    path_.truncate(d.mark);
    return d.step;
  }
  if (!started_) {
    started_ = true;
    if (::memchr(path_.as_ptr(), 0, path_.len()) != nullptr) return error(EINVAL, 0);
    path_.push(0);
    const char* root = reinterpret_cast<const char*>(path_.as_ptr());
    struct stat64 st;
    int r = ::fstatat64(AT_FDCWD, root, &st, AT_SYMLINK_NOFOLLOW);
    int err = errno;
    bool is_link = r == 0 && S_ISLNK(st.st_mode), followed = false;
    if (is_link && follow_links && ::fstatat64(AT_FDCWD, root, &st, 0) == 0) followed = S_ISDIR(st.st_mode);
    (void)path_.pop();
    if (r == -1) return error(err, 0);
    u32 mode = st.st_mode & S_IFMT;
    WalkStep s{WalkStep::Entry, is_link, followed, mode, 0, st.st_ino, 0, false};
    if (!S_ISDIR(mode) || max_depth == 0) return s;
    pending_ = true;
    pending_name_ = 0;
    pending_followed_ = followed;
    if (!contents_first) return s;
    pending_step_ = s;
  }
  for (;;) {
    if (pending_) {
      if (Option<WalkStep> s = enter_pending()) {
        // Not entered: the directory itself still comes, after its error.
        if (contents_first) defer(pending_step_, path_.len());
        return *s;
      }
      if (contents_first) dirs_.push(pending_step_);
    }
    if (levels_.is_empty()) return WalkStep{WalkStep::End, false, false, 0, 0, 0, 0, false};
    if (levels_.top().dir == nullptr) {
      if (auto r = levels_.reopen_top(DirLevels::Reopen::Resume); r.is_err()) {
        DirLevel l = levels_.pop();
        path_.truncate(l.mark);
        if (contents_first) defer_dir(l.mark);
        return error(r.error().raw_os_error().unwrap_or(EIO), levels_.len());
      }
    }
    errno = 0;
    const struct dirent64* e = ::readdir64(levels_.top().dir);
    if (e == nullptr) {
      int err = errno;
      DirLevel l = levels_.pop();
      if (err == 0 && !contents_first) continue;
      path_.truncate(l.mark);
      if (contents_first) defer_dir(l.mark);
      if (err == 0) return step();
      return error(err, levels_.len());
    }
    if (detail::dot_or_dotdot(e->d_name)) continue;
    WalkStep s = entry_of(*e);
    // Contents first, a directory to enter waits for what is in it.
    if (contents_first && pending_) {
      pending_step_ = s;
      continue;
    }
    return s;
  }
}

WalkStep Walk::entry_of(const struct dirent64& e) {
  const DirLevel& dir = levels_.top();
  usize depth = levels_.len();
  path_.truncate(dir.mark);
  if (dir.mark != 0 && path_[dir.mark - 1] != '/') path_.push('/');
  usize name_at = path_.len();
  path_.extend_from_slice(Bytes(reinterpret_cast<const u8*>(e.d_name), ::strlen(e.d_name)));
  u32 mode = DTTOIF(static_cast<u32>(e.d_type));
  struct stat64 st;
  if (e.d_type == DT_UNKNOWN) {
    if (::fstatat64(dir.fd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) == -1) return error(errno, depth);
    mode = st.st_mode & S_IFMT;
  }
  bool is_link = S_ISLNK(mode), followed = false;
  // A link whose target is missing stays a link.
  if (is_link && follow_links && ::fstatat64(dir.fd, e.d_name, &st, 0) == 0) {
    mode = st.st_mode & S_IFMT;
    followed = S_ISDIR(mode);
  }
  if (S_ISDIR(mode) && depth < max_depth) {
    pending_ = true;
    pending_name_ = name_at;
    pending_followed_ = followed;
  }
  return WalkStep{WalkStep::Entry, is_link, followed, mode, depth, e.d_ino, 0, false};
}

Option<WalkStep> Walk::enter_pending() {
  pending_ = false;
  usize depth = levels_.len();
  int at = levels_.is_empty() ? AT_FDCWD : levels_.top().fd;
  path_.push(0);
  const char* name = reinterpret_cast<const char*>(path_.as_ptr()) + pending_name_;
  int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (pending_followed_ ? 0 : O_NOFOLLOW));
  int err = errno;
  (void)path_.pop();
  if (fd == -1) return Some(error(err, depth));
  u64 dev = 0, ino = 0;
  if (follow_links) {
    struct stat64 st;
    if (::fstat64(fd, &st) == -1) {
      err = errno;
      ::close(fd);
      return Some(error(err, depth));
    }
    dev = st.st_dev;
    ino = st.st_ino;
    for (usize i = 0; i < levels_.len(); ++i) {
      if (levels_.at(i).dev == dev && levels_.at(i).ino == ino) {
        ::close(fd);
        WalkStep s = error(ELOOP, depth);
        s.cycle = true;
        return Some(s);
      }
    }
  }
  if (auto r = levels_.push(fd, path_.len(), dev, ino); r.is_err())
    return Some(error(r.error().raw_os_error().unwrap_or(EIO), depth));
  return None;
}

void Walk::skip_current_dir() {
  if (pending_) {
    pending_ = false;
  } else if (!levels_.is_empty()) {
    DirLevel l = levels_.pop();
    // Contents first, the directory whose rest is skipped still comes.
    if (contents_first) defer_dir(l.mark);
  }
}

namespace testing {
void set_statx_state(u8 state) { STATX_STATE.store(state, ::std::memory_order_relaxed); }
u8 statx_state() { return STATX_STATE.load(::std::memory_order_relaxed); }
void set_kernel_copy(bool on) { KERNEL_COPY.store(on, ::std::memory_order_relaxed); }
}  // namespace testing

}  // namespace tarn::std::sys::unix_::fs
