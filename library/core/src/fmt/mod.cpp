/*
 * Runs a format request against a text sink and applies the fill, alignment, width, precision and
 * sign rules. The write loop alternates literal pieces with arguments, loads each placeholder's
 * options into a single Formatter and calls the argument's function, which may come back to the
 * pad functions here to lay out its text. Padding takes two steps: apply_padding writes the
 * leading cells and returns a PostPadding that the caller must write after the content. A sink
 * error stops the work at once, and text already written stays in the sink.
 */
#include "tarn/core/fmt/mod.hpp"

#include <cstring>

#include "tarn/core/panicking.hpp"

namespace tarn::core::fmt {

Result usize_marker(const void* value, Formatter*) {
  // Reading the word keeps the function distinct from any other with the
  // same body; it is never called by the engine.
  volatile usize sink = *static_cast<const usize*>(value);
  (void)sink;
  __builtin_trap();
}

// Serves as a type tag: resolve compares an argument's formatter with this address before reading
// its value as a usize. Calling the function ends in a trap.
const FormatFn USIZE_MARKER = &usize_marker;

usize char_count(Str s) {
  const u8* p = s.as_ptr();
  usize n = s.len();
  usize count = 0;
  usize i = 0;
  // A byte starts a character unless it is 0b10xxxxxx: count those eight at
  // a time.
  for (; i + 8 <= n; i += 8) {
    // Copying the bytes out allows a load from any address; a cast pointer would require
    // alignment.
    u64 w;
    ::memcpy(&w, p + i, 8);
    // The shift brings each byte's bit 6 up to bit 7, so a mask bit survives only where bit 7 is
    // set and bit 6 is clear. Bits carried into the next byte land in its bit 0 and are masked
    // off. For C3 A9 only A9 is marked, so the two bytes count as one character.
    u64 cont = w & ~(w << 1) & 0x8080808080808080ull;  // top bits 10
    count += 8 - static_cast<usize>(__builtin_popcountll(cont));
  }
  for (; i < n; ++i) count += (p[i] & 0xC0) != 0x80;
  return count;
}

namespace {

// A fill that is not a Unicode scalar value (only a hand-built request can
// carry one) would put invalid UTF-8 into the sink.
Char valid_fill(u32 c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return U'\uFFFD';
  return static_cast<Char>(c);
}

// When present is false the value is 0 and carries no meaning.
struct Count {
  bool present;
  usize value;
};

// Turns a width or precision request into a number, either given literally or taken from an
// argument. An index past the arguments panics; an argument without the usize tag counts as no
// request, since its value cannot be read as a usize.
Count resolve(const CountSpec& c, const ArgumentV1* args, usize nargs) {
  switch (c.tag) {
    case CountSpec::Exact:
      return {true, c.value};
    case CountSpec::FromArgument: {
      if (c.value >= nargs) core::panicking::panic_bounds_check(c.value, nargs);
      const ArgumentV1& a = args[c.value];
      if (a.formatter == USIZE_MARKER) return {true, *static_cast<const usize*>(a.value)};
      return {false, 0};
    }
    default:
      return {false, 0};
  }
}

}  // namespace

Result write(DynWrite out, const Arguments& args) {
  // The two words arrive in registers; copied as one aggregate, GCC stores
  // them to the stack and reloads them as one 16-byte word, which stalls
  // (the load cannot be forwarded from two stores). Keep them in registers.
  void* obj = out.object();
  const WriteVTable* vt = out.vtable();
  asm("" : "+r"(obj), "+r"(vt));
  Formatter f(DynWrite(obj, vt));
  const Str* pieces = args.pieces;
  usize n;
  // Without specs, the arguments are used in order and the Formatter keeps its initial options.
  // For "a{}b" there are two pieces and one argument, so n is 1 and the "b" is written after the
  // loop.
  if (args.specs == nullptr) {
    n = args.args_len < args.pieces_len ? args.args_len : args.pieces_len;
    for (usize k = 0; k < n; ++k) {
      if (pieces[k].len() != 0 && out.write_str(pieces[k]).is_err()) return ERR;
      const ArgumentV1& a = args.args[k];
      if (a.formatter(a.value, &f).is_err()) return ERR;
    }
  } else {
    n = args.specs_len < args.pieces_len ? args.specs_len : args.pieces_len;
    for (usize k = 0; k < n; ++k) {
      if (pieces[k].len() != 0 && out.write_str(pieces[k]).is_err()) return ERR;
      const PlaceholderSpec& s = args.specs[k];
      // The same Formatter serves all placeholders, so every option is assigned each time; one
      // left out would leak from the previous placeholder.
      f.fill_ = valid_fill(s.fill);
      f.align_ = s.align <= ALIGN_UNSET ? s.align : ALIGN_UNSET;
      f.flags_ = s.flags;
      Count w = resolve(s.width, args.args, args.args_len);
      f.has_width_ = w.present;
      f.width_ = w.value;
      Count p = resolve(s.precision, args.args, args.args_len);
      f.has_precision_ = p.present;
      f.precision_ = p.value;
      if (s.position >= args.args_len) core::panicking::panic_bounds_check(s.position, args.args_len);
      const ArgumentV1& a = args.args[s.position];
      if (a.formatter(a.value, &f).is_err()) return ERR;
    }
  }
  // After the loop n indexes the piece following the last argument, if there is one.
  if (n < args.pieces_len && out.write_str(pieces[n]).is_err()) return ERR;
  return OK;
}

// Succeeds only when the text exists as a single string already: no arguments and at most one
// piece. Several pieces would need joining, so they give None.
Option<Str> Arguments::as_str() const {
  if (args_len != 0) return None;
  if (pieces_len == 0) return Some(Str());
  if (pieces_len == 1) return Some(pieces[0]);
  return None;
}

usize Arguments::capacity_hint() const {
  usize s = 0;
  for (usize i = 0; i < pieces_len; ++i) s += pieces[i].len();
  if (args_len == 0) return s;
  if (pieces_len == 0) core::panicking::panic_bounds_check(0, 0);
  // A request that opens with a placeholder and has little literal text gives no useful estimate:
  // "{}, {}" has two literal bytes and yields 0. By contrast "x = {}" has four and yields 8.
  if (pieces[0].len() == 0 && s < 16) return 0;
  usize twice;
  // Zero is returned when doubling overflows, so the hint never wraps to a misleading size.
  if (__builtin_mul_overflow(s, usize{2}, &twice)) return 0;
  return twice;
}

// Nested requests run with a fresh Formatter on the same sink, so the outer placeholder's width
// and fill do not apply to them.
Result Arguments::fmt_display(Formatter& f) const { return write(f.sink(), *this); }
Result Arguments::fmt_debug(Formatter& f) const { return write(f.sink(), *this); }

Result Error::fmt_display(Formatter& f) const { return f.pad(description()); }
Result Error::fmt_debug(Formatter& f) const { return f.write_str("Error"); }

namespace {

// `n` copies of `fill`, written in chunks of whole characters rather than one
// call per cell.
Result write_fill(DynWrite out, Char fill, usize n) {
  if (n == 0) return OK;
  if (n == 1) return out.write_char(fill);
  u8 one[4];
  usize w = encode_utf8(fill, one);
  u8 buf[64];
  // Only whole characters go into the buffer, so no write splits one. A three-byte fill gives 21
  // per chunk, and 50 copies go out as 21, 21 and 8.
  usize per = sizeof buf / w;
  usize fill_n = n < per ? n : per;
  for (usize i = 0; i < fill_n; ++i)
    for (usize k = 0; k < w; ++k) buf[i * w + k] = one[k];
  while (n > 0) {
    usize c = n < per ? n : per;
    if (out.write_str(Str(buf, c * w)).is_err()) return ERR;
    n -= c;
  }
  return OK;
}

}  // namespace

Result PostPadding::write(Formatter& f) const { return write_fill(f.sink(), fill, padding); }

core::result::Result<PostPadding, Error> Formatter::apply_padding(usize padding, Alignment dflt) {
  // An unset alignment falls back to the caller's default: left for text, right for numbers.
  Alignment a = align_ >= ALIGN_UNSET ? dflt : static_cast<Alignment>(align_);
  usize pre, post;
  switch (a) {
    case Alignment::Left:
      pre = 0;
      post = padding;
      break;
    case Alignment::Center:
      pre = padding / 2;
      // The odd cell goes after the content: padding 5 splits into 2 and 3.
      post = (padding + 1) / 2;
      break;
    default:
      pre = padding;
      post = 0;
      break;
  }
  if (write_fill(out_, fill_, pre).is_err()) return core::result::Err(Error{});
  return core::result::Ok(PostPadding{fill_, post});
}

Result Formatter::pad(Str s) {
  if (!has_width_ && !has_precision_) return out_.write_str(s);
  if (has_precision_) {
    // Cut just before character number `precision`.
    const u8* p = s.as_ptr();
    // Counts character starts and cuts at the one numbered precision_. With precision 2, "aéb" is
    // cut at byte 3, keeping "aé"; a shorter string is left whole.
    usize seen = 0;
    for (usize i = 0; i < s.len(); ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        if (seen == precision_) {
          s = Str(p, i);
          break;
        }
        ++seen;
      }
    }
  }
  if (!has_width_) return out_.write_str(s);
  // Measured after the cut, and in characters, so that multi-byte text still lines up.
  usize chars = char_count(s);
  if (chars >= width_) return out_.write_str(s);
  auto post = apply_padding(width_ - chars, Alignment::Left);
  if (post.is_err()) return ERR;
  if (out_.write_str(s).is_err()) return ERR;
  return post.value().write(*this);
}

inline Result Formatter::write_prefix(Char sign, Option<Str> prefix) {
  if (sign != 0 && out_.write_char(sign).is_err()) return ERR;
  if (prefix.is_some()) return out_.write_str(*prefix);
  return OK;
}

// Expects digits without a sign. Their byte length is taken as their width, which holds for ASCII
// digits; the prefix appears only in the alternate form.
Result Formatter::pad_integral(bool is_nonnegative, Str prefix, Str digits) {
  // The common case: no width, no sign, no prefix.
  if (!has_width_ && is_nonnegative && (flags_ & (FLAG_SIGN_PLUS | FLAG_ALTERNATE)) == 0)
    return out_.write_str(digits);
  usize width = digits.len();
  Char sign = 0;
  if (!is_nonnegative) {
    sign = U'-';
    ++width;
  } else if (sign_plus()) {
    sign = U'+';
    ++width;
  }
  Option<Str> pre = None;
  if (alternate()) {
    width += char_count(prefix);
    pre = Some(prefix);
  }
  if (!has_width_ || width >= width_) {
    if (write_prefix(sign, pre).is_err()) return ERR;
    return out_.write_str(digits);
  }
  if (sign_aware_zero_pad()) {
    Char old_fill = fill_;
    u8 old_align = align_;
    fill_ = U'0';
    align_ = static_cast<u8>(Alignment::Right);
    // Sign and prefix go out before the zeros. For -42 in width 6, width is 3, so "-", three zeros
    // and "42" make "-00042".
    if (write_prefix(sign, pre).is_err()) return ERR;
    auto post = apply_padding(width_ - width, Alignment::Right);
    if (post.is_err()) return ERR;
    if (out_.write_str(digits).is_err()) return ERR;
    if (post.value().write(*this).is_err()) return ERR;
    // The caller's fill and alignment return here because the same Formatter may go on to print
    // further values.
    fill_ = old_fill;
    align_ = old_align;
    return OK;
  }
  auto post = apply_padding(width_ - width, Alignment::Right);
  if (post.is_err()) return ERR;
  if (write_prefix(sign, pre).is_err()) return ERR;
  if (out_.write_str(digits).is_err()) return ERR;
  return post.value().write(*this);
}

namespace {
constexpr char ZEROES[] = "0000000000000000000000000000000000000000000000000000000000000000";
// Guarantees 64 zeros plus the terminator, which the 64-byte writes below rely on.
static_assert(sizeof(ZEROES) == 65);

// A u16 is at most 65535, so the result never exceeds five, the size of the digit buffer.
usize num_len(u16 v) { return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5; }
}  // namespace

Result Formatter::write_formatted_parts(const Formatted& formatted) {
  if (!formatted.sign.is_empty() && out_.write_str(formatted.sign).is_err()) return ERR;
  for (const Part& part : formatted.parts) {
    switch (part.kind) {
      case Part::Kind::Zero: {
        usize n = part.zeros;
        // Long runs go out in blocks: 130 zeros are written as 64, 64 and 2.
        while (n > 64) {
          if (out_.write_str(Str(ZEROES, 64)).is_err()) return ERR;
          n -= 64;
        }
        if (n > 0 && out_.write_str(Str(ZEROES, n)).is_err()) return ERR;
        break;
      }
      case Part::Kind::Num: {
        char buf[5];
        u16 v = part.num;
        usize len = num_len(v);
        // Digits come out lowest first, so the buffer is filled from its end; 407 stores 7, 0,
        // then 4.
        for (usize i = len; i > 0; --i) {
          buf[i - 1] = static_cast<char>('0' + v % 10);
          v = static_cast<u16>(v / 10);
        }
        if (out_.write_str(Str(buf, len)).is_err()) return ERR;
        break;
      }
      case Part::Kind::Copy:
        // The bytes are not checked here, so whoever builds the part must supply valid UTF-8.
        if (out_.write_str(Str::from_utf8_unchecked(part.copy)).is_err()) return ERR;
        break;
    }
  }
  return OK;
}

Result Formatter::pad_formatted_parts(const Formatted& formatted) {
  if (!has_width_) return write_formatted_parts(formatted);
  // Works on a copy because the zero-padding branch clears the sign, and the caller's object is
  // const.
  Formatted copy = formatted;
  usize width = width_;
  Char old_fill = fill_;
  u8 old_align = align_;
  // Unset alignment resolves to this default, so unaligned numbers go right.
  Alignment a = align_ >= ALIGN_UNSET ? Alignment::Right : static_cast<Alignment>(align_);
  if (sign_aware_zero_pad()) {
    if (out_.write_str(copy.sign).is_err()) return ERR;
    // The sign has been written, so it leaves both the width and the copy. For -1.5 in width 8, 7
    // cells remain, the parts take 3, and four zeros give "-00001.5". A sign wider than the field
    // leaves 0 rather than wrapping.
    width = width > copy.sign.len() ? width - copy.sign.len() : 0;
    copy.sign = Str();
    fill_ = U'0';
    align_ = static_cast<u8>(Alignment::Right);
    a = Alignment::Right;
  }
  usize len = copy.len();
  Result r = OK;
  if (width <= len) {
    r = write_formatted_parts(copy);
  } else {
    auto post = apply_padding(width - len, a);
    if (post.is_err()) return ERR;
    if (write_formatted_parts(copy).is_err()) return ERR;
    r = post.value().write(*this);
  }
  if (r.is_err()) return r;
  fill_ = old_fill;
  align_ = old_align;
  return r;
}

Result Display<Char>::fmt(const Char& c, Formatter& f) {
  // Without width or precision the character goes straight to the sink; otherwise it is encoded so
  // that pad can treat it as a one-character string.
  if (f.width().is_none() && f.precision().is_none()) return f.write_char(c);
  u8 buf[4];
  return f.pad(Str(buf, encode_utf8(c, buf)));
}

Result Debug<Alignment>::fmt(const Alignment& a, Formatter& f) {
  switch (a) {
    case Alignment::Left: return f.write_str("Left");
    case Alignment::Right: return f.write_str("Right");
    case Alignment::Center: return f.write_str("Center");
  }
  return f.write_str("Unset");
}

}  // namespace tarn::core::fmt
