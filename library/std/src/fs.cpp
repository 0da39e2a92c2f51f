/*
 * Implements the out-of-line part of the file-system API as a thin layer over `sys_fs`. A call
 * passes its path down, `TARN_TRY` returns early with the error if the system layer fails, and a
 * successful raw result is wrapped in its public type. The whole-file helpers work through a
 * `File` local to the call, so the descriptor is closed on every return. The `Path` and `PathBuf`
 * methods at the end forward to the free functions, and recursive directory creation in turn
 * relies on `Path::is_dir`.
 */
#include "tarn/std/fs.hpp"

namespace tarn::std::fs {

core::fmt::Result Metadata::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("Metadata")
      .field("file_type", file_type())
      .field("is_dir", is_dir())
      .field("is_file", is_file())
      .field("permissions", permissions())
      .field("modified", modified())
      .field("accessed", accessed())
      .field("created", created())
      .finish();
}

io::Result<Metadata> metadata(Path p) {
  auto a = TARN_TRY(sys_fs::stat(p));
  return Ok(sys_common::Inner::from_inner<Metadata>(a));
}

io::Result<Metadata> symlink_metadata(Path p) {
  auto a = TARN_TRY(sys_fs::lstat(p));
  return Ok(sys_common::Inner::from_inner<Metadata>(a));
}

io::Result<ReadDir> read_dir(Path p) {
  auto r = TARN_TRY(sys_fs::readdir(p));
  return Ok(sys_common::Inner::from_inner<ReadDir>(static_cast<sys_fs::ReadDir&&>(r)));
}

// The path is looked up again at each call, so the result can differ from the type recorded during
// the walk.
io::Result<Metadata> WalkEntry::metadata() const { return followed_ ? fs::metadata(path()) : symlink_metadata(path()); }

core::fmt::Result WalkError::fmt_display(core::fmt::Formatter& f) const {
  TARN_TRY(error_.fmt_display(f));
  TARN_TRY(f.write_str(" at "));
  return path().display().fmt_display(f);
}

core::fmt::Result WalkError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("WalkError").field("path", path()).field("depth", depth_).field("error", error_).finish();
}

Option<Result<WalkEntry, WalkError>> WalkDir::next() {
  sys_fs::WalkStep s = inner_.next();
  if (s.kind == sys_fs::WalkStep::End) return None;
  // The path is copied as raw bytes, so names that are not UTF-8 survive and the item owns its
  // path after the walk moves on.
  PathBuf p = PathBuf::from(ffi::OsString::from_vec(Vec<u8>::from_slice(inner_.path())));
  if (s.kind == sys_fs::WalkStep::Error)
    return Some(Result<WalkEntry, WalkError>(
        Err(WalkError(static_cast<PathBuf&&>(p), s.depth, io::Error::from_raw_os_error(s.err), s.cycle))));
  return Some(Result<WalkEntry, WalkError>(
      Ok(WalkEntry(static_cast<PathBuf&&>(p), s.depth, s.mode, s.is_link, s.followed, s.ino))));
}

io::Result<Unit> DirBuilder::create(Path p) const {
  if (recursive_) return create_dir_all(p);
  return inner_.mkdir(p);
}

// A directory that another creator made in the meantime counts as success.
io::Result<Unit> DirBuilder::create_dir_all(Path p) const {
  if (p.components().next().is_none()) return Ok();
  auto r = inner_.mkdir(p);
  if (r.is_ok()) return r;
  // Only `NotFound` points to a missing parent. After any other error an existing directory still
  // counts as success, while a regular file at `p` keeps the first error.
  if (r.error().kind() != io::ErrorKind::NotFound) {
    if (p.is_dir()) return Ok();
    return r;
  }
  Option<Path> parent = p.parent();
  if (parent.is_none()) return Err(io::Error::new_(io::ErrorKind::Other, "failed to create whole tree"));
  // With only "a" present, "a/b/c" first fails with `NotFound`, this call makes "a/b", and the
  // second `mkdir` then makes "c".
  TARN_TRY(create_dir_all(*parent));
  auto again = inner_.mkdir(p);
  if (again.is_ok() || p.is_dir()) return Ok();
  return again;
}

namespace {
// The file's size plus one, so the final zero-length read needs no growth;
// 0 when the size is unknown.
usize initial_capacity(const File& f) {
  auto m = f.metadata();
  // A failed metadata call is not reported, because the capacity is only a hint. A 100-byte file
  // gives 101.
  return m.is_ok() ? static_cast<usize>(m.value().len() + 1) : 0;
}
}  // namespace

io::Result<Vec<u8>> read(Path p) {
  File f = TARN_TRY(File::open(p));
  Vec<u8> bytes = Vec<u8>::with_capacity(initial_capacity(f));
  TARN_TRY(f.read_to_end(bytes));
  return Ok(static_cast<Vec<u8>&&>(bytes));
}

io::Result<String> read_to_string(Path p) {
  File f = TARN_TRY(File::open(p));
  String s = String::with_capacity(initial_capacity(f));
  TARN_TRY(f.read_to_string(s));
  return Ok(static_cast<String&&>(s));
}

io::Result<Unit> write(Path p, Bytes contents) {
  File f = TARN_TRY(File::create(p));
  // `create` has already emptied an existing file, so an error here can leave it empty or partly
  // written.
  return f.write_all(contents);
}

}  // namespace tarn::std::fs

namespace tarn::std::path {

io::Result<fs::Metadata> Path::metadata() const { return fs::metadata(*this); }
io::Result<fs::Metadata> Path::symlink_metadata() const { return fs::symlink_metadata(*this); }
io::Result<PathBuf> Path::canonicalize() const { return fs::canonicalize(*this); }
io::Result<PathBuf> Path::read_link() const { return fs::read_link(*this); }
io::Result<fs::ReadDir> Path::read_dir() const { return fs::read_dir(*this); }
// Any error gives false, so a link whose target is missing, or a path that may not be searched,
// counts as absent.
bool Path::exists() const { return fs::metadata(*this).is_ok(); }
bool Path::is_file() const {
  auto m = fs::metadata(*this);
  return m.is_ok() && m.value().is_file();
}
bool Path::is_dir() const {
  auto m = fs::metadata(*this);
  return m.is_ok() && m.value().is_dir();
}

io::Result<fs::Metadata> PathBuf::metadata() const { return fs::metadata(as_path()); }
io::Result<fs::Metadata> PathBuf::symlink_metadata() const { return fs::symlink_metadata(as_path()); }
io::Result<fs::ReadDir> PathBuf::read_dir() const { return fs::read_dir(as_path()); }

}  // namespace tarn::std::path
