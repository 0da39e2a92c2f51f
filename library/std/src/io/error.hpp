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

enum class ErrorKind : u8 {
  NotFound = 0,
  PermissionDenied = 1,
  ConnectionRefused = 2,
  ConnectionReset = 3,
  ConnectionAborted = 4,
  NotConnected = 5,
  AddrInUse = 6,
  AddrNotAvailable = 7,
  BrokenPipe = 8,
  AlreadyExists = 9,
  WouldBlock = 10,
  InvalidInput = 11,
  InvalidData = 12,
  TimedOut = 13,
  WriteZero = 14,
  Interrupted = 15,
  Other = 16,
  UnexpectedEof = 17,
};

// The fixed description ("entity not found", ...).
TARN_EXPORT Str kind_as_str(ErrorKind k);
// The variant name ("NotFound", ...), the kind's Debug form.
TARN_EXPORT Str kind_name(ErrorKind k);

// A text wrapped as an error value: Display is the text, Debug the quoted text.
class TARN_EXPORT StringError final : public ::tarn::std::error::Error {
 public:
  explicit StringError(String s) : text(static_cast<String&&>(s)) {}
  Str description() const override { return text.as_str(); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
  String text;
};

using BoxError = BoxDyn<::tarn::std::error::Error>;

struct Custom {
  BoxError error;
  ErrorKind kind;
};

// Not derived from the error interface so that it stays two words; it offers
// the same operations by name.
class [[nodiscard]] Error {
 public:
  enum class Tag : u8 { Os = 0, Simple = 1, Custom = 2 };

  template <class E>
  static Error new_(ErrorKind kind, E&& error) {
    return _new(kind, box_error(static_cast<E&&>(error)));
  }
  TARN_EXPORT static Error _new(ErrorKind kind, BoxError error);
  // Reads this thread's errno: call it straight after the failing C call.
  TARN_EXPORT static Error last_os_error();
  static Error from_raw_os_error(i32 code) {
    Error e(Tag::Os);
    e.code_ = code;
    return e;
  }
  Error(ErrorKind kind) : tag_(Tag::Simple), kind_(kind) {}
  TARN_EXPORT static Error from(ffi::c_str::NulError&& e);

  Error(Error&& o) noexcept : tag_(o.tag_) {
    copy_payload(o);
    o.tag_ = Tag::Simple;
    o.kind_ = ErrorKind::Other;
  }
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
  Error(const Error&) = delete;
  ~Error() { drop(); }

  Tag tag() const { return tag_; }
  Option<i32> raw_os_error() const {
    if (tag_ == Tag::Os) return Some(code_);
    return None;
  }
  TARN_EXPORT ErrorKind kind() const;
  Option<::tarn::std::error::Error&> get_ref() const {
    if (tag_ != Tag::Custom) return None;
    return SomeRef(*custom_->error);
  }
  Option<::tarn::std::error::Error&> get_mut() { return get_ref(); }
  TARN_EXPORT Option<BoxError> into_inner() &&;

  TARN_EXPORT Str description() const;
  // Os: the system's message and " (os error N)"; Simple: the kind's text;
  // Custom: the inner error's own Display.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  // The form of the representation: Os { code, kind, message },
  // Kind(<kind>) or Custom { kind, error }.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  TARN_EXPORT Option<const ::tarn::std::error::Error&> source() const;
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

template <class T>
using Result = ::tarn::Result<T, Error>;

}  // namespace tarn::std::io::error

namespace tarn::std::io::error {
// A text-conversion error as the payload of an InvalidData error.
template <class T>
class ValueError final : public ::tarn::std::error::Error {
 public:
  explicit ValueError(T v) : inner(static_cast<T&&>(v)) {}
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override { return inner.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override { return inner.fmt_debug(f); }
  Str description() const override { return T::description(); }
  const T& get() const { return inner; }

 private:
  T inner;
};
}  // namespace tarn::std::io::error

// Invalid UTF-8 met where text was expected is invalid data.
template <>
struct tarn::core::convert::From<::tarn::std::io::error::Error, ::tarn::core::str::Utf8Error> {
  static ::tarn::std::io::error::Error from(::tarn::core::str::Utf8Error&& e) {
    using namespace ::tarn::std::io::error;
    return Error::new_(ErrorKind::InvalidData, ValueError<::tarn::core::str::Utf8Error>(e));
  }
};
template <>
struct tarn::core::convert::From<::tarn::std::io::error::Error, ::tarn::alloc::string::FromUtf8Error> {
  static ::tarn::std::io::error::Error from(::tarn::alloc::string::FromUtf8Error&& e) {
    using namespace ::tarn::std::io::error;
    return Error::new_(ErrorKind::InvalidData,
                       ValueError<::tarn::alloc::string::FromUtf8Error>(static_cast<::tarn::alloc::string::FromUtf8Error&&>(e)));
  }
};

namespace tarn::core::fmt {
template <>
struct Debug<::tarn::std::io::error::ErrorKind> {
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
