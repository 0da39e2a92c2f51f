// `io::Error`, the error of every operation that touches the operating
// system: an OS error number, a bare kind, or a kind with a boxed error value.
// Two machine words; only the boxed form allocates.
#pragma once

#include "tarn/alloc/string.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/std/error.hpp"

namespace tarn::std::ffi::c_str {
class NulError;
}

namespace tarn::std::io::error {

/// The category of an `io::Error`, for matching: `e.kind() == ErrorKind::NotFound`.
/// OS error numbers map onto it (`ENOENT` is `NotFound`, `EACCES` and `EPERM`
/// `PermissionDenied`, `EPIPE` `BrokenPipe`, ...); anything unmapped is `Other`.
/// Debug shows the name ("NotFound"); `kind_as_str` gives the description.
enum class ErrorKind : u8 {
  /// "entity not found"
  NotFound = 0,
  /// "permission denied"
  PermissionDenied = 1,
  /// "connection refused"
  ConnectionRefused = 2,
  /// "connection reset"
  ConnectionReset = 3,
  /// "connection aborted"
  ConnectionAborted = 4,
  /// "not connected"
  NotConnected = 5,
  /// "address in use"
  AddrInUse = 6,
  /// "address not available"
  AddrNotAvailable = 7,
  /// "broken pipe": the reading end of a pipe or socket is gone.
  BrokenPipe = 8,
  /// "entity already exists"
  AlreadyExists = 9,
  /// "operation would block", also a time-out on a socket.
  WouldBlock = 10,
  /// "invalid input parameter", also a NUL byte in a path.
  InvalidInput = 11,
  /// "invalid data", such as text that is not UTF-8.
  InvalidData = 12,
  /// "timed out"
  TimedOut = 13,
  /// "write zero": a writer accepted no bytes in `write_all`.
  WriteZero = 14,
  /// "operation interrupted" (`EINTR`); the library retries most such calls.
  Interrupted = 15,
  /// "other os error"
  Other = 16,
  /// "unexpected end of file", as from `read_exact`.
  UnexpectedEof = 17,
};

/// The fixed description ("entity not found", ...).
TARN_EXPORT Str kind_as_str(ErrorKind k);
/// The variant name ("NotFound", ...), the kind's Debug form.
TARN_EXPORT Str kind_name(ErrorKind k);

/// A text wrapped as an error value: Display is the text, Debug the quoted text.
class TARN_EXPORT StringError final : public ::tarn::std::error::Error {
 public:
  /// Wraps `s`.
  explicit StringError(String s) : text(static_cast<String&&>(s)) {}
  /// The text.
  Str description() const override { return text.as_str(); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
  /// The text.
  String text;
};

/// A boxed error value of any type, as `Error::new_` stores it.
using BoxError = BoxDyn<::tarn::std::error::Error>;

/// Internal: the heap record of an error with a boxed value.
struct Custom {
  /// Internal: the value.
  BoxError error;
  /// Internal: its kind.
  ErrorKind kind;
};

/// The error of every operation that touches the operating system: an OS
/// error number (with its message), a bare `ErrorKind`, or a kind with a boxed
/// error value. Two machine words; only the boxed form allocates. Display is
/// the system's message and " (os error N)", the kind's text, or the boxed
/// value's own Display. Move-only.
/// @snippet io.cpp error
class [[nodiscard]] Error {
 public:
  /// Which representation.
  enum class Tag : u8 { Os = 0, Simple = 1, Custom = 2 };

  /// An error of `kind` carrying `error`: a text (`"bad header"`, a `String`) or
  /// any `std::error::Error` value. Allocates.
  template <class E>
  static Error new_(ErrorKind kind, E&& error) {
    return _new(kind, box_error(static_cast<E&&>(error)));
  }
  /// `new_` with the value already boxed.
  TARN_EXPORT static Error _new(ErrorKind kind, BoxError error);
  /// This thread's `errno` as an error: call it straight after the failing C
  /// call.
  TARN_EXPORT static Error last_os_error();
  /// The OS error `code` (an `errno` value); any number is accepted.
  static Error from_raw_os_error(i32 code) {
    Error e(Tag::Os);
    e.code_ = code;
    return e;
  }
  /// An error that is only a kind: `return Err(io::Error(ErrorKind::WouldBlock));`.
  Error(ErrorKind kind) : tag_(Tag::Simple), kind_(kind) {}
  /// The `InvalidInput` error "data provided contains a nul byte".
  TARN_EXPORT static Error from(ffi::c_str::NulError&& e);

  /// Takes `o`'s payload; `o` is left a plain `Other`.
  Error(Error&& o) noexcept : tag_(o.tag_) {
    copy_payload(o);
    o.tag_ = Tag::Simple;
    o.kind_ = ErrorKind::Other;
  }
  /// Takes `o`'s payload, dropping this one's.
  Error& operator=(Error&& o) noexcept {
    if (this != &o) {
      drop();
      tag_ = o.tag_;
      copy_payload(o);
      o.tag_ = Tag::Simple;
      o.kind_ = ErrorKind::Other;
    }
    return *this;
  }
  /// Not copyable.
  Error(const Error&) = delete;
  /// Frees a boxed value.
  ~Error() { drop(); }

  /// Which representation.
  Tag tag() const { return tag_; }
  /// The `errno` value for an OS error, else `None`.
  Option<i32> raw_os_error() const {
    if (tag_ == Tag::Os) return Some(code_);
    return None;
  }
  /// The category: the mapping of the OS error number, the bare kind, or the
  /// kind given to `new_`.
  TARN_EXPORT ErrorKind kind() const;
  /// The boxed value of an error made by `new_`, else `None`.
  Option<::tarn::std::error::Error&> get_ref() const {
    if (tag_ != Tag::Custom) return None;
    return SomeRef(*custom_->error);
  }
  /// The same, for changing it.
  Option<::tarn::std::error::Error&> get_mut() { return get_ref(); }
  /// Takes the boxed value out (`std::move(e).into_inner()`); `None` for the
  /// other forms.
  TARN_EXPORT Option<BoxError> into_inner() &&;

  /// The kind's description, or the boxed value's.
  TARN_EXPORT Str description() const;
  // Os: the system's message and " (os error N)"; Simple: the kind's text;
  // Custom: the inner error's own Display.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  // The form of the representation: Os { code, kind, message },
  // Kind(<kind>) or Custom { kind, error }.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The boxed value's source, if any.
  TARN_EXPORT Option<const ::tarn::std::error::Error&> source() const;
  /// The boxed value's cause, if any.
  TARN_EXPORT Option<const ::tarn::std::error::Error&> cause() const;

 private:
  explicit Error(Tag t) : tag_(t) {}
  static BoxError box_error(Str s) { return BoxError::make<StringError>(String::from(s)); }
  static BoxError box_error(const String& s) { return box_error(s.as_str()); }
  static BoxError box_error(String&& s) {
    return BoxError::make<StringError>(static_cast<String&&>(s));
  }
  template <usize N>
  static BoxError box_error(const char (&lit)[N]) {
    return box_error(Str(lit, N - 1));
  }
  static BoxError box_error(BoxError&& b) { return static_cast<BoxError&&>(b); }
  template <class E>
    requires(::std::is_base_of_v<::tarn::std::error::Error, ::std::decay_t<E>> &&
             !::std::is_same_v<::std::decay_t<E>, BoxError>)
  static BoxError box_error(E&& e) {
    return BoxError::make<::std::decay_t<E>>(static_cast<E&&>(e));
  }
  void copy_payload(const Error& o) {
    switch (o.tag_) {
      case Tag::Os: code_ = o.code_; break;
      case Tag::Simple: kind_ = o.kind_; break;
      case Tag::Custom: custom_ = o.custom_; break;
    }
  }
  TARN_EXPORT void drop();

  Tag tag_;
  union {  // chosen by tag_
    i32 code_;
    ErrorKind kind_;
    Custom* custom_;
  };
};

static_assert(sizeof(Error) == 2 * sizeof(void*));

/// The result of an I/O operation: `io::Result<usize>` is `Result<usize, io::Error>`.
template <class T>
using Result = ::tarn::Result<T, Error>;

}  // namespace tarn::std::io::error

namespace tarn::std::io::error {
/// A text-conversion error as the payload of an `InvalidData` error; it
/// displays and debug-prints as the error it holds.
template <class T>
class ValueError final : public ::tarn::std::error::Error {
 public:
  /// Holds `v`.
  explicit ValueError(T v) : inner(static_cast<T&&>(v)) {}
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override { return inner.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override { return inner.fmt_debug(f); }
  /// The held error's description.
  Str description() const override { return T::description(); }
  /// The held error.
  const T& get() const { return inner; }

 private:
  T inner;
};
}  // namespace tarn::std::io::error

/// Invalid UTF-8 met where text was expected is invalid data: `TARN_TRY`
/// of a `Utf8Error` in a function returning `io::Result`.
template <>
struct tarn::core::convert::From<::tarn::std::io::error::Error, ::tarn::core::str::Utf8Error> {
  /// An `InvalidData` error holding `e` (a `ValueError`).
  static ::tarn::std::io::error::Error from(::tarn::core::str::Utf8Error&& e) {
    using namespace ::tarn::std::io::error;
    return Error::new_(ErrorKind::InvalidData, ValueError<::tarn::core::str::Utf8Error>(e));
  }
};
/// The same for a `FromUtf8Error`.
template <>
struct tarn::core::convert::From<::tarn::std::io::error::Error, ::tarn::alloc::string::FromUtf8Error> {
  /// An `InvalidData` error holding `e` (a `ValueError`).
  static ::tarn::std::io::error::Error from(::tarn::alloc::string::FromUtf8Error&& e) {
    using namespace ::tarn::std::io::error;
    return Error::new_(ErrorKind::InvalidData,
                       ValueError<::tarn::alloc::string::FromUtf8Error>(static_cast<::tarn::alloc::string::FromUtf8Error&&>(e)));
  }
};

namespace tarn::core::fmt {
/// `{:?}` of an `ErrorKind`: its name.
template <>
struct Debug<::tarn::std::io::error::ErrorKind> {
  /// Writes the kind's name.
  static Result fmt(const ::tarn::std::io::error::ErrorKind& k, Formatter& f) {
    return f.write_str(::tarn::std::io::error::kind_name(k));
  }
};
}  // namespace tarn::core::fmt

namespace tarn::std::io {
using error::BoxError;
using error::Error;
using error::ErrorKind;
using error::Result;
}  // namespace tarn::std::io
