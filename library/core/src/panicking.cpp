#include "tarn/core/panicking.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/macros.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"

// The panic implementation (std::panicking::begin_panic_handler).
extern "C" [[noreturn]] void tarn_begin_unwind(const tarn::core::panic::PanicInfo* info);

namespace tarn::core::panicking {

namespace {

// A value shown through a formatter function chosen elsewhere.
struct ErasedDebug {
  // `debug` must match the type behind `value`, which is no longer known here.
  const void* value;
  fmt::Result (*debug)(const void*, fmt::Formatter*);
  fmt::Result fmt_debug(fmt::Formatter& f) const { return debug(value, &f); }
};

}  // namespace

// Inlined into the other entries (the file is built without semantic
// interposition): a frame fewer for the unwinder to walk in both phases,
// while the debug information still shows it in backtraces.
#pragma GCC diagnostic push
// Exported, hence not declared inline; inlinable all the same here.
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void panic_fmt(const fmt::Arguments& args, const Location& loc) {
  panic::PanicInfo info = panic::PanicInfo::internal_constructor(&args, loc);
  tarn_begin_unwind(&info);
}
#pragma GCC diagnostic pop

void panic(Str expr, const Location& loc) {
  const Str pieces[1] = {expr};
  panic_fmt(fmt::Arguments::new_const(pieces, 1), loc);
}

void panic_bounds_check(usize index, usize len, const Location& loc) {
  // The arguments swap places: index 5 with len 3 prints len 3 first.
  panic_fmt(format_args("index out of bounds: the len is {} but the index is {}", len, index), loc);
}

void panic_with_debug(Str msg, const void* value, fmt::Result (*debug)(const void*, fmt::Formatter*),
                      const Location& loc) {
  // `panic_fmt` does not return, so a null `debug` never reaches the wrapper below.
  if (debug == nullptr) panic_fmt(format_args("{}", msg), loc);
  ErasedDebug v{value, debug};
  panic_fmt(format_args("{}: {:?}", msg, v), loc);
}

}  // namespace tarn::core::panicking

namespace tarn::detail {

void panic_prefixed(Str prefix, const core::fmt::Arguments& msg, const Location& loc) {
  core::panicking::panic_fmt(format_args("{}: {}", prefix, msg), loc);
}

}  // namespace tarn::detail

namespace tarn::core::option {

// As an argument of "{}", `msg` may contain braces and still prints unchanged.
void expect_failed(Str msg, const Location& loc) { panicking::panic_fmt(format_args("{}", msg), loc); }

}  // namespace tarn::core::option
