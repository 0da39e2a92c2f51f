/*
 * Finds the structure of a path by walking its bytes from both ends, and answers the path queries
 * and edits from that walk. `Components` holds a shrinking view of the bytes plus one state for
 * each end; a step cuts bytes off its end, and the walk is over once the front state passes the
 * back state. Comparison, prefix and suffix tests, parent and file name all run on copies of this
 * iterator, so they share its rules for repeated separators and ".". The results are views into
 * the original bytes, and `PathBuf` relies on that when it turns a parent or a stem into a length
 * to truncate to.
 */
#include "tarn/std/path.hpp"

#include <cstring>

#include "tarn/core/panicking.hpp"

namespace tarn::std::path {

namespace {

bool bytes_eq(Bytes b, const char* lit, usize n) { return b.len() == n && ::memcmp(b.ptr, lit, n) == 0; }

::std::strong_ordering cmp_bytes(Bytes a, Bytes b) {
  usize n = a.len() < b.len() ? a.len() : b.len();
  // An empty view may hold a null pointer, which `memcmp` must not be given even for zero bytes.
  // When the shared length ties, the shorter one comes first: "ab" before "abc".
  int c = n ? ::memcmp(a.ptr, b.ptr, n) : 0;
  if (c != 0) return c <=> 0;
  return a.len() <=> b.len();
}

}  // namespace

usize Prefix::len() const {
  switch (tag) {
    case Verbatim: return 4 + first.len();
    // The separator between server and share counts only when there is a share. In the `UNC` form
    // a 3-byte server and a 2-byte share give 2 + 3 + 1 + 2 = 8.
    case VerbatimUNC: return 8 + first.len() + (second.is_empty() ? 0 : 1 + second.len());
    case VerbatimDisk: return 6;
    case DeviceNS: return 4 + first.len();
    case UNC: return 2 + first.len() + (second.is_empty() ? 0 : 1 + second.len());
    case Disk: return 2;
  }
  return 0;
}

core::fmt::Result Prefix::fmt_debug(core::fmt::Formatter& f) const {
  switch (tag) {
    case Verbatim: return f.debug_tuple("Verbatim").field(first).finish();
    case VerbatimUNC: return f.debug_tuple("VerbatimUNC").field(first).field(second).finish();
    case VerbatimDisk: return f.debug_tuple("VerbatimDisk").field(disk).finish();
    case DeviceNS: return f.debug_tuple("DeviceNS").field(first).finish();
    case UNC: return f.debug_tuple("UNC").field(first).field(second).finish();
    case Disk: return f.debug_tuple("Disk").field(disk).finish();
  }
  return core::fmt::OK;
}

::std::strong_ordering operator<=>(const Prefix& a, const Prefix& b) {
  // Only the fields that the form uses are compared, so leftover values in the others do not
  // affect equality, which is built on this ordering.
  if (a.tag != b.tag) return a.tag <=> b.tag;
  switch (a.tag) {
    case Prefix::VerbatimDisk:
    case Prefix::Disk: return a.disk <=> b.disk;
    case Prefix::VerbatimUNC:
    case Prefix::UNC: {
      auto c = cmp_bytes(a.first.as_bytes(), b.first.as_bytes());
      return c != 0 ? c : cmp_bytes(a.second.as_bytes(), b.second.as_bytes());
    }
    default: return cmp_bytes(a.first.as_bytes(), b.first.as_bytes());
  }
}

core::fmt::Result PrefixComponent::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("PrefixComponent").field("raw", raw).field("parsed", parsed).finish();
}

core::fmt::Result Component::fmt_debug(core::fmt::Formatter& f) const {
  switch (tag) {
    case Prefix: {
      // `prefix()` parses the raw bytes again; when they are no prefix, the bytes themselves are
      // shown instead.
      Option<PrefixComponent> p = prefix();
      if (p.is_some()) return f.debug_tuple("Prefix").field(*p).finish();
      return f.debug_tuple("Prefix").field(normal).finish();
    }
    case RootDir: return f.write_str("RootDir");
    case CurDir: return f.write_str("CurDir");
    case ParentDir: return f.write_str("ParentDir");
    case Normal: return f.debug_tuple("Normal").field(normal).finish();
  }
  return core::fmt::OK;
}

::std::strong_ordering operator<=>(const Component& a, const Component& b) {
  if (a.tag != b.tag) return a.tag <=> b.tag;
  if (a.tag == Component::Prefix) {
    // Parsed prefixes by what they name; raw bytes that are none (built by
    // hand) before them, in byte order.
    Option<PrefixComponent> x = a.prefix(), y = b.prefix();
    if (x.is_some() && y.is_some()) return *x <=> *y;
    if (x.is_some() != y.is_some()) return x.is_some() <=> y.is_some();
    return cmp_bytes(a.normal.as_bytes(), b.normal.as_bytes());
  }
  if (a.tag == Component::Normal) return cmp_bytes(a.normal.as_bytes(), b.normal.as_bytes());
  return ::std::strong_ordering::equal;
}

Str state_name(State s) {
  switch (s) {
    case State::Prefix: return "Prefix";
    case State::StartDir: return "StartDir";
    case State::Body: return "Body";
    case State::Done: return "Done";
  }
  return "Done";
}

Components::Components(Bytes path) : path_(path), prefix_(parse_prefix(path)) {
  usize plen = prefix_.is_some() ? prefix_->len() : 0;
  // The length test guards the read just past the prefix. The flag describes the original path and
  // stays set after the root has been yielded; the states tell whether the slash is still in
  // `path_`.
  has_physical_root_ = path.len() > plen && path.ptr[plen] == '/';
}

bool Components::has_root() const {
  return has_physical_root_ || (prefix_.is_some() && prefix_->has_implicit_root());
}

usize Components::prefix_remaining() const {
  // Once the front has left the `Prefix` state, the prefix bytes are no longer in `path_` and must
  // not be counted again.
  return front_ == State::Prefix && prefix_.is_some() ? prefix_->len() : 0;
}

// Whether `path_` still opens with a "." that is a component of its own. It holds for "." and
// "./a", but not for ".a" or, because of the root, "/./a". The answer only has meaning while the
// front has not passed `StartDir`, as later a "." at the start is an ordinary skipped piece.
bool Components::include_cur_dir() const {
  if (has_root()) return false;
  Bytes rest = path_.from(prefix_remaining());
  return bytes_eq(rest, ".", 1) || (rest.len() >= 2 && rest.ptr[0] == '.' && rest.ptr[1] == '/');
}

usize Components::len_before_body() const {
  // Relies on the numeric order of `State`. The sum is the number of leading bytes that the back
  // must leave alone: 1 for "/a" (the root) and 1 for "./a" (the dot), but 0 once the front is in
  // the body.
  bool start = front_ <= State::StartDir;
  return prefix_remaining() + (start && has_physical_root_ ? 1 : 0) +
         (start && include_cur_dir() ? 1 : 0);
}

// None means that the piece yields nothing, not that the path has ended: callers still drop its
// bytes and go on.
Option<Component> Components::classify(Bytes b) const {
  if (b.len() == 0 || bytes_eq(b, ".", 1)) return None;
  if (bytes_eq(b, "..", 2)) return Some(Component::parent_dir());
  return Some(Component::normal_(OsStr::from_bytes(b)));
}

Components::Step Components::parse_next_component() const {
  const void* sep = path_.len() ? ::memchr(path_.ptr, '/', path_.len()) : nullptr;
  // The size includes the separator after the piece, so each step makes progress. "a//b" goes as
  // "a" (size 2), an empty piece (size 1), then "b" (size 1).
  usize n = sep ? static_cast<usize>(static_cast<const u8*>(sep) - path_.ptr) : path_.len();
  return Step{n + (sep ? 1 : 0), classify(path_.to(n))};
}

Components::Step Components::parse_next_component_back() const {
  // The search starts after the prefix, root or leading dot, so the root slash is never taken for
  // a separator. For a fresh "/a/b" the body is "a/b", `at` is 2 and the size is 3 - 2 + 1 = 2,
  // which leaves "/a".
  usize start = len_before_body();
  Bytes body = path_.from(start);
  const void* sep = body.len() ? ::memrchr(body.ptr, '/', body.len()) : nullptr;
  usize at = sep ? static_cast<usize>(static_cast<const u8*>(sep) - body.ptr) + 1 : 0;
  return Step{body.len() - at + (sep ? 1 : 0), classify(body.from(at))};
}

void Components::trim_left() {
  while (!path_.is_empty()) {
    Step s = parse_next_component();
    // Stops before cutting, so the first real component stays in the path.
    if (s.comp.is_some()) return;
    path_ = path_.from(s.size);
  }
}

void Components::trim_right() {
  // The bound is worked out anew on each pass and keeps the root or leading dot: "//" is trimmed
  // to "/", not to nothing.
  while (path_.len() > len_before_body()) {
    Step s = parse_next_component_back();
    if (s.comp.is_some()) return;
    path_ = path_.to(path_.len() - s.size);
  }
}

// Runs the front's states until one yields a component. Each state is advanced before its
// component is returned, so a prefix, root or leading dot comes out once; a state with nothing to
// yield loops on to the next.
Option<Component> Components::next_slow() {
  while (!finished()) {
    switch (front_) {
      case State::Prefix: {
        front_ = State::StartDir;
        usize n = prefix_.is_some() ? prefix_->len() : 0;
        if (n != 0) {
          Bytes raw = path_.to(n);
          path_ = path_.from(n);
          return Some(Component::prefix_(OsStr::from_bytes(raw)));
        }
        break;
      }
      case State::StartDir:
        front_ = State::Body;
        if (has_physical_root_) {
          path_ = path_.from(1);
          return Some(Component::root_dir());
        }
        // An implied root has no byte of its own, so `path_` is left as it is.
        if (prefix_.is_some() && prefix_->has_implicit_root() && !prefix_->is_verbatim())
          return Some(Component::root_dir());
        if (include_cur_dir()) {
          // Takes only the dot. "./a" leaves "/a", and the body step then skips the empty piece
          // before the slash.
          path_ = path_.from(1);
          return Some(Component::cur_dir());
        }
        break;
      case State::Body:
        if (!path_.is_empty()) {
          Step s = parse_next_component();
          path_ = path_.from(s.size);
          if (s.comp.is_some()) return s.comp;
        } else {
          front_ = State::Done;
        }
        break;
      case State::Done: core::panicking::panic("internal error: entered unreachable code");
    }
  }
  return None;
}

Option<Component> Components::next_back() {
  while (!finished()) {
    switch (back_) {
      case State::Body:
        // Mirrors `next_slow` from the other end: the body is used up down to the bytes that
        // belong to the start, and only then does the back move on to the root or dot.
        if (path_.len() > len_before_body()) {
          Step s = parse_next_component_back();
          path_ = path_.to(path_.len() - s.size);
          if (s.comp.is_some()) return s.comp;
        } else {
          back_ = State::StartDir;
        }
        break;
      case State::StartDir:
        back_ = State::Prefix;
        if (has_physical_root_) {
          // The body is gone by now, so the last byte left is the root's slash. If the front had
          // already taken the root, `finished()` would have ended the loop before this.
          path_ = path_.to(path_.len() - 1);
          return Some(Component::root_dir());
        }
        if (prefix_.is_some() && prefix_->has_implicit_root() && !prefix_->is_verbatim())
          return Some(Component::root_dir());
        if (include_cur_dir()) {
          path_ = path_.to(path_.len() - 1);
          return Some(Component::cur_dir());
        }
        break;
      case State::Prefix:
        back_ = State::Done;
        // Everything after the prefix has been cut away, so the whole of `path_` is the prefix
        // text.
        if (prefix_.is_some() && prefix_->len() != 0)
          return Some(Component::prefix_(OsStr::from_bytes(path_)));
        return None;
      case State::Done: core::panicking::panic("internal error: entered unreachable code");
    }
  }
  return None;
}

Path Components::as_path() const {
  Components c = *this;
  // Trims a copy, and only at an end that is in the body. After "a" is taken from "a//b" the view
  // is "/b"; without the trim the rest would look absolute.
  if (c.front_ == State::Body) c.trim_left();
  if (c.back_ == State::Body) c.trim_right();
  return Path::from_bytes(c.path_);
}

core::fmt::Result Components::fmt_debug(core::fmt::Formatter& f) const {
  struct List {
    Path p;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
      auto l = f.debug_list();
      Components c = p.components();
      for (Option<Component> x = c.next(); x.is_some(); x = c.next()) l.entry(*x);
      return l.finish();
    }
  };
  return f.debug_tuple("Components").field(List{as_path()}).finish();
}

core::fmt::Result Iter::fmt_debug(core::fmt::Formatter& f) const {
  struct List {
    Path p;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
      auto l = f.debug_list();
      Iter it = p.iter();
      for (Option<OsStr> x = it.next(); x.is_some(); x = it.next()) l.entry(*x);
      return l.finish();
    }
  };
  return f.debug_tuple("Iter").field(List{as_path()}).finish();
}

bool operator==(const Components& a, const Components& b) {
  // The same bytes in the same states yield the same components.
  if (a.path_ == b.path_ && a.front_ == b.front_ && a.back_ == b.back_ &&
      a.front_ == State::Prefix && a.back_ == State::Body)
    return true;
  // Other states need the full walk, since different bytes can still yield the same components, as
  // "a//b" and "a/b" do.
  return (a <=> b) == 0;
}

::std::strong_ordering operator<=>(const Components& a, const Components& b) {
  Components x = a, y = b;
  for (;;) {
    Option<Component> p = x.next(), q = y.next();
    // When one side ends first it is the lesser, so "a" sorts before "a/b"; when both end together
    // they are equal.
    if (p.is_none() || q.is_none()) return p.is_some() <=> q.is_some();
    auto c = *p <=> *q;
    if (c != 0) return c;
  }
}

namespace {

// On success, `iter` as it stood after the last component of `prefix`.
template <class Step>
Option<Components> iter_after(Components iter, Components prefix, Step step) {
  for (;;) {
    // Steps a copy, so that the step which finds `prefix` exhausted does not cost `iter` a
    // component. `y` is tested before `x`, so equal sequences match and an empty `prefix` matches
    // anything.
    Components trial = iter;
    Option<Component> x = step(trial), y = step(prefix);
    if (y.is_none()) return Some(iter);
    if (x.is_none() || !(*x == *y)) return None;
    iter = trial;
  }
}

Option<Component> fwd(Components& c) { return c.next(); }
Option<Component> back(Components& c) { return c.next_back(); }

struct Split {
  Option<OsStr> before, after;
};

// A name split at its last dot, as stem and extension.
Split rsplit_file_at_dot(OsStr name) {
  Bytes b = name.as_bytes();
  if (bytes_eq(b, "..", 2)) return {Some(name), None};
  const void* dot = b.len() ? ::memrchr(b.ptr, '.', b.len()) : nullptr;
  // A leading dot does not start an extension. Otherwise the last dot splits: in "a.tar.gz" it is
  // at 5, giving "a.tar" and "gz", while "x." gives "x" and an empty extension rather than none.
  if (!dot || dot == b.ptr) return {Some(name), None};
  usize i = static_cast<usize>(static_cast<const u8*>(dot) - b.ptr);
  return {Some(OsStr::from_bytes(b.to(i))), Some(OsStr::from_bytes(b.from(i + 1)))};
}

}  // namespace

Option<Path> Path::parent() const {
  Components c = components();
  Option<Component> last = c.next_back();
  if (last.is_none()) return None;
  switch (last->tag) {
    case Component::Normal:
    case Component::CurDir:
    // The front has not moved, so the result starts at the first byte of this path; `PathBuf::pop`
    // depends on that.
    case Component::ParentDir: return Some(c.as_path());
    default: return None;
  }
}

Option<OsStr> Path::file_name() const {
  Option<Component> last = components().next_back();
  if (last.is_some() && last->tag == Component::Normal) return Some(last->normal);
  return None;
}

Option<OsStr> Path::file_stem() const {
  Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  return rsplit_file_at_dot(*name).before;
}

Option<OsStr> Path::extension() const {
  Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  return rsplit_file_at_dot(*name).after;
}

bool Path::starts_with(Path base) const {
  return iter_after(components(), base.components(), fwd).is_some();
}

bool Path::ends_with(Path child) const {
  // Compares from the back, and a root in `child` must match too: "/a/b" does not end with "/b".
  return iter_after(components(), child.components(), back).is_some();
}

Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
  Option<Components> rest = iter_after(components(), base.components(), fwd);
  if (rest.is_none()) return Err(StripPrefixError{});
  // `as_path` drops leftover separators, so "/a//b" less "/a" is the relative "b".
  return Ok(rest->as_path());
}

void PathBuf::shrink_to(usize min, const Location& loc) {
  if (min > capacity()) core::panicking::panic("Tried to shrink to a larger capacity", loc);
  bytes().shrink_to(min);
}

// `p` may view this buffer (`b.push(b)`, `b.push(*b.parent())`).
void PathBuf::push(Path p) {
  Vec<u8>& v = bytes();
  Bytes src = p.as_bytes();
  if (p.is_absolute()) {
    // The new path replaces the old one: it may be a piece of it, so it is
    // moved down rather than copied after emptying the buffer.
    v.truncate(0);
    v.extend_from_slice(src);
    return;
  }
  // An empty buffer gets no separator, as that would make a relative `p` absolute. Pushing an
  // empty path still adds one: "a" becomes "a/".
  if (v.len() != 0 && v[v.len() - 1] != '/') {
    // The separator's growth carries a view of the old block over into the
    // new one; the append below does the same for its own growth.
    src = v.reserve_from(1, src);
    v.push('/');
  }
  v.extend_from_slice(src);
}

bool PathBuf::pop() {
  Option<Path> parent = as_path().parent();
  if (parent.is_none()) return false;
  // The parent is a leading piece of this buffer, so its length is the new length: "a/b/" is cut
  // to 1 byte.
  bytes().truncate(parent->as_bytes().len());
  return true;
}

void PathBuf::set_file_name(OsStr name) {
  // A path ending in ".." has no file name, so nothing is popped and the name is appended: "a/.."
  // with "x" becomes "a/../x". An absolute `name` replaces the whole path, as in `push`.
  if (file_name().is_some()) pop();
  push(Path(name));
}

bool PathBuf::set_extension(OsStr ext) {
  Option<OsStr> stem = file_stem();
  if (stem.is_none()) return false;
  Vec<u8>& v = bytes();
  // The stem is a view into this buffer, so its end gives an offset, which must be taken before
  // the buffer changes. For "a/b.txt/" it is 2 + 1 = 3, and the truncation removes the trailing
  // slash along with the old extension.
  usize end = static_cast<usize>(stem->as_bytes().ptr + stem->len() - v.as_ptr());
  v.truncate(end);
  if (!ext.is_empty()) {
    // `ext` may view this buffer (`b.set_extension(*b.file_stem())`).
    Bytes src = v.reserve_exact_from(ext.len() + 1, ext.as_bytes());
    // Room for the dot and the extension was reserved together, so neither append has to move the
    // block that `src` may view.
    v.push('.');
    v.extend_from_slice(src);
  }
  return true;
}

}  // namespace tarn::std::path
