// Panic records. `Location` is where a panic was raised; a function that
// "tracks its caller" takes `const Location& loc = Location::caller()`.
#pragma once

#if !defined(__clang__)
#include <source_location>
#endif

#include "tarn/core/any.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::fmt {
struct Arguments;
class Formatter;
class Result;
}

namespace tarn::core::panic {

/// Where a panic was raised: file, line and column. A function that "tracks
/// its caller" takes `const Location& loc = Location::caller()`, so its panics
/// name the caller's line. Displays as "file:line:column"; Debug `Location {
/// file: "…", line: …, col: … }`.
/// @code
/// void check(bool ok, const tarn::Location& loc = tarn::Location::caller()) {
///   if (!ok) tarn::core::panicking::panic("check failed", loc);
/// }
/// @endcode
struct Location {
  /// The file.
  Str file_;
  /// The line, from 1.
  u32 line_;
  /// The column, from 1.
  u32 col_;

  /// A location from its parts.
  static constexpr Location internal_constructor(Str file, u32 line, u32 col) {
    return Location{file, line, col};
  }
  /// The call site of the function whose default argument this is. Not
  /// consteval: an immediate call is evaluated where the default argument is
  /// written, which would give every panic the location of its declaration.
  // Clang 14 cannot build libstdc++'s source_location, so it uses its builtins.
#if defined(__clang__)
  static constexpr Location caller(const char* file = __builtin_FILE(), u32 line = __builtin_LINE(),
                                   u32 col = __builtin_COLUMN()) {
    return Location{Str::from_c(file), line, col};
  }
#else
  static constexpr Location caller(::std::source_location s = ::std::source_location::current()) {
    return Location{Str::from_c(s.file_name()), s.line(), s.column()};
  }
#endif
  /// The file, as the compiler named it.
  constexpr Str file() const { return file_; }
  /// The line, from 1.
  constexpr u32 line() const { return line_; }
  /// The column, from 1.
  constexpr u32 column() const { return col_; }

  // "file:line:column"
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  // `Location { file: "…", line: …, col: … }`
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// @cond
struct BoxMeUpVTable {
  void (*drop_in_place)(void*);
  usize size;
  usize align;
  AnyRaw (*take_box)(void*);
  AnyRef (*get)(void*);
};

template <class T>
inline constexpr BoxMeUpVTable BOX_ME_UP_VTABLE = {
    [](void* p) { static_cast<T*>(p)->~T(); },
    sizeof(T),
    alignof(T),
    [](void* p) { return static_cast<T*>(p)->take_box(); },
    [](void* p) { return static_cast<T*>(p)->get(); },
};

struct BoxMeUp {
  void* data;
  const BoxMeUpVTable* vtable;

  template <class T>
  static BoxMeUp of(T& v) {
    return BoxMeUp{&v, &BOX_ME_UP_VTABLE<T>};
  }
  AnyRaw take_box() { return vtable->take_box(data); }
  AnyRef get() { return vtable->get(data); }
};

// The placeholder payload a `PanicInfo` carries while the panic is built.
struct NoPayload {};
inline constexpr NoPayload NO_PAYLOAD{};
/// @endcond

/// What a panic hook is told: the payload, the message (always present when
/// the library raises the panic) and where the panic happened. Displays as
/// "panicked at 'message', file:line:column".
/// @snippet backtrace.cpp hook
struct PanicInfo {
  /// The payload.
  AnyRef payload_;
  /// The message, or null.
  const fmt::Arguments* message_;
  /// Where.
  const Location* location_;

  /// A record with no payload yet.
  static PanicInfo internal_constructor(const fmt::Arguments* message, const Location& location) {
    return PanicInfo{AnyRef::of(NO_PAYLOAD), message, &location};
  }
  /// Sets the payload.
  void set_payload(AnyRef payload) { payload_ = payload; }
  /// The payload: a `Str` for a literal message (`downcast_ref<Str>()`), a
  /// `String` for a formatted one, or the value given to `begin_panic`.
  AnyRef payload() const { return payload_; }
  /// The message, or null for a panic raised with `begin_panic`; print it
  /// with "{}" of `*message()`.
  const fmt::Arguments* message() const { return message_; }
  /// Where the panic was raised.
  const Location& location() const { return *location_; }

  // "panicked at 'message', file:line:column"
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  // `PanicInfo { payload: Any { .. }, message: Some(…), location: Location { … } }`
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

}  // namespace tarn::core::panic

namespace tarn {
using core::panic::Location;
}
