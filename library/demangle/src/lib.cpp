/*
 * Chooses the scheme of a symbol and stores the outcome in one value. demangle drops the link-time
 * suffix, offers the text to the legacy reader and then to the v0 one, and accepts what follows
 * the path only if it looks like an optimizer suffix. Printing goes by scheme_ alone and appends
 * the tail, so with None the text appears whole.
 */
#include "tarn/demangle/lib.hpp"

namespace tarn::tarnc_demangle {

namespace {

// Suffixes the optimizer appends and keeps: ".cold", ".part.0", ...
bool is_symbol_like_tail(Str rest) {
  if (rest.is_empty() || rest.data()[0] != '.') return false;
  for (char c : rest) {
    u8 b = static_cast<u8>(c);
    bool alnum = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    bool punct = (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
                 (b >= 0x7B && b <= 0x7E);
    if (!alnum && !punct) return false;
  }
  return true;
}

// The text without a ".llvm.<hex>" suffix that link-time optimization adds.
Str without_llvm_suffix(Str s) {
  static constexpr Str MARK = ".llvm.";
  for (usize i = 0; i + MARK.len() <= s.len(); ++i) {
    const void* dot = __builtin_memchr(s.data() + i, '.', s.len() - i);
    if (dot == nullptr) return s;
    // Jumps to the next dot; when the mark does not match there, the loop's increment steps past
    // it.
    i = static_cast<usize>(static_cast<const char*>(dot) - s.data());
    if (i + MARK.len() > s.len()) return s;
    if (__builtin_memcmp(s.data() + i, MARK.data(), MARK.len()) != 0) continue;
    for (usize j = i + MARK.len(); j < s.len(); ++j) {
      char c = s.data()[j];
      // "foo.llvm.1A2B" is cut to "foo", while "foo.llvm.xyz" is returned whole.
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '@')) return s;
    }
    return Str(s.data(), i);
  }
  return s;
}

}  // namespace

core::fmt::Result TryDemangleError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("TryDemangleError").field("_priv", Unit{}).finish();
}

Demangle demangle(Str s) {
  Demangle d;
  d.text_ = without_llvm_suffix(s);
  Str rest;
  // The two readers accept different prefixes, so at most one of them can match.
  if (Option<legacy::Parsed> l = legacy::demangle(d.text_)) {
    d.scheme_ = Demangle::Scheme::Legacy;
    d.legacy_ = l->demangle;
    rest = l->rest;
  } else if (Option<v0::Parsed> v = v0::demangle(d.text_)) {
    d.scheme_ = Demangle::Scheme::V0;
    d.v0_ = v->demangle;
    rest = v->rest;
  }
  // With no match, rest is still empty and scheme_ stays None. A rejected tail resets scheme_,
  // which makes fmt_display ignore the part already parsed.
  if (!rest.is_empty()) {
    if (is_symbol_like_tail(rest))
      d.tail_ = rest;
    else
      d.scheme_ = Demangle::Scheme::None;
  }
  return d;
}

Result<Demangle, TryDemangleError> try_demangle(Str s) {
  Demangle d = demangle(s);
  if (d.scheme() == Demangle::Scheme::None) return Err(TryDemangleError{});
  return Ok(d);
}

core::fmt::Result Demangle::fmt_display(core::fmt::Formatter& f) const {
  switch (scheme_) {
    case Scheme::None: return f.write_str(text_);
    case Scheme::Legacy:
      if (legacy_.fmt_display(f).is_err()) return core::fmt::ERR;
      break;
    case Scheme::V0:
      if (v0_.fmt_display(f).is_err()) return core::fmt::ERR;
      break;
  }
  return f.write_str(tail_);
}

}  // namespace tarn::tarnc_demangle
