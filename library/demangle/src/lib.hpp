// Demangling of the two Tarn symbol schemes: the legacy "_ZN...E" envelope
// with a trailing hash element and the structured "_Y" grammar. Nothing is
// allocated: a symbol is validated once and printed lazily through a
// `Formatter`; the alternate flag ("{:#}") drops hashes, root
// disambiguators and constant types.
//   tarn::println("{:#}", tarn::tarnc_demangle::demangle(name));
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/demangle/legacy.hpp"
#include "tarn/demangle/v0.hpp"

namespace tarn::tarnc_demangle {

struct TARN_EXPORT TryDemangleError {
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(TryDemangleError, TryDemangleError) { return true; }
};

class TARN_EXPORT Demangle {
 public:
  enum class Scheme : u8 { None, Legacy, V0 };

  // The text printed: the input without a removed ".llvm." suffix.
  Str as_str() const { return text_; }
  Scheme scheme() const { return scheme_; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }

 private:
  friend TARN_EXPORT Demangle demangle(Str s);
  Scheme scheme_ = Scheme::None;
  legacy::Demangle legacy_;
  v0::Demangle v0_;
  Str text_;
  Str tail_;
};

// Always a value: with no scheme it prints the text unchanged.
TARN_EXPORT Demangle demangle(Str s);
// An error only when no scheme applies.
TARN_EXPORT Result<Demangle, TryDemangleError> try_demangle(Str s);

}  // namespace tarn::tarnc_demangle
