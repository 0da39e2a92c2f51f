// Compile-time format templates: a template literal is parsed and checked
// against the argument types while compiling (consteval), and each call then
// lays out the exact request the engine reads: literal pieces, one
// ArgumentV1 per argument use, and placeholder specs only when some
// placeholder has options. A malformed template, a wrong argument count or an
// argument type without the requested interface is a compile error whose
// message names the problem.
//
// Template syntax: "{}" next argument, "{2}" argument 2, "{{" and "}}" literal
// braces; after ':' the options [[fill]align][+|-][#][0][width][.precision]
// [type] with align '<' '^' '>', width and precision a number or "N$"
// (argument N, an integer), precision ".*" (the next argument is the
// precision, then the value), and type '' Display, '?' Debug, "x?"/"X?" Debug
// in hexadecimal, 'x' 'X' 'o' 'b' 'e' 'E' radixes and exponent, 'p' pointer.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/fmt/num.hpp"

namespace tarn::core::fmt::compile {

/// The most placeholders one template may hold, counting each "{{" and "}}".
inline constexpr usize MAX_PLACEHOLDERS = 32;
/// @cond
inline constexpr usize MAX_SLOTS = 2 * MAX_PLACEHOLDERS + 1;

enum class Trait : u8 {
  Display,
  Debug,
  LowerHex,
  UpperHex,
  Octal,
  Binary,
  LowerExp,
  UpperExp,
  Pointer,
  Count,    // a width or precision argument
  Nothing,  // stands after a piece ending in an escaped brace
};
inline constexpr usize TRAIT_COUNT = 9;

// Calling this from the consteval parser is what makes a bad template a
// compile error; the compiler's message shows the text passed.
inline void format_template_error(const char*) {}

// One ArgumentV1 to lay out: which argument, through which interface.
struct Slot {
  u8 arg;
  Trait trait;
};

// The compact form of a PlaceholderSpec.
struct CSpec {
  u32 fill;
  u32 width;
  u32 precision;
  u8 flags;
  u8 align;
  u8 position;
  u8 width_tag;  // CountSpec tags
  u8 precision_tag;
};

// The layout of a template: literal pieces (offset and length in the text),
// the ArgumentV1 slots, and the placeholder specs when any has options. The
// parser fills the full-size form; each template object keeps a copy sized
// by its argument count (see FormatString).
template <usize P, usize S>
struct Layout {
  u16 piece_off[P + 1] = {};
  u16 piece_len[P + 1] = {};
  Slot slots[S] = {};
  CSpec specs[P] = {};
  u8 npieces = 0;
  u8 nslots = 0;
  u8 nspecs = 0;
  bool has_specs = false;

  // One placeholder for the first argument ("{}", "{:?}", "{:e}"...), no
  // options and no text around it.
  constexpr bool lone() const {
    if (nslots != 1 || has_specs || slots[0].arg != 0 || slots[0].trait == Trait::Count) return false;
    for (usize i = 0; i < npieces; ++i)
      if (piece_len[i] != 0) return false;
    return true;
  }

  // Copies `o` when it fits this capacity.
  template <usize Q, usize T>
  constexpr bool assign(const Layout<Q, T>& o) {
    if (o.npieces > P + 1 || o.nslots > S || o.nspecs > P) return false;
    for (usize i = 0; i < o.npieces; ++i) {
      piece_off[i] = o.piece_off[i];
      piece_len[i] = o.piece_len[i];
    }
    for (usize i = 0; i < o.nslots; ++i) slots[i] = o.slots[i];
    for (usize i = 0; i < o.nspecs; ++i) specs[i] = o.specs[i];
    npieces = o.npieces;
    nslots = o.nslots;
    nspecs = o.nspecs;
    has_specs = o.has_specs;
    return true;
  }
};

using Parsed = Layout<MAX_PLACEHOLDERS, MAX_SLOTS>;
/// @endcond

namespace detail {

// What the parser needs to know of each argument type, and what reports a
// missing interface: a function of the argument's index and type, so that
// the compiler's account of the failed call names both.
struct ArgInfo {
  bool traits[TRAIT_COUNT];
  bool integral;
  void (*lacks)(Trait);
};

template <usize Index, class T>
struct argument {
  static constexpr void does_not_implement(Trait t);
};

template <class T, usize Index>
constexpr ArgInfo arg_info() {
  return ArgInfo{{Implements<Display, T>, Implements<Debug, T>, Implements<LowerHex, T>,
                  Implements<UpperHex, T>, Implements<Octal, T>, Implements<Binary, T>,
                  Implements<LowerExp, T>, Implements<UpperExp, T>, Implements<Pointer, T>},
                 num::Integer<T>, &argument<Index, T>::does_not_implement};
}

// The literal at each call is what the compiler shows.
constexpr void trait_missing(Trait t) {
  switch (t) {
    case Trait::Display: format_template_error("an argument does not implement Display (fmt_display)"); break;
    case Trait::Debug: format_template_error("an argument does not implement Debug (fmt_debug)"); break;
    case Trait::LowerHex: format_template_error("an argument does not implement LowerHex ({:x})"); break;
    case Trait::UpperHex: format_template_error("an argument does not implement UpperHex ({:X})"); break;
    case Trait::Octal: format_template_error("an argument does not implement Octal ({:o})"); break;
    case Trait::Binary: format_template_error("an argument does not implement Binary ({:b})"); break;
    case Trait::LowerExp: format_template_error("an argument does not implement LowerExp ({:e})"); break;
    case Trait::UpperExp: format_template_error("an argument does not implement UpperExp ({:E})"); break;
    case Trait::Pointer: format_template_error("an argument does not implement Pointer ({:p})"); break;
    default: break;
  }
}

// Display is the one most often missing, and standard types get it from
// <tarn/cxx.hpp>; the argument's position (as in "{2}") is in the text and
// its type in the compiler's account of this call.
template <class ArgumentType>
constexpr void display_missing(usize index) {
  switch (index) {
    case 0: format_template_error("argument 0 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 1: format_template_error("argument 1 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 2: format_template_error("argument 2 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 3: format_template_error("argument 3 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 4: format_template_error("argument 4 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 5: format_template_error("argument 5 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 6: format_template_error("argument 6 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 7: format_template_error("argument 7 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 8: format_template_error("argument 8 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    case 9: format_template_error("argument 9 does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
    default: format_template_error("an argument does not implement Display: give its type `fmt_display`, or include <tarn/cxx.hpp> for a standard one"); break;
  }
}

// A type with a Debug form but no Display form (an Option, a Vec, a path)
// is printed with "{:?}"; a path also has `.display()`.
template <class ArgumentType>
constexpr void display_missing_has_debug(usize index) {
  switch (index) {
    case 0: format_template_error("argument 0 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 1: format_template_error("argument 1 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 2: format_template_error("argument 2 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 3: format_template_error("argument 3 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 4: format_template_error("argument 4 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 5: format_template_error("argument 5 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 6: format_template_error("argument 6 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 7: format_template_error("argument 7 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 8: format_template_error("argument 8 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    case 9: format_template_error("argument 9 has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
    default: format_template_error("an argument has no Display form, only Debug: write {:?} (a path prints through .display())"); break;
  }
}

template <usize Index, class T>
constexpr void argument<Index, T>::does_not_implement(Trait t) {
  // A C string pointer's Debug form is its address, so it keeps the remedy
  // of <tarn/cxx.hpp>.
  constexpr bool c_string = ::std::is_same_v<T, const char*> || ::std::is_same_v<T, char*>;
  if (t != Trait::Display)
    trait_missing(t);
  else if constexpr (Implements<Debug, T> && !c_string)
    display_missing_has_debug<T>(Index);
  else
    display_missing<T>(Index);
}

struct Placeholder {
  usize arg;  // or NONE for an escape
  Trait trait;
  u32 fill;
  u8 flags;
  u8 align;
  u8 width_tag;
  u8 precision_tag;
  usize width;  // count or argument index
  usize precision;
};
inline constexpr usize NONE = ~usize{0};

class Parser {
 public:
  constexpr Parser(const char* s, usize n, const ArgInfo* infos, usize nargs)
      : s_(s), n_(n), infos_(infos), nargs_(nargs) {}

  constexpr Parsed run() {
    if (nargs_ > 64) format_template_error("at most 64 arguments");
    if (n_ > 0xFFFF) format_template_error("format template longer than 65535 bytes");
    usize i = 0;
    while (i < n_) {
      char c = s_[i];
      if ((c == '{' || c == '}') && i + 1 < n_ && s_[i + 1] == c) {
        // The piece keeps one brace; a no-op placeholder skips the other.
        end_piece(i + 1);
        add(Placeholder{NONE, Trait::Nothing, U' ', 0, ALIGN_UNSET, CountSpec::Absent,
                        CountSpec::Absent, 0, 0});
        i += 2;
        piece_start_ = i;
      } else if (c == '}') {
        format_template_error("unmatched '}' in format template (write \"}}\" for a brace)");
        ++i;
      } else if (c == '{') {
        end_piece(i);
        i = placeholder(i + 1);
        piece_start_ = i;
      } else {
        ++i;
      }
    }
    if (piece_start_ < n_) end_piece(n_);
    return finish();
  }

 private:
  constexpr void end_piece(usize end) {
    if (out_.npieces > MAX_PLACEHOLDERS) format_template_error("too many placeholders (at most 32)");
    out_.piece_off[out_.npieces] = static_cast<u16>(piece_start_);
    out_.piece_len[out_.npieces] = static_cast<u16>(end - piece_start_);
    ++out_.npieces;
  }
  constexpr void add(const Placeholder& p) {
    if (nph_ == MAX_PLACEHOLDERS) format_template_error("too many placeholders (at most 32)");
    ph_[nph_++] = p;
  }

  constexpr Parsed finish() {
    Parsed& out = out_;
    const Placeholder* ph = ph_;
    const usize nph = nph_;
    bool used[64] = {};
    // Argument checks: every reference in range, every argument used, each
    // interface implemented.
    for (usize k = 0; k < nph; ++k) {
      const Placeholder& p = ph[k];
      if (p.arg != NONE) {
        if (p.arg >= nargs_) format_template_error("placeholder refers to a missing argument");
        else {
          used[p.arg] = true;
          if (!infos_[p.arg].traits[static_cast<usize>(p.trait)])
            infos_[p.arg].lacks(p.trait);
        }
      }
      for (int w = 0; w < 2; ++w) {
        u8 tag = w == 0 ? p.width_tag : p.precision_tag;
        usize idx = w == 0 ? p.width : p.precision;
        if (tag != CountSpec::FromArgument) continue;
        if (idx >= nargs_) format_template_error("width or precision refers to a missing argument");
        else {
          used[idx] = true;
          if (!infos_[idx].integral)
            format_template_error("a width or precision argument must be an integer");
        }
      }
      bool options = p.fill != U' ' || p.flags != 0 || p.align != ALIGN_UNSET ||
                     p.width_tag != CountSpec::Absent || p.precision_tag != CountSpec::Absent;
      if (options) out.has_specs = true;
    }
    for (usize a = 0; a < nargs_; ++a)
      if (!used[a]) format_template_error("an argument is never used by the format template");

    if (!out.has_specs) {
      // Placeholder k formats ArgumentV1 k.
      for (usize k = 0; k < nph; ++k)
        out.slots[out.nslots++] = Slot{static_cast<u8>(ph[k].arg == NONE ? 0 : ph[k].arg), ph[k].trait};
    } else {
      for (usize k = 0; k < nph; ++k) {
        const Placeholder& p = ph[k];
        CSpec cs{};
        cs.fill = p.fill;
        cs.flags = p.flags;
        cs.align = p.align;
        cs.width_tag = p.width_tag;
        cs.precision_tag = p.precision_tag;
        cs.width = static_cast<u32>(p.width_tag == CountSpec::FromArgument ? slot_of(out, p.width, Trait::Count) : p.width);
        cs.precision = static_cast<u32>(
            p.precision_tag == CountSpec::FromArgument ? slot_of(out, p.precision, Trait::Count) : p.precision);
        cs.position = static_cast<u8>(slot_of(out, p.arg == NONE ? 0 : p.arg, p.trait));
        out.specs[out.nspecs++] = cs;
      }
    }
    return out;
  }

  static constexpr usize slot_of(Parsed& out, usize arg, Trait t) {
    for (usize k = 0; k < out.nslots; ++k)
      if (out.slots[k].arg == arg && out.slots[k].trait == t) return k;
    out.slots[out.nslots] = Slot{static_cast<u8>(arg), t};
    return out.nslots++;
  }

  constexpr bool at(usize i, char c) const { return i < n_ && s_[i] == c; }
  static constexpr bool digit(char c) { return c >= '0' && c <= '9'; }

  constexpr usize number(usize& i) const {
    usize v = 0;
    while (i < n_ && digit(s_[i])) {
      if (v > 0xFFFFFFFFu / 10) format_template_error("count too large in format template");
      v = v * 10 + static_cast<usize>(s_[i] - '0');
      ++i;
    }
    if (v > 0xFFFFFFFFu) format_template_error("count too large in format template");
    return v;
  }

  // One UTF-8 character at i: its value, and its end through `next`.
  constexpr u32 decode(usize i, usize& next) const {
    u8 b = static_cast<u8>(s_[i]);
    usize len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > n_) {
      format_template_error("format template is not valid UTF-8");
      next = n_;
      return U'?';
    }
    u32 v = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (usize k = 1; k < len; ++k) v = (v << 6) | (static_cast<u8>(s_[i + k]) & 0x3Fu);
    next = i + len;
    return v;
  }

  static constexpr u8 align_of(char c) {
    return c == '<' ? 0 : c == '>' ? 1 : c == '^' ? 2 : ALIGN_UNSET;
  }

  // Parses after '{' up to and including '}'; returns the index after it.
  constexpr usize placeholder(usize i) {
    Placeholder p{0, Trait::Display, U' ', 0, ALIGN_UNSET, CountSpec::Absent, CountSpec::Absent, 0, 0};
    bool explicit_pos = false;
    if (i < n_ && digit(s_[i])) {
      p.arg = number(i);
      explicit_pos = true;
    } else if (i < n_ && s_[i] != ':' && s_[i] != '}') {
      format_template_error("named arguments are not supported; use \"{}\" or \"{N}\"");
    }
    if (at(i, ':')) {
      ++i;
      // [[fill]align]
      if (i < n_ && s_[i] != '}') {
        usize next = i;
        u32 c = decode(i, next);
        if (next < n_ && align_of(s_[next]) != ALIGN_UNSET) {
          p.fill = c;
          p.align = align_of(s_[next]);
          i = next + 1;
        } else if (align_of(s_[i]) != ALIGN_UNSET) {
          p.align = align_of(s_[i]);
          ++i;
        }
      }
      if (at(i, '+')) {
        p.flags |= FLAG_SIGN_PLUS;
        ++i;
      } else if (at(i, '-')) {
        p.flags |= FLAG_SIGN_MINUS;
        ++i;
      }
      if (at(i, '#')) {
        p.flags |= FLAG_ALTERNATE;
        ++i;
      }
      if (at(i, '0') && !at(i + 1, '$')) {
        p.flags |= FLAG_SIGN_AWARE_ZERO_PAD;
        ++i;
      }
      if (i < n_ && digit(s_[i])) {
        usize v = number(i);
        if (at(i, '$')) {
          p.width_tag = CountSpec::FromArgument;
          ++i;
        } else {
          p.width_tag = CountSpec::Exact;
        }
        p.width = v;
      }
      if (at(i, '.')) {
        ++i;
        if (at(i, '*')) {
          p.precision_tag = CountSpec::FromArgument;
          p.precision = next_arg_++;
          ++i;
        } else if (i < n_ && digit(s_[i])) {
          usize v = number(i);
          if (at(i, '$')) {
            p.precision_tag = CountSpec::FromArgument;
            ++i;
          } else {
            p.precision_tag = CountSpec::Exact;
          }
          p.precision = v;
        } else {
          format_template_error("expected a precision after '.'");
        }
      }
      // type
      if (at(i, '?')) {
        p.trait = Trait::Debug;
        ++i;
      } else if ((at(i, 'x') || at(i, 'X')) && at(i + 1, '?')) {
        p.trait = Trait::Debug;
        p.flags |= at(i, 'x') ? FLAG_DEBUG_LOWER_HEX : FLAG_DEBUG_UPPER_HEX;
        i += 2;
      } else if (at(i, 'x')) {
        p.trait = Trait::LowerHex;
        ++i;
      } else if (at(i, 'X')) {
        p.trait = Trait::UpperHex;
        ++i;
      } else if (at(i, 'o')) {
        p.trait = Trait::Octal;
        ++i;
      } else if (at(i, 'b')) {
        p.trait = Trait::Binary;
        ++i;
      } else if (at(i, 'e')) {
        p.trait = Trait::LowerExp;
        ++i;
      } else if (at(i, 'E')) {
        p.trait = Trait::UpperExp;
        ++i;
      } else if (at(i, 'p')) {
        p.trait = Trait::Pointer;
        ++i;
      }
    }
    if (!at(i, '}')) {
      if (i >= n_)
        format_template_error("unterminated placeholder: expected '}'");
      else
        format_template_error("invalid format options in placeholder");
      return n_;
    }
    if (!explicit_pos) p.arg = next_arg_++;
    add(p);
    return i + 1;
  }

  const char* s_;
  usize n_;
  const ArgInfo* infos_;
  usize nargs_;
  usize next_arg_ = 0;
  usize piece_start_ = 0;
  Placeholder ph_[MAX_PLACEHOLDERS] = {};
  usize nph_ = 0;
  Parsed out_;
};

// Formats nothing: stands in the slot after an escaped brace.
inline Result nothing(const void*, Formatter*) { return OK; }

template <class T>
constexpr FormatFn fn_for(Trait t) {
  switch (t) {
    case Trait::Display:
      if constexpr (Implements<Display, T>) return &thunk<Display, T>;
      break;
    case Trait::Debug:
      if constexpr (Implements<Debug, T>) return &thunk<Debug, T>;
      break;
    case Trait::LowerHex:
      if constexpr (Implements<LowerHex, T>) return &thunk<LowerHex, T>;
      break;
    case Trait::UpperHex:
      if constexpr (Implements<UpperHex, T>) return &thunk<UpperHex, T>;
      break;
    case Trait::Octal:
      if constexpr (Implements<Octal, T>) return &thunk<Octal, T>;
      break;
    case Trait::Binary:
      if constexpr (Implements<Binary, T>) return &thunk<Binary, T>;
      break;
    case Trait::LowerExp:
      if constexpr (Implements<LowerExp, T>) return &thunk<LowerExp, T>;
      break;
    case Trait::UpperExp:
      if constexpr (Implements<UpperExp, T>) return &thunk<UpperExp, T>;
      break;
    case Trait::Pointer:
      if constexpr (Implements<Pointer, T>) return &thunk<Pointer, T>;
      break;
    default:
      break;
  }
  return &nothing;
}

template <class T>
usize as_count(const T& v) {
  if constexpr (num::Integer<T>)
    return static_cast<usize>(v);
  else
    return 0;
}

}  // namespace detail

/// A format template checked against the argument types `A...` while
/// compiling: it is made only from a string literal (or a `Str` constant), so
/// a malformed template is a compile error whose message names the problem:
/// "unmatched '}' in format template (write \"}}\" for a brace)", "placeholder
/// refers to a missing argument", "an argument is never used by the format
/// template", "argument 0 does not implement Display: give its type
/// `fmt_display`, or include <tarn/cxx.hpp> for a standard one" (or, for a
/// type that has only a Debug form such as an `Option`, "argument 0 has no
/// Display form, only Debug: write {:?} (a path prints through
/// .display())"), "a width or
/// precision argument must be an integer", "too many placeholders (at most
/// 32)", "named arguments are not supported; use \"{}\" or \"{N}\"", and the
/// like. Every function taking a template (`tarn::format`, `tarn::write`,
/// `tarn::println`, `tarn::panic`, ...) takes this type.
///
/// Syntax: "{}" the next argument, "{2}" argument 2, "{{" and "}}" literal
/// braces; after ':' the options `[[fill]align][+|-][#][0][width][.precision][type]`
/// with align '<' '^' '>', width and precision a number or "N$" (argument N,
/// an integer), precision ".*" (the next argument is the precision, then the
/// value), and type none (Display), '?' (Debug), "x?" / "X?" (Debug with
/// hexadecimal integers), 'x' 'X' 'o' 'b' (radixes), 'e' 'E' (exponent) or
/// 'p' (pointer).
/// @snippet fmt.cpp format
template <class... A>
class FormatString {
 public:
  /// The number of arguments.
  static constexpr usize NARGS = sizeof...(A);
  /// The placeholders the compact layout has room for.
  static constexpr usize CAP = NARGS + 2 < MAX_PLACEHOLDERS ? NARGS + 2 : MAX_PLACEHOLDERS;
  /// The layout kept in the template object.
  using Compact = Layout<CAP, CAP + NARGS>;

  /// Parses and checks a literal; a compile error when it is malformed.
  template <usize N>
  consteval FormatString(const char (&s)[N]) : text_(s), len_(N - 1) {
    fits_ = layout_.assign(parse(s, N - 1));
  }
  // A template given as `Str` constant (for instance a named constant).
  /// The same from a `Str` constant (for instance a named `constexpr Str`).
  consteval FormatString(Str s) : text_(s.data()), len_(s.len()) { fits_ = layout_.assign(parse(s.data(), s.len())); }

  /// The full layout, worked out again: only for templates that do not fit.
  static constexpr Parsed parse(const char* s, usize n) {
    if constexpr (NARGS == 0) {
      return detail::Parser(s, n, nullptr, 0).run();
    } else {
      return parse_with(s, n, ::std::make_index_sequence<NARGS>());
    }
  }
  /// The parse with the arguments' interfaces known.
  template <usize... I>
  static constexpr Parsed parse_with(const char* s, usize n, ::std::index_sequence<I...>) {
    constexpr detail::ArgInfo infos[NARGS] = {detail::arg_info<A, I>()...};
    return detail::Parser(s, n, infos, NARGS).run();
  }

  /// False when the template is laid out again at each call.
  constexpr bool fits() const { return fits_; }
  /// The laid-out pieces, argument slots and specs.
  constexpr const Compact& layout() const { return layout_; }
  /// One placeholder without options and no text around it ("{}", "{:?}").
  constexpr bool lone() const { return fits_ && layout_.lone(); }
  /// The template text.
  constexpr const char* text() const { return text_; }
  /// Its length in bytes.
  constexpr usize len() const { return len_; }

 private:
  const char* text_;
  usize len_;
  Compact layout_;
  bool fits_ = false;
};

/// The laid-out request (`Arguments`) and the storage it points into, made by
/// `tarn::format_args`. Lives on the caller's stack as a temporary and is never
/// copied or moved, because the request points into it.
template <class... A>
struct Request {
  // Left uninitialised: only the used entries are written.
  union {
    /// The literal pieces.
    Str pieces[MAX_PLACEHOLDERS + 1];
  };
  /// The placeholder specs.
  PlaceholderSpec specs[MAX_PLACEHOLDERS];
  /// The arguments.
  ArgumentV1 args[MAX_SLOTS];
  /// The values of width and precision arguments.
  usize counts[sizeof...(A) == 0 ? 1 : sizeof...(A)];
  /// The request.
  Arguments arguments;

  /// Lays out the request for `a...`.
  [[gnu::always_inline]] Request(const FormatString<A...>& t, const A&... a) {
    if (t.fits()) [[likely]]
      lay_out(t.text(), t.layout(), a...);
    else
      lay_out_again(t.text(), t.len(), a...);
  }
  /// Not copyable: the request points into it.
  Request(const Request&) = delete;
  /// Not assignable.
  Request& operator=(const Request&) = delete;

  /// The request, as the argument of a call taking `const Arguments&`. Only a
  /// temporary converts (`callee(tarn::format_args(...))`), which lives until
  /// the call returns; a named request would outlive temporary arguments.
  operator const Arguments&() const&& { return arguments; }

 private:
  // The counts are compile-time constants here; unrolling the loops lets the
  // compiler store the request directly, with no copy of the layout.
  template <class L>
  [[gnu::always_inline]] void lay_out(const char* text, const L& p, const A&... a) {
#pragma GCC unroll 65
    for (usize i = 0; i < p.npieces; ++i) ::new (&pieces[i]) Str(text + p.piece_off[i], p.piece_len[i]);
#pragma GCC unroll 65
    for (usize i = 0; i < p.nslots; ++i) args[i] = slot(p.slots[i], a...);
    if (p.has_specs) {
#pragma GCC unroll 33
      for (usize i = 0; i < p.nspecs; ++i) {
        const CSpec& c = p.specs[i];
        PlaceholderSpec& s = specs[i];
        s.position = c.position;
        s.precision = CountSpec{c.precision_tag, c.precision};
        s.width = CountSpec{c.width_tag, c.width};
        s.fill = c.fill;
        s.flags = c.flags;
        s.align = c.align;
      }
      arguments = Arguments::new_v1_formatted(pieces, p.npieces, args, p.nslots, specs, p.nspecs);
    } else {
      arguments = Arguments::new_v1(pieces, p.npieces, args, p.nslots);
    }
  }
  [[gnu::noinline]] void lay_out_again(const char* text, usize len, const A&... a) {
    const Parsed p = FormatString<A...>::parse(text, len);
    lay_out(text, p, a...);
  }

  [[gnu::always_inline]] ArgumentV1 slot(Slot s, const A&... a) {
    if (s.trait == Trait::Nothing) return ArgumentV1{nullptr, &detail::nothing};
    ArgumentV1 out{nullptr, &detail::nothing};
    usize k = 0;
    (void)((pick(s, k++, a, out)) || ...);
    return out;
  }
  template <class T>
  [[gnu::always_inline]] bool pick(Slot s, usize k, const T& v, ArgumentV1& out) {
    if (s.arg != k) return false;
    if (s.trait == Trait::Count) {
      counts[k] = detail::as_count(v);
      out = ArgumentV1::from_usize(counts[k]);
    } else {
      out = ArgumentV1{&v, detail::fn_for<T>(s.trait)};
    }
    return true;
  }
};

}  // namespace tarn::core::fmt::compile

namespace tarn {

/// The request for a template and its arguments, for a callee that takes
/// `const Arguments&`. Use it only as a call argument: the request points at
/// the arguments, which live until the end of the full expression.
/// @snippet fmt.cpp format_args
template <class... A>
[[gnu::always_inline]] inline core::fmt::compile::Request<A...> format_args(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  return core::fmt::compile::Request<A...>(tmpl, args...);
}

/// Formats into a text sink (a `fmt::Write`: a `String`, a `Formatter`, any
/// type with `write_str`); returns the first failure. Byte writers (files,
/// sockets, standard stream locks) have their own `tarn::write`, which
/// returns an `io::Result`.
/// @snippet fmt.cpp sink
template <core::fmt::Write W, class... A>
[[gnu::always_inline]] inline core::fmt::Result write(
    W& sink, core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  if constexpr (sizeof...(A) == 1 && !core::fmt::detail::OwnWriteFmt<W>) {
    // A lone placeholder (known at compile time): the engine would only run
    // the argument's formatter on a fresh formatter, so run it here.
    if (tmpl.lone()) {
      [[maybe_unused]] auto session = core::fmt::detail::session_for(sink);
      core::fmt::Formatter f{core::fmt::DynWrite(sink)};
      return core::fmt::compile::detail::fn_for<A...>(tmpl.layout().slots[0].trait)(&args..., &f);
    }
  }
  core::fmt::compile::Request<A...> r(tmpl, args...);
  return core::fmt::write_fmt(sink, r.arguments);
}

}  // namespace tarn
