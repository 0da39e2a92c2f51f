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

// Formatting failed; carries no data. Display "an error occurred when
// formatting an argument", Debug "Error".
struct TARN_EXPORT Error {
  friend constexpr bool operator==(Error, Error) { return true; }
  Result fmt_display(Formatter& f) const;
  Result fmt_debug(Formatter& f) const;
  static constexpr Str description() { return "an error occurred when formatting an argument"; }
};

// Success or `Error`. One byte, 0 for success and 1 for failure, so that it
// is exactly the return value of a formatter function in a format request.
class [[nodiscard]] Result {
 public:
  constexpr Result(core::result::OkTag<Unit>) : failed_(false) {}
  constexpr Result(core::result::ErrTag<Error>) : failed_(true) {}
  static constexpr Result from_failed(bool failed) { return Result(failed); }

  constexpr bool is_ok() const { return !failed_; }
  constexpr bool is_err() const { return failed_; }
  constexpr Unit value() const { return Unit{}; }
  constexpr Error error() const { return Error{}; }
  void unwrap(const Location& loc = Location::caller()) const {
    if (failed_) core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", Error{}, loc);
  }
  void expect(Str msg, const Location& loc = Location::caller()) const {
    if (failed_) core::result::unwrap_failed(msg, Error{}, loc);
  }
  // The general form, for code written against `Result<T, E>`.
  operator core::result::Result<Unit, Error>() const {
    if (failed_) return core::result::Err(Error{});
    return core::result::Ok();
  }
  friend constexpr bool operator==(Result a, Result b) { return a.failed_ == b.failed_; }

 private:
  explicit constexpr Result(bool failed) : failed_(failed) {}
  bool failed_;
};
static_assert(sizeof(Result) == 1 && ::std::is_trivially_copyable_v<Result>);

inline constexpr Result OK = Result(core::result::OkTag<Unit>{Unit{}});
inline constexpr Result ERR = Result(core::result::ErrTag<Error>{Error{}});

enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };
// The stored byte for "no alignment given".
inline constexpr u8 ALIGN_UNSET = 3;

// Flag bits of `Formatter::flags` and `PlaceholderSpec::flags`.
enum Flag : u32 {
  FLAG_SIGN_PLUS = 1u << 0,
  FLAG_SIGN_MINUS = 1u << 1,
  FLAG_ALTERNATE = 1u << 2,
  FLAG_SIGN_AWARE_ZERO_PAD = 1u << 3,
  FLAG_DEBUG_LOWER_HEX = 1u << 4,
  FLAG_DEBUG_UPPER_HEX = 1u << 5,
};

// ---------------------------------------------------------------------------
// The format request. Built by compiled programs (here: by the template
// builder), read by the engine; the layout is a calling convention.

// How a width or precision is given.
struct CountSpec {
  enum Tag : u64 { Exact = 0, FromArgument = 1, Absent = 2 };
  u64 tag;
  u64 value;

  static constexpr CountSpec exact(usize n) { return {Exact, n}; }
  static constexpr CountSpec from_argument(usize i) { return {FromArgument, i}; }
  static constexpr CountSpec absent() { return {Absent, 0}; }
};

// The options of one placeholder.
struct PlaceholderSpec {
  usize position;
  CountSpec precision;
  CountSpec width;
  u32 fill;
  u32 flags;
  u8 align;
  u8 padding_[7];
};

// A formatter function: the value pointer and the formatter; the result byte
// is 0 for success, 1 for failure.
using FormatFn = Result (*)(const void* value, Formatter* f);

// The distinguished function of count arguments. The engine only compares
// against its address; calling it reads the word and never returns.
[[noreturn]] TARN_EXPORT Result usize_marker(const void* value, Formatter* f);
extern TARN_EXPORT const FormatFn USIZE_MARKER;

// One argument: the value and the function that formats it.
struct ArgumentV1 {
  const void* value;
  FormatFn formatter;

  static constexpr ArgumentV1 new_(const void* v, FormatFn fn) { return {v, fn}; }
  static ArgumentV1 from_usize(const usize& v) { return {&v, &usize_marker}; }
};

struct TARN_EXPORT Arguments {
  const Str* pieces;
  usize pieces_len;
  const PlaceholderSpec* specs;  // null: every placeholder uses default options
  usize specs_len;
  const ArgumentV1* args;
  usize args_len;

  // A request that is just literal text.
  static constexpr Arguments new_const(const Str* pieces, usize n) {
    return {pieces, n, nullptr, 0, nullptr, 0};
  }
  static constexpr Arguments new_v1(const Str* pieces, usize np, const ArgumentV1* args,
                                    usize na) {
    return {pieces, np, nullptr, 0, args, na};
  }
  static constexpr Arguments new_v1_formatted(const Str* pieces, usize np, const ArgumentV1* args,
                                              usize na, const PlaceholderSpec* specs, usize ns) {
    return {pieces, np, specs, ns, args, na};
  }

  // The text, when the request is one literal piece (or nothing) and no
  // arguments.
  Option<Str> as_str() const;
  // The capacity `format` allocates up front.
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

// How a sink type is driven. The default uses the type's own members; a type
// that cannot be changed specialises this.
template <class W>
struct WriteImpl {
  static Result write_str(W& w, Str s)
    requires requires { { w.write_str(s) } -> ::std::same_as<Result>; }
  {
    return w.write_str(s);
  }
};

template <class W>
concept Write = requires(W& w, Str s) {
  { WriteImpl<W>::write_str(w, s) } -> ::std::same_as<Result>;
};

// A sink may also lend its own buffer, so a value formatter that knows an
// upper bound of its text renders it in place rather than on the stack and
// then through `write_str`: `room(n)` gives n writable bytes just past the
// text written so far, or null when it has not that many at hand (the
// caller then writes as usual); `commit(k)`, k <= n, appends the first k of
// them. Until the commit the sink's contents are unchanged, and any other
// operation on the sink voids the pointer.
template <class W>
concept LendsRoom = requires(W& w, usize n) {
  { WriteImpl<W>::room(w, n) } -> ::std::same_as<u8*>;
  WriteImpl<W>::commit(w, n);
} || requires(W& w, usize n) {
  { w.room(n) } -> ::std::same_as<u8*>;
  w.commit(n);
};

// Writes the UTF-8 form of `c` into `out` (at least 4 bytes); returns the length.
using char_::encode_utf8_raw;
constexpr usize encode_utf8(Char c, u8* out) { return encode_utf8_raw(c, out); }

class DynWrite;
// The engine: interprets `args` against `out`.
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
template <class W>
u8* sink_room(W& w, usize n) {
  if constexpr (requires { { WriteImpl<W>::room(w, n) } -> ::std::same_as<u8*>; })
    return WriteImpl<W>::room(w, n);
  else
    return w.room(n);
}
template <class W>
void sink_commit(W& w, usize n) {
  if constexpr (requires { WriteImpl<W>::commit(w, n); })
    WriteImpl<W>::commit(w, n);
  else
    w.commit(n);
}
}  // namespace detail

// The interface table of a sink, in the order write_str, write_char,
// write_fmt; then, for sinks that lend their buffer (`LendsRoom`), room and
// commit, which are null otherwise (also in a table that names only the
// first three).
struct WriteVTable {
  Result (*write_str)(void* self, Str s);
  Result (*write_char)(void* self, Char c);
  Result (*write_fmt)(void* self, const Arguments& a);
  u8* (*room)(void* self, usize n) = nullptr;
  void (*commit)(void* self, usize n) = nullptr;
};

template <class W>
inline constexpr WriteVTable WRITE_VTABLE = {
    [](void* self, Str s) { return WriteImpl<W>::write_str(*static_cast<W*>(self), s); },
    [](void* self, Char c) { return detail::sink_write_char(*static_cast<W*>(self), c); },
    [](void* self, const Arguments& a) { return detail::sink_write_fmt(*static_cast<W*>(self), a); },
    [] {
      if constexpr (LendsRoom<W>)
        return +[](void* self, usize n) { return detail::sink_room(*static_cast<W*>(self), n); };
      else
        return static_cast<u8* (*)(void*, usize)>(nullptr);
    }(),
    [] {
      if constexpr (LendsRoom<W>)
        return +[](void* self, usize n) { detail::sink_commit(*static_cast<W*>(self), n); };
      else
        return static_cast<void (*)(void*, usize)>(nullptr);
    }(),
};

// A borrowed sink of any type: object pointer and interface table. It is a
// sink itself, forwarding all three operations.
class DynWrite {
 public:
  template <Write W>
    requires(!::std::is_same_v<::std::remove_cv_t<W>, DynWrite>)
  DynWrite(W& w) : obj_(&w), vt_(&WRITE_VTABLE<W>) {}
  constexpr DynWrite(void* obj, const WriteVTable* vt) : obj_(obj), vt_(vt) {}

  Result write_str(Str s) const { return vt_->write_str(obj_, s); }
  Result write_char(Char c) const { return vt_->write_char(obj_, c); }
  Result write_fmt(const Arguments& a) const { return vt_->write_fmt(obj_, a); }
  // The sink's buffer, as `LendsRoom` describes; null when it lends none.
  u8* room(usize n) const { return vt_->room != nullptr ? vt_->room(obj_, n) : nullptr; }
  void commit(usize n) const { vt_->commit(obj_, n); }

  void* object() const { return obj_; }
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

// The three operations on any sink, with the defaults filled in.
template <Write W>
Result write_str(W& w, Str s) {
  return WriteImpl<W>::write_str(w, s);
}
template <Write W>
Result write_char(W& w, Char c) {
  return detail::sink_write_char(w, c);
}
template <Write W>
Result write_fmt(W& w, const Arguments& a) {
  return detail::sink_write_fmt(w, a);
}

// ---------------------------------------------------------------------------
// The formatter.

// Trailing fill still owed after a padded value.
struct TARN_EXPORT PostPadding {
  Char fill;
  usize padding;
  Result write(Formatter& f) const;
};

class TARN_EXPORT Formatter {
 public:
  explicit Formatter(DynWrite out)
      : has_width_(0), width_(0), has_precision_(0), precision_(0), out_(out), flags_(0), fill_(U' '),
        align_(ALIGN_UNSET) {
    // Each optional count is its presence word, then its value.
    static_assert(offsetof(Formatter, has_width_) == 0 && offsetof(Formatter, width_) == 8);
    static_assert(offsetof(Formatter, has_precision_) == 16 && offsetof(Formatter, precision_) == 24);
    static_assert(offsetof(Formatter, out_) == 32);
  }

  // Accessors.
  u32 flags() const { return flags_; }
  Char fill() const { return fill_; }
  Option<Alignment> align() const {
    if (align_ >= ALIGN_UNSET) return None;
    return Some(static_cast<Alignment>(align_));
  }
  Option<usize> width() const {
    if (!has_width_) return None;
    return Some(width_);
  }
  Option<usize> precision() const {
    if (!has_precision_) return None;
    return Some(precision_);
  }
  bool sign_plus() const { return flags_ & FLAG_SIGN_PLUS; }
  bool sign_minus() const { return flags_ & FLAG_SIGN_MINUS; }
  bool alternate() const { return flags_ & FLAG_ALTERNATE; }
  bool sign_aware_zero_pad() const { return flags_ & FLAG_SIGN_AWARE_ZERO_PAD; }
  bool debug_lower_hex() const { return flags_ & FLAG_DEBUG_LOWER_HEX; }
  bool debug_upper_hex() const { return flags_ & FLAG_DEBUG_UPPER_HEX; }

  // Option setters, for value formatters that adjust options around a nested
  // call (pointers, the engine itself) and for tests.
  void set_flags(u32 f) { flags_ = f; }
  void set_fill(Char c) { fill_ = c; }
  void set_align(Option<Alignment> a) { align_ = a.is_some() ? static_cast<u8>(*a) : ALIGN_UNSET; }
  void set_width(Option<usize> w) {
    has_width_ = w.is_some();
    width_ = has_width_ ? *w : 0;
  }
  void set_precision(Option<usize> p) {
    has_precision_ = p.is_some();
    precision_ = has_precision_ ? *p : 0;
  }

  // The sink, unchanged by options.
  DynWrite sink() const { return out_; }
  Result write_str(Str s) { return out_.write_str(s); }
  Result write_char(Char c) { return out_.write_char(c); }
  Result write_fmt(const Arguments& a) { return fmt::write(out_, a); }
  // The sink's buffer (`LendsRoom`), ignoring options.
  u8* room(usize n) { return out_.room(n); }
  void commit(usize n) { out_.commit(n); }

  // Text under width, precision, fill and alignment (default Left).
  TARN_EXPORT Result pad(Str s);
  // An already rendered magnitude with sign, radix prefix and padding
  // (default Right).
  TARN_EXPORT Result pad_integral(bool is_nonnegative, Str prefix, Str digits);
  // Leading fill for `padding` cells now; the trailing fill is returned.
  TARN_EXPORT core::result::Result<PostPadding, Error> apply_padding(usize padding,
                                                                      Alignment dflt);
  TARN_EXPORT Result pad_formatted_parts(const Formatted& formatted);
  TARN_EXPORT Result write_formatted_parts(const Formatted& formatted);
  // Debug builders (tarn/core/fmt/builders.hpp).
  DebugStruct debug_struct(Str name);
  DebugTuple debug_tuple(Str name);
  DebugList debug_list();
  DebugSet debug_set();
  DebugMap debug_map();

  // Same options, another sink.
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

// Counts UTF-8 characters (bytes that are not continuation bytes).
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

// `Implements<Display, T>`: T has that interface.
template <template <class> class Trait, class T>
concept Implements = requires(const T& v, Formatter& f) {
  { Trait<T>::fmt(v, f) } -> ::std::same_as<Result>;
};

// The formatter function of an interface for one type.
template <template <class> class Trait, class T>
Result thunk(const void* value, Formatter* f) {
  return Trait<T>::fmt(*static_cast<const T*>(value), *f);
}

// Calls an interface on a value, e.g. `fmt::call<Debug>(x, f)`.
template <template <class> class Trait, class T>
Result call(const T& v, Formatter& f) {
  return Trait<T>::fmt(v, f);
}

// ---------------------------------------------------------------------------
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

}  // namespace tarn::core::fmt
