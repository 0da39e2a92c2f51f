// The structured scheme ("_Y"): paths with generic arguments, types,
// constants, closures and back-references into the symbol itself. Printing
// follows back-references, so it is bounded in nesting depth and in output;
// an exceeded bound prints as "?", like a grammar error.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::tarnc_demangle::v0 {

// Deepest nesting of the grammar, in validation and in printing.
inline constexpr u32 MAX_DEPTH = 200;
// Most bytes one symbol prints (back-references can repeat a part
// exponentially often) and most grammar steps it may take.
inline constexpr usize MAX_OUTPUT = 64 * 1024;
inline constexpr usize MAX_STEPS = 64 * 1024;

struct TARN_EXPORT Demangle {
  Str inner;  // after the prefix: the path, then any instantiating package
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
};

struct Parsed {
  Demangle demangle;
  Str rest;
};

TARN_EXPORT Option<Parsed> demangle(Str s);

// An identifier: the ASCII part and the Punycode part of one symbol slice.
struct TARN_EXPORT Ident {
  Str ascii;
  Str punycode;
  bool is_empty() const { return ascii.is_empty() && punycode.is_empty(); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
};

}  // namespace tarn::tarnc_demangle::v0
