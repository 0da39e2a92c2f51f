/*
 * Handles a symbol in two walks over the same bytes. demangle checks the prefix, the element
 * lengths, the closing "E" and the byte range, and returns a view of the elements with their
 * count, plus the text after them. Demangle::fmt_display walks the elements again with no bounds
 * checks, relying on what demangle verified. Both results point into the caller's text, which must
 * outlive them.
 */
#include "tarn/demangle/legacy.hpp"

#include "tarn/core/char_/convert.hpp"

namespace tarn::tarnc_demangle::legacy {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One element at `p`: its length digits and text; validated input only.
Str next_element(const char*& p) {
  // For "3foo3barE" this yields "foo" and leaves p on the second "3".
  usize n = 0;
  while (is_digit(*p)) n = n * 10 + static_cast<usize>(*p++ - '0');
  Str e(p, n);
  p += n;
  return e;
}

bool is_hash(Str e) {
  // The digits after "h" may be of either case, and a lone "h" passes too.
  if (e.len() == 0 || e.data()[0] != 'h') return false;
  for (usize i = 1; i < e.len(); ++i) {
    char c = e.data()[i];
    if (!(is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The character of a "$...$" escape, or none for an unknown one.
Option<Char> unescape(Str name) {
  struct Named {
    Str name;
    Char c;
  };
  static constexpr Named NAMED[] = {{"SP", U'@'}, {"BP", U'*'}, {"RF", U'&'}, {"LT", U'<'},
                                    {"GT", U'>'}, {"LP", U'('}, {"RP", U')'}, {"C", U','}};
  for (const Named& n : NAMED)
    if (n.name == name) return Some(n.c);
  // One to eight digits after the "u", so v cannot overflow 32 bits: "u7e" gives 0x7E, "~".
  if (name.len() < 2 || name.data()[0] != 'u' || name.len() > 9) return None;
  u32 v = 0;
  for (usize i = 1; i < name.len(); ++i) {
    char c = name.data()[i];
    u32 d;
    if (is_digit(c))
      d = static_cast<u32>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<u32>(c - 'a' + 10);
    else
      return None;
    v = v * 16 + d;
  }
  Option<Char> c = core::char_::from_u32(v);
  // Control characters are refused, so the caller prints such an escape as raw text instead.
  if (c.is_none() || v < 0x20 || (v >= 0x7F && v < 0xA0)) return None;
  return c;
}

core::fmt::Result write_element(core::fmt::Formatter& f, Str e) {
  const char* p = e.begin();
  const char* end = e.end();
  // The underscore before a leading escape is dropped: "_$LT$impl$GT$" prints as "<impl>".
  if (e.len() >= 2 && p[0] == '_' && p[1] == '$') ++p;
  while (p < end) {
    if (*p == '.') {
      bool two = p + 1 < end && p[1] == '.';
      if (f.write_str(two ? Str("::") : Str(".")).is_err()) return core::fmt::ERR;
      p += two ? 2 : 1;
    } else if (*p == '$') {
      const char* close = p + 1;
      while (close < end && *close != '$') ++close;
      Option<Char> c = close < end ? unescape(Str(p + 1, static_cast<usize>(close - p - 1))) : None;
      // An escape we cannot read: the rest goes out as it is.
      if (c.is_none()) return f.write_str(Str(p, static_cast<usize>(end - p)));
      if (f.write_char(*c).is_err()) return core::fmt::ERR;
      p = close + 1;
    } else {
      const char* q = p;
      while (q < end && *q != '$' && *q != '.') ++q;
      if (f.write_str(Str(p, static_cast<usize>(q - p))).is_err()) return core::fmt::ERR;
      p = q;
    }
  }
  return core::fmt::OK;
}

}  // namespace

Option<Parsed> demangle(Str s) {
  const char* p = s.begin();
  usize n = s.len();
  usize skip;
  if (n > 4 && p[0] == '_' && p[1] == 'Z' && p[2] == 'N')
    skip = 3;
  else if (n > 3 && p[0] == 'Z' && p[1] == 'N')
    skip = 2;
  else if (n > 5 && p[0] == '_' && p[1] == '_' && p[2] == 'Z' && p[3] == 'N')
    skip = 4;
  else
    return None;
  const char* body = p + skip;
  const char* end = s.end();
  usize count = 0;
  const char* q = body;
  for (;;) {
    if (q == end) return None;
    // Tested only where an element would start, so an "E" inside a name does not end the path.
    if (*q == 'E') break;
    if (!is_digit(*q)) return None;
    usize len = 0;
    while (q < end && is_digit(*q)) {
      usize d = static_cast<usize>(*q++ - '0');
      // Tests len * 10 + d against the largest usize before computing it, since the wrapped value
      // could pass the bounds check below.
      if (len > (~usize(0) - d) / 10) return None;
      len = len * 10 + d;
    }
    // Together with the required "E", this is what lets next_element read without an end pointer.
    if (len > static_cast<usize>(end - q)) return None;
    q += len;
    ++count;
  }
  ++q;
  // Only a tail such as ".cold" may follow the path: C++ names that parse
  // this far ("_ZN3foo3barEv") stop here, before the byte check.
  if (q < end && *q != '.') return None;
  // Checked last: most names that are not ours fail sooner.
  for (const char* c = body; c < end; ++c)
    if (static_cast<u8>(*c) >= 0x80) return None;
  return Some(Parsed{Demangle{Str(body, static_cast<usize>(q - body)), count},
                     Str(q, static_cast<usize>(end - q))});
}

core::fmt::Result Demangle::fmt_display(core::fmt::Formatter& f) const {
  const char* p = inner.begin();
  for (usize i = 0; i < element_count; ++i) {
    Str e = next_element(p);
    // Leaves the loop before the separator is written, so no trailing "::" remains.
    if (f.alternate() && i + 1 == element_count && is_hash(e)) break;
    if (i > 0 && f.write_str("::").is_err()) return core::fmt::ERR;
    if (write_element(f, e).is_err()) return core::fmt::ERR;
  }
  return core::fmt::OK;
}

}  // namespace tarn::tarnc_demangle::legacy
