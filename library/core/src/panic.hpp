// Panic records. `Location` is where a panic was raised; a function that
// "tracks its caller" takes `const Location& loc = Location::caller()`.
#pragma once

#include <source_location>

#include "core/src/primitive.hpp"
#include "core/src/str/mod.hpp"

namespace tarn::core::panic {

struct Location {
  Str file_;
  u32 line_;
  u32 col_;

  static constexpr Location internal_constructor(Str file, u32 line, u32 col) {
    return Location{file, line, col};
  }
  // The call site of the function whose default argument this is.
  static consteval Location caller(::std::source_location s = ::std::source_location::current()) {
    return Location{Str::from_c(s.file_name()), s.line(), s.column()};
  }
  constexpr Str file() const { return file_; }
  constexpr u32 line() const { return line_; }
  constexpr u32 column() const { return col_; }
};

}  // namespace tarn::core::panic

namespace tarn {
using core::panic::Location;
}
