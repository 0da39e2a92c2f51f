// Formatting into a heap `String`: `format` of a request, `to_string` of any
// Display value, `String` as a sink, and the template form `tarn::format`.
#pragma once

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/collections/mod.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"

/// @cond
namespace tarn::core::fmt {

// `String` is a sink whose writes always succeed.
//
// An argument may view the string it is written into (`write(s, "{:>80}",
// s.as_str())`): padding or an earlier piece can grow the string before the
// argument's bytes are copied. So while a request is written, the block the
// string had at its start is not freed by growth; it is kept until the
// request ends.
template <>
struct WriteImpl<::tarn::alloc::string::String> {
  using String = ::tarn::alloc::string::String;

  class Session {
   public:
    explicit Session(String& s) : s_(&s), start_(s.as_ptr()), outer_(active()) { active() = this; }
    ~Session() { active() = outer_; }  // `kept_` frees the first block now
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    friend struct WriteImpl;
    static Session*& active() {
      static constinit thread_local Session* current = nullptr;
      return current;
    }
    String* s_;
    const u8* start_;
    Session* outer_;
    Vec<u8> kept_;
  };

  static Result write_str(String& s, Str t) {
    if (t.len() > s.capacity() - s.len()) [[unlikely]]
      grow_keeping(s, t.len());
    s.push_str(t);
    return OK;
  }
  static Result write_char(String& s, Char c) {
    if (s.capacity() - s.len() < 4) [[unlikely]]
      grow_keeping(s, 4);
    s.push(c);
    return OK;
  }

 private:
  // Moves the text to a new block and hands the first one to the session
  // that started with it; later blocks grow as usual.
  [[gnu::noinline]] static void grow_keeping(String& s, usize additional) {
    for (Session* x = Session::active(); x != nullptr; x = x->outer_) {
      if (x->s_ != &s) continue;
      if (x->start_ == nullptr || s.as_ptr() != x->start_ || x->kept_.capacity() != 0) return;
      Vec<u8>& v = s.as_mut_vec();
      usize want = v.len() + additional;
      usize doubled = v.capacity() * 2;
      Vec<u8> fresh = Vec<u8>::with_capacity(doubled > want ? doubled : want);
      fresh.extend_from_slice(v.as_slice());
      x->kept_ = static_cast<Vec<u8>&&>(v);
      v = static_cast<Vec<u8>&&>(fresh);
      return;
    }
  }
};

template <>
struct Display<::tarn::alloc::string::String> {
  static Result fmt(const ::tarn::alloc::string::String& s, Formatter& f) { return f.pad(s.as_str()); }
};
template <>
struct Debug<::tarn::alloc::string::String> {
  static Result fmt(const ::tarn::alloc::string::String& s, Formatter& f) {
    return Debug<Str>::fmt(s.as_str(), f);
  }
};

// A box shows its contents.
template <class T>
  requires Implements<Display, T>
struct Display<::tarn::alloc::boxed::Box<T>> {
  static Result fmt(const ::tarn::alloc::boxed::Box<T>& b, Formatter& f) { return call<Display>(*b, f); }
};
template <class T>
  requires Implements<Debug, T>
struct Debug<::tarn::alloc::boxed::Box<T>> {
  static Result fmt(const ::tarn::alloc::boxed::Box<T>& b, Formatter& f) { return call<Debug>(*b, f); }
};

template <class T>
  requires Implements<Debug, T>
struct Debug<::tarn::alloc::vec::Vec<T>> {
  static Result fmt(const ::tarn::alloc::vec::Vec<T>& v, Formatter& f) {
    return f.debug_list().entries(v).finish();
  }
};

template <>
struct Debug<::tarn::alloc::alloc::Global> {
  static Result fmt(const ::tarn::alloc::alloc::Global&, Formatter& f) { return f.write_str("Global"); }
};

template <>
struct Display<::tarn::alloc::collections::TryReserveError> {
  static Result fmt(const ::tarn::alloc::collections::TryReserveError& e, Formatter& f) {
    if (f.write_str(::tarn::alloc::collections::TryReserveError::DISPLAY_PREFIX).is_err()) return ERR;
    return f.write_str(e.display_reason());
  }
};
template <>
struct Debug<::tarn::alloc::collections::TryReserveError> {
  static Result fmt(const ::tarn::alloc::collections::TryReserveError& e, Formatter& f) {
    if (e.is_capacity_overflow()) return f.write_str("CapacityOverflow");
    return f.debug_struct("AllocError").field("layout", e.layout).field("non_exhaustive", Unit{}).finish();
  }
};

/// @endcond
}  // namespace tarn::core::fmt

namespace tarn::alloc::fmt {

using core::fmt::Arguments;

/// Writes a request into a new `String`, allocated once at
/// `Arguments::capacity_hint()`. Panics "a formatting trait implementation
/// returned an error" when a value formatter fails (a `String` sink never
/// does).
/// @snippet fmt.cpp format_args
TARN_EXPORT string::String format(const Arguments& args);
/// What `format("{}", x)` gives for an integer of at most 64 bits: its digits,
/// with "-" when `negative`, written straight into a block of their exact
/// length.
TARN_EXPORT string::String format_integer(u64 magnitude, bool negative);

/// The Display form of `v` with default options, as `format("{}", v)`.
/// Panics "a Display implementation returned an error unexpectedly" when the
/// value's formatter fails.
/// @snippet fmt.cpp to_string
template <class T>
  requires core::fmt::Implements<core::fmt::Display, T>
string::String to_string(const T& v) {
  if constexpr (core::fmt::num::Integer<T> && sizeof(T) <= 8) {
    if constexpr (::std::is_signed_v<T>)
      return format_integer(v < 0 ? u64(0) - u64(v) : u64(v), v < 0);
    else
      return format_integer(u64(v), false);
  } else {
    string::String s;
    core::fmt::ArgumentV1 arg{&v, &core::fmt::thunk<core::fmt::Display, T>};
    static constexpr Str piece[1] = {Str("")};
    Arguments a = Arguments::new_v1(piece, 1, &arg, 1);
    core::fmt::write_fmt(s, a).expect("a Display implementation returned an error unexpectedly");
    return s;
  }
}

}  // namespace tarn::alloc::fmt

namespace tarn {

/// Formats the arguments by the template into a new `String`: `{}` Display,
/// `{:?}` Debug, with width, fill, alignment and precision as the template
/// says (see `fmt::compile::FormatString` for the syntax and the compile-time
/// checks). Panics "a formatting trait implementation returned an error" when
/// a value formatter fails.
/// @snippet fmt.cpp format
template <class... A>
[[gnu::always_inline]] inline String format(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  if constexpr (sizeof...(A) == 1 && ((core::fmt::num::Integer<A> && sizeof(A) <= 8) && ...)) {
    // "{}" or "{:?}" of an integer alone, known at compile time.
    if (tmpl.lone() && (tmpl.layout().slots[0].trait == core::fmt::compile::Trait::Display ||
                        tmpl.layout().slots[0].trait == core::fmt::compile::Trait::Debug)) {
      return alloc::fmt::to_string(args...);
    }
  }
  core::fmt::compile::Request<A...> r(tmpl, args...);
  return alloc::fmt::format(r.arguments);
}

using alloc::fmt::to_string;

}  // namespace tarn
