// The examples of tarn::path in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::Path;
using tarn::PathBuf;

static int run() {
  //! [path]
  Path p = "/srv/www//site/index.html";  // borrowed, never normalised
  bool html = p.extension() == tarn::Some(tarn::ffi::OsStr::from_str("html"));
  Path dir = *p.parent();  // "/srv/www//site"
  bool same = dir == Path("/srv/www/site");  // compared by components
  Path rel = p.strip_prefix("/srv/www").unwrap();  // "site/index.html"
  tarn::String shown = tarn::format("{}", p.file_stem()->to_string_lossy());  // "index"
  //! [path]
  if (!html || !same || rel != Path("site/index.html") || shown != "index") return 1;

  //! [components]
  tarn::Vec<tarn::String> parts;
  for (tarn::ffi::OsStr part : Path("/a//b/./c/")) parts.push(tarn::String::from(part.to_str().unwrap()));
  // parts: "/", "a", "b", "c"
  auto first = Path("./x").components().next();  // a leading "." is kept: Component::CurDir
  //! [components]
  if (parts.len() != 4 || parts[0] != "/" || parts[3] != "c" || first->tag != tarn::path::Component::CurDir)
    return 2;

  //! [path_buf]
  PathBuf buf = PathBuf::from("/tmp");
  buf.push("logs");           // "/tmp/logs"
  buf.push("app.log");        // "/tmp/logs/app.log"
  buf.set_extension("1");     // "/tmp/logs/app.1"
  buf.pop();                  // "/tmp/logs"
  PathBuf other = buf.join("/etc");  // an absolute part replaces: "/etc"
  tarn::println("{}", buf.display());
  //! [path_buf]
  if (buf != Path("/tmp/logs") || other != Path("/etc")) return 3;

  //! [ancestors]
  tarn::usize n = 0;
  for (Path a : Path("a/b/c").ancestors()) n += a.as_bytes().len() > 0;  // "a/b/c", "a/b", "a", ""
  //! [ancestors]
  if (n != 3) return 4;
  return 0;
}

TARN_MAIN(run)
