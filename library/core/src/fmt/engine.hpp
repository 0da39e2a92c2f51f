// The engine's types: the format request, the Formatter, sinks and the
// formatting interfaces. Include tarn/core/fmt/mod.hpp, which adds the value
// formatters; this part exists so that they can build on it.
#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>

#include "tarn/core/char_/methods.hpp"
#include "tarn/core/fmt/parts.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::fmt {

class Result;
class Formatter;
struct Arguments;
class DebugStruct;
class DebugTuple;
class DebugList;
class DebugSet;
class DebugMap;

/// Formatting failed; carries no data. It displays as "an error occurred when
/// formatting an argument" (padded like text) and its Debug form is "Error".
/// A sink or a value formatter returns it to stop the request: nothing more is
/// written.
struct TARN_EXPORT Error {
  friend constexpr bool operator==(Error, Error) { return true; }
  Result fmt_display(Formatter& f) const;
  Result fmt_debug(Formatter& f) const;
  /// The Display text.
  static constexpr Str description() { return "an error occurred when formatting an argument"; }
};

/// Success or `Error`: the result of every formatting operation. One byte (0
/// success, 1 failure), the return value of a formatter function in a format
/// request. Made from `Ok()` or `Err(Error{})`, or use `OK` and `ERR`; a
/// failure from a nested call is passed on with `if (r.is_err()) return r;`.
class [[nodiscard]] Result {
 public:
  /// Success, from `Ok()`.
  constexpr Result(core::result::OkTag<Unit>) : failed_(false) {}
  /// Failure, from `Err(Error{})`.
  constexpr Result(core::result::ErrTag<Error>) : failed_(true) {}
  /// Failure when `failed` is true.
  static constexpr Result from_failed(bool failed) { return Result(failed); }

  /// Whether formatting succeeded.
  constexpr bool is_ok() const { return !failed_; }
  /// Whether formatting failed.
  constexpr bool is_err() const { return failed_; }
  /// The (empty) success value.
  constexpr Unit value() const { return Unit{}; }
  /// The error value.
  constexpr Error error() const { return Error{}; }
  /// Panics "called `Result::unwrap()` on an `Err` value: Error" at the caller's
  /// line on failure.
  void unwrap(const Location& loc = Location::caller()) const {
    if (failed_) core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", Error{}, loc);
  }
  /// Panics "<msg>: Error" at the caller's line on failure.
  void expect(Str msg, const Location& loc = Location::caller()) const {
    if (failed_) core::result::unwrap_failed(msg, Error{}, loc);
  }
  /// The general form, for code written against `Result<T, E>` (`TARN_TRY`).
  operator core::result::Result<Unit, Error>() const {
    if (failed_) return core::result::Err(Error{});
    return core::result::Ok();
  }
  /// Both succeeded or both failed.
  friend constexpr bool operator==(Result a, Result b) { return a.failed_ == b.failed_; }

 private:
  explicit constexpr Result(bool failed) : failed_(failed) {}
  bool failed_;
};
static_assert(sizeof(Result) == 1 && ::std::is_trivially_copyable_v<Result>);

/// Success.
inline constexpr Result OK = Result(core::result::OkTag<Unit>{Unit{}});
/// Failure.
inline constexpr Result ERR = Result(core::result::ErrTag<Error>{Error{}});

/// Where a value stands in its width: `{:<}`, `{:>}`, `{:^}`. Its Debug form
/// is the variant name ("Left", "Right", "Center").
enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };
/// The stored alignment byte for "no alignment given".
inline constexpr u8 ALIGN_UNSET = 3;

/// Flag bits of `Formatter::flags` and `PlaceholderSpec::flags`.
enum Flag : u32 {
  /// `{:+}`: non-negative numbers get a "+".
  FLAG_SIGN_PLUS = 1u << 0,
  /// `{:-}`: recorded and reported only; nothing in the library acts on it.
  FLAG_SIGN_MINUS = 1u << 1,
  /// `{:#}`: radix prefixes, pretty debug output, full-width pointers.
  FLAG_ALTERNATE = 1u << 2,
  /// `{:0}`: numbers padded with "0" after the sign and prefix.
  FLAG_SIGN_AWARE_ZERO_PAD = 1u << 3,
  /// `{:x?}`: integers in debug output in lower-case hexadecimal.
  FLAG_DEBUG_LOWER_HEX = 1u << 4,
  /// `{:X?}`: integers in debug output in upper-case hexadecimal.
  FLAG_DEBUG_UPPER_HEX = 1u << 5,
};

// ---------------------------------------------------------------------------
// The format request. Built by compiled programs (here: by the template
// builder), read by the engine; the layout is a calling convention.

/// How a width or precision is given in a `PlaceholderSpec` (16 bytes: tag,
/// value).
struct CountSpec {
  /// The three kinds.
  enum Tag : u64 { Exact = 0, FromArgument = 1, Absent = 2 };
  /// `Exact`, `FromArgument` or `Absent`.
  u64 tag;
  /// The count, or the index of the `usize` argument that holds it.
  u64 value;

  /// This count.
  static constexpr CountSpec exact(usize n) { return {Exact, n}; }
  /// The count held by argument `i` (made with `ArgumentV1::from_usize`); absent
  /// when that argument is not a count.
  static constexpr CountSpec from_argument(usize i) { return {FromArgument, i}; }
  /// No count.
  static constexpr CountSpec absent() { return {Absent, 0}; }
};

/// The options of one placeholder (56 bytes, laid out as the format-request
/// calling convention fixes).
struct PlaceholderSpec {
  /// The index into `Arguments::args` of the value to format.
  usize position;
  /// The precision.
  CountSpec precision;
  /// The width.
  CountSpec width;
  /// The padding character, a Unicode scalar value.
  u32 fill;
  /// `Flag` bits.
  u32 flags;
  /// `Alignment` as a byte, or `ALIGN_UNSET`.
  u8 align;
  /// Unused.
  u8 padding_[7];
};

/// A formatter function: the value pointer and the formatter; the result byte
/// is 0 for success, 1 for failure.
using FormatFn = Result (*)(const void* value, Formatter* f);

/// The distinguished function of count arguments: the engine only compares
/// against its address. Calling it reads the word and never returns.
[[noreturn]] TARN_EXPORT Result usize_marker(const void* value, Formatter* f);
/// The address of `usize_marker`, as a static.
extern TARN_EXPORT const FormatFn USIZE_MARKER;

/// One argument of a format request: the value and the function that formats
/// it (16 bytes).
struct ArgumentV1 {
  /// The value.
  const void* value;
  /// Formats `value`.
  FormatFn formatter;

  /// Pairs a value with its formatter function.
  static constexpr ArgumentV1 new_(const void* v, FormatFn fn) { return {v, fn}; }
  /// A count argument for a width or precision "N$" or ".*"; `v` must outlive
  /// the request.
  static ArgumentV1 from_usize(const usize& v) { return {&v, &usize_marker}; }
};

/// A prepared format request (48 bytes): the literal pieces, the arguments
/// with their formatter functions, and the placeholder specs when some
/// placeholder has options. Built by the template functions (`tarn::format`,
/// `tarn::format_args`) and read by `write`; it borrows everything, so it lives
/// only for one call. Piece k is written before placeholder k; at most one
/// piece follows the last. Display and Debug both write the request, ignoring
/// the formatter's own options.
/// @snippet fmt.cpp format_args
struct TARN_EXPORT Arguments {
  /// The literal pieces.
  const Str* pieces;
  /// The number of pieces.
  usize pieces_len;
  /// The placeholder specs; null when every placeholder uses the default options
  /// and formats argument k.
  const PlaceholderSpec* specs;  // null: every placeholder uses default options
  /// The number of specs.
  usize specs_len;
  /// The arguments.
  const ArgumentV1* args;
  /// The number of arguments.
  usize args_len;

  /// A request that is just literal text.
  static constexpr Arguments new_const(const Str* pieces, usize n) {
    return {pieces, n, nullptr, 0, nullptr, 0};
  }
  /// Pieces and arguments, every placeholder with default options.
  static constexpr Arguments new_v1(const Str* pieces, usize np, const ArgumentV1* args,
                                    usize na) {
    return {pieces, np, nullptr, 0, args, na};
  }
  /// Pieces, arguments and one spec per placeholder. An index in a spec at or
  /// past `na` panics with "index out of bounds: the len is <na> but the index
  /// is <i>" when the request is written.
  static constexpr Arguments new_v1_formatted(const Str* pieces, usize np, const ArgumentV1* args,
                                              usize na, const PlaceholderSpec* specs, usize ns) {
    return {pieces, np, specs, ns, args, na};
  }

  /// The text, when the request has no arguments and at most one piece.
  Option<Str> as_str() const;
  /// The capacity `format` allocates up front: the pieces' length, doubled when
  /// there are arguments (0 when the request starts with an argument and its
  /// text is short). Panics with the bounds-check message when there are
  /// arguments but no pieces.
  usize capacity_hint() const;

  Result fmt_display(Formatter& f) const;
  Result fmt_debug(Formatter& f) const;
};

static_assert(sizeof(Str) == 16 && offsetof(Str, len_) == 8);
static_assert(sizeof(CountSpec) == 16 && offsetof(CountSpec, tag) == 0 &&
              offsetof(CountSpec, value) == 8);
static_assert(sizeof(PlaceholderSpec) == 56);
static_assert(offsetof(PlaceholderSpec, position) == 0);
static_assert(offsetof(PlaceholderSpec, precision) == 8);
static_assert(offsetof(PlaceholderSpec, width) == 24);
static_assert(offsetof(PlaceholderSpec, fill) == 40);
static_assert(offsetof(PlaceholderSpec, flags) == 44);
static_assert(offsetof(PlaceholderSpec, align) == 48);
static_assert(sizeof(ArgumentV1) == 16 && offsetof(ArgumentV1, value) == 0 &&
              offsetof(ArgumentV1, formatter) == 8);
static_assert(sizeof(Arguments) == 48);
static_assert(offsetof(Arguments, pieces) == 0 && offsetof(Arguments, pieces_len) == 8);
static_assert(offsetof(Arguments, specs) == 16 && offsetof(Arguments, specs_len) == 24);
static_assert(offsetof(Arguments, args) == 32 && offsetof(Arguments, args_len) == 40);
static_assert(::std::is_standard_layout_v<Arguments> && ::std::is_standard_layout_v<PlaceholderSpec>);

// ---------------------------------------------------------------------------
// Sinks.

/// How a sink type is driven: by default the type's own `write_str` (and
/// `write_char` and `write_fmt` when it has them). A type that cannot be
/// changed specialises this with `static Result write_str(W&, Str)`, as
/// `String` does.
template <class W>
struct WriteImpl {
  /// Appends text to `w`.
  static Result write_str(W& w, Str s)
    requires requires { { w.write_str(s) } -> ::std::same_as<Result>; }
  {
    return w.write_str(s);
  }
};

template <class W>
/// A text sink: a type with `Result write_str(Str)` or a `WriteImpl`
/// specialisation. `tarn::write(sink, "...", args...)` formats into any sink.
/// @snippet fmt.cpp sink
concept Write = requires(W& w, Str s) {
  { WriteImpl<W>::write_str(w, s) } -> ::std::same_as<Result>;
};

using char_::encode_utf8_raw;
/// Writes the UTF-8 form of `c` into `out` (at least 4 bytes); returns the
/// length, 1 to 4.
constexpr usize encode_utf8(Char c, u8* out) { return encode_utf8_raw(c, out); }

class DynWrite;
/// The engine: writes the request `args` into `out`, each argument through its
/// formatter function with the options of its placeholder. Returns `ERR` at the
/// first failed write or formatter, and nothing more is written. A spec index
/// past the arguments panics with the bounds-check message.
TARN_EXPORT Result write(DynWrite out, const Arguments& args);

namespace detail {
template <class W>
Result sink_write_char(W& w, Char c) {
  if constexpr (requires { { WriteImpl<W>::write_char(w, c) } -> ::std::same_as<Result>; }) {
    return WriteImpl<W>::write_char(w, c);
  } else if constexpr (requires { { w.write_char(c) } -> ::std::same_as<Result>; }) {
    return w.write_char(c);
  } else {
    u8 buf[4];
    usize n = encode_utf8(c, buf);
    return WriteImpl<W>::write_str(w, Str(buf, n));
  }
}
template <class W>
Result sink_write_fmt(W& w, const Arguments& a);
}  // namespace detail

/// The interface table of a sink, in the order write_str, write_char, write_fmt.
struct WriteVTable {
  /// Appends text.
  Result (*write_str)(void* self, Str s);
  /// Appends one character.
  Result (*write_char)(void* self, Char c);
  /// Writes a request.
  Result (*write_fmt)(void* self, const Arguments& a);
};

template <class W>
/// The table of sink type `W`.
inline constexpr WriteVTable WRITE_VTABLE = {
    [](void* self, Str s) { return WriteImpl<W>::write_str(*static_cast<W*>(self), s); },
    [](void* self, Char c) { return detail::sink_write_char(*static_cast<W*>(self), c); },
    [](void* self, const Arguments& a) { return detail::sink_write_fmt(*static_cast<W*>(self), a); },
};

/// A borrowed sink of any type (object pointer and interface table), the
/// type-erased sink a `Formatter` writes to. It is a sink itself. It must not
/// outlive the sink it was made from.
class DynWrite {
 public:
  /// Borrows `w`.
  template <Write W>
    requires(!::std::is_same_v<::std::remove_cv_t<W>, DynWrite>)
  DynWrite(W& w) : obj_(&w), vt_(&WRITE_VTABLE<W>) {}
  /// An object and its table.
  constexpr DynWrite(void* obj, const WriteVTable* vt) : obj_(obj), vt_(vt) {}

  /// Appends text.
  Result write_str(Str s) const { return vt_->write_str(obj_, s); }
  /// Appends one character.
  Result write_char(Char c) const { return vt_->write_char(obj_, c); }
  /// Writes a request.
  Result write_fmt(const Arguments& a) const { return vt_->write_fmt(obj_, a); }

  /// The sink object.
  void* object() const { return obj_; }
  /// Its interface table.
  const WriteVTable* vtable() const { return vt_; }

 private:
  void* obj_;
  const WriteVTable* vt_;
};

namespace detail {
// Whether a sink handles whole requests itself rather than through the
// engine.
template <class W>
concept OwnWriteFmt = requires(W& w, const Arguments& a) {
  { WriteImpl<W>::write_fmt(w, a) } -> ::std::same_as<Result>;
} || requires(W& w, const Arguments& a) {
  { w.write_fmt(a) } -> ::std::same_as<Result>;
};

// What a sink holds for the length of one request (`WriteImpl<W>::Session`,
// constructed from the sink), or nothing.
struct NoSession {
  template <class W>
  explicit NoSession(W&) {}
};
template <class W>
auto session_for(W& w) {
  if constexpr (requires { typename WriteImpl<W>::Session; })
    return typename WriteImpl<W>::Session(w);
  else
    return NoSession(w);
}

template <class W>
Result sink_write_fmt(W& w, const Arguments& a) {
  if constexpr (requires { { WriteImpl<W>::write_fmt(w, a) } -> ::std::same_as<Result>; }) {
    return WriteImpl<W>::write_fmt(w, a);
  } else if constexpr (requires { { w.write_fmt(a) } -> ::std::same_as<Result>; }) {
    return w.write_fmt(a);
  } else {
    [[maybe_unused]] auto session = session_for(w);
    return write(DynWrite(w), a);
  }
}
}  // namespace detail

/// Appends text to any sink.
template <Write W>
Result write_str(W& w, Str s) {
  return WriteImpl<W>::write_str(w, s);
}
/// Appends one character to any sink: its own `write_char`, else its UTF-8
/// bytes through `write_str`.
template <Write W>
Result write_char(W& w, Char c) {
  return detail::sink_write_char(w, c);
}
/// Writes a request into any sink: its own `write_fmt`, else the engine.
template <Write W>
Result write_fmt(W& w, const Arguments& a) {
  return detail::sink_write_fmt(w, a);
}

// ---------------------------------------------------------------------------
// The formatter.

/// The trailing fill still owed after a padded value, from
/// `Formatter::apply_padding`.
struct TARN_EXPORT PostPadding {
  /// The fill character.
  Char fill;
  /// How many.
  usize padding;
  /// Writes the fill.
  Result write(Formatter& f) const;
};

/// The state handed to every value formatter: the sink and the options of the
/// placeholder (width, precision, fill, alignment, flags). A type prints with
/// `{}` when it has `fmt_display(Formatter&) const` returning `fmt::Result`
/// (`fmt_debug` for `{:?}`; `fmt_lower_hex`, `fmt_octal`, ... for the others).
/// A formatter honours the options by writing through `pad` (text) or
/// `pad_integral` (numbers), or reads them with the accessors; `write_str`
/// ignores them. A formatter for a nested value passes `f` on
/// (`fmt::call<Display>(inner, f)`) or writes a request (`tarn::write(f, ...)`).
/// @snippet fmt.cpp display
class TARN_EXPORT Formatter {
 public:
  /// A formatter over `out` with no options: no width or precision, fill " ",
  /// no alignment, no flags.
  explicit Formatter(DynWrite out)
      : has_width_(0), width_(0), has_precision_(0), precision_(0), out_(out), flags_(0), fill_(U' '),
        align_(ALIGN_UNSET) {
    // Each optional count is its presence word, then its value.
    static_assert(offsetof(Formatter, has_width_) == 0 && offsetof(Formatter, width_) == 8);
    static_assert(offsetof(Formatter, has_precision_) == 16 && offsetof(Formatter, precision_) == 24);
    static_assert(offsetof(Formatter, out_) == 32);
  }

  /// All flag bits (`Flag`).
  u32 flags() const { return flags_; }
  /// The padding character (" " unless `{:*<8}` and the like).
  Char fill() const { return fill_; }
  /// The alignment asked for, or None.
  Option<Alignment> align() const {
    if (align_ >= ALIGN_UNSET) return None;
    return Some(static_cast<Alignment>(align_));
  }
  /// The minimum width in characters, or None.
  Option<usize> width() const {
    if (!has_width_) return None;
    return Some(width_);
  }
  /// The precision: the most characters of text, the digits after the point of
  /// a float; or None.
  Option<usize> precision() const {
    if (!has_precision_) return None;
    return Some(precision_);
  }
  /// `{:+}` was given.
  bool sign_plus() const { return flags_ & FLAG_SIGN_PLUS; }
  /// `{:-}` was given.
  bool sign_minus() const { return flags_ & FLAG_SIGN_MINUS; }
  /// `{:#}` was given.
  bool alternate() const { return flags_ & FLAG_ALTERNATE; }
  /// `{:0}` was given.
  bool sign_aware_zero_pad() const { return flags_ & FLAG_SIGN_AWARE_ZERO_PAD; }
  /// `{:x?}` was given.
  bool debug_lower_hex() const { return flags_ & FLAG_DEBUG_LOWER_HEX; }
  /// `{:X?}` was given.
  bool debug_upper_hex() const { return flags_ & FLAG_DEBUG_UPPER_HEX; }

  /// Replaces the flag bits; for formatters that adjust options around a nested
  /// call.
  void set_flags(u32 f) { flags_ = f; }
  /// Replaces the fill character.
  void set_fill(Char c) { fill_ = c; }
  /// Replaces the alignment.
  void set_align(Option<Alignment> a) { align_ = a.is_some() ? static_cast<u8>(*a) : ALIGN_UNSET; }
  /// Replaces the width.
  void set_width(Option<usize> w) {
    has_width_ = w.is_some();
    width_ = has_width_ ? *w : 0;
  }
  /// Replaces the precision.
  void set_precision(Option<usize> p) {
    has_precision_ = p.is_some();
    precision_ = has_precision_ ? *p : 0;
  }

  /// The sink.
  DynWrite sink() const { return out_; }
  /// Writes text to the sink, ignoring every option.
  Result write_str(Str s) { return out_.write_str(s); }
  /// Writes one character to the sink, ignoring every option.
  Result write_char(Char c) { return out_.write_char(c); }
  /// Writes a request to the sink; the request's placeholders have their own
  /// options.
  Result write_fmt(const Arguments& a) { return fmt::write(out_, a); }

  /// Writes text under the options: cut to `precision` characters, then filled
  /// to `width` characters with `fill` (left-aligned unless `align` says
  /// otherwise). Characters are Unicode scalar values.
  /// @code
  // in fmt_display, with "{:>6.3}": "   abc"
  /// return f.pad("abcdef");
  /// @endcode
  TARN_EXPORT Result pad(Str s);
  /// Writes an already rendered non-negative magnitude `digits` (ASCII) with
  /// "-" when `is_nonnegative` is false or "+" under `sign_plus`, the radix
  /// `prefix` under `alternate`, and padding to `width` (right-aligned unless
  /// `align` says otherwise; with `sign_aware_zero_pad`, zeros between the sign
  /// and prefix and the digits).
  /// @code
  // -255 in hexadecimal, "{:#08x}" gives "-0x000ff"
  /// return f.pad_integral(false, "0x", "ff");
  /// @endcode
  TARN_EXPORT Result pad_integral(bool is_nonnegative, Str prefix, Str digits);
  /// Writes the leading fill of `padding` cells as the alignment (or `dflt`
  /// when none was given) places them, and returns the trailing fill to write
  /// after the value.
  TARN_EXPORT core::result::Result<PostPadding, Error> apply_padding(usize padding,
                                                                      Alignment dflt);
  /// Writes rendered float output (sign and parts) padded to `width`,
  /// right-aligned unless `align` says otherwise; with `sign_aware_zero_pad` the
  /// sign comes first and zeros follow it.
  TARN_EXPORT Result pad_formatted_parts(const Formatted& formatted);
  /// Writes rendered float output without padding.
  TARN_EXPORT Result write_formatted_parts(const Formatted& formatted);
  /// Starts the Debug form of a record: "Name { a: 1, b: 2 }".
  DebugStruct debug_struct(Str name);
  /// Starts the Debug form of a tuple-like value: "Name(1, 2)".
  DebugTuple debug_tuple(Str name);
  /// Starts the Debug form of a sequence: "[1, 2]".
  DebugList debug_list();
  /// Starts the Debug form of a set: "{1, 2}".
  DebugSet debug_set();
  /// Starts the Debug form of a map: "{\"a\": 1}".
  DebugMap debug_map();

  /// A formatter with the same options over another sink.
  Formatter wrap_buf(DynWrite out) const {
    Formatter f = *this;
    f.out_ = out;
    return f;
  }

 private:
  friend TARN_EXPORT Result write(DynWrite out, const Arguments& args);
  Result write_prefix(Char sign, Option<Str> prefix);

  usize has_width_;
  usize width_;
  usize has_precision_;
  usize precision_;
  DynWrite out_;
  u32 flags_;
  Char fill_;
  u8 align_;
};

/// The number of characters (Unicode scalar values) of `s`: the bytes that
/// are not continuation bytes.
TARN_EXPORT usize char_count(Str s);

// ---------------------------------------------------------------------------
// The formatting interfaces. Each has one operation,
//   static Result fmt(const T&, Formatter&),
// found on the type's own member function unless specialised.

#define TARN_FMT_INTERFACE(Name, member)                                   \
  template <class T>                                                       \
  struct Name {                                                            \
    static Result fmt(const T& v, Formatter& f)                            \
      requires requires { { v.member(f) } -> ::std::same_as<Result>; }     \
    {                                                                      \
      return v.member(f);                                                  \
    }                                                                      \
  };
TARN_FMT_INTERFACE(Display, fmt_display)
TARN_FMT_INTERFACE(Debug, fmt_debug)
TARN_FMT_INTERFACE(LowerHex, fmt_lower_hex)
TARN_FMT_INTERFACE(UpperHex, fmt_upper_hex)
TARN_FMT_INTERFACE(Octal, fmt_octal)
TARN_FMT_INTERFACE(Binary, fmt_binary)
TARN_FMT_INTERFACE(LowerExp, fmt_lower_exp)
TARN_FMT_INTERFACE(UpperExp, fmt_upper_exp)
TARN_FMT_INTERFACE(Pointer, fmt_pointer)
#undef TARN_FMT_INTERFACE

/// `Implements<Display, T>`: `T` prints through that interface.
template <template <class> class Trait, class T>
concept Implements = requires(const T& v, Formatter& f) {
  { Trait<T>::fmt(v, f) } -> ::std::same_as<Result>;
};

/// The formatter function of an interface for `T`, for an `ArgumentV1`.
template <template <class> class Trait, class T>
Result thunk(const void* value, Formatter* f) {
  return Trait<T>::fmt(*static_cast<const T*>(value), *f);
}

/// Calls an interface on a value: `fmt::call<Debug>(x, f)` formats `x` as
/// `{:?}` with `f`'s options.
template <template <class> class Trait, class T>
Result call(const T& v, Formatter& f) {
  return Trait<T>::fmt(v, f);
}

// ---------------------------------------------------------------------------
/// @cond
// Basic forms owned by the engine.

template <>
struct Display<Str> {
  static Result fmt(const Str& s, Formatter& f) { return f.pad(s); }
};
template <>
struct Display<bool> {
  static Result fmt(const bool& b, Formatter& f) { return f.pad(b ? Str("true") : Str("false")); }
};
template <>
struct Debug<bool> : Display<bool> {};
template <>
struct Display<Char> {
  TARN_EXPORT static Result fmt(const Char& c, Formatter& f);
};
// A C++ `char` is taken as a byte-sized character.
template <>
struct Display<char> {
  static Result fmt(const char& c, Formatter& f) {
    return Display<Char>::fmt(static_cast<Char>(static_cast<unsigned char>(c)), f);
  }
};
// String literals passed as arguments.
template <usize N>
struct Display<char[N]> {
  static Result fmt(const char (&s)[N], Formatter& f) {
    usize n = 0;
    while (n + 1 < N && s[n] != '\0') ++n;
    return f.pad(Str(s, n));
  }
};
template <>
struct Debug<Alignment> {
  TARN_EXPORT static Result fmt(const Alignment& a, Formatter& f);
};

/// @endcond
}  // namespace tarn::core::fmt
