/*
 * Looks up, sets and removes environment variables through `sys::unix_::os`, and steps through
 * variables and arguments as `String`s. Text arrives as `OsString` and is converted last: a single
 * lookup turns a failed conversion into a `VarError`, while the iterators panic. A failed system
 * call panics too, reported at the `loc` handed down by the caller.
 */
#include "tarn/std/env.hpp"

#include "tarn/core/macros.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::std::env {

Str VarError::description() const {
  return tag_ == NotPresent ? Str("environment variable not found")
                            : Str("environment variable was not valid unicode");
}

// Unlike `description`, which returns fixed text, this appends the rejected value, in its debug
// form since it is not valid Unicode.
core::fmt::Result VarError::fmt_display(core::fmt::Formatter& f) const {
  if (tag_ == NotPresent) return f.write_str("environment variable not found");
  return f.write_fmt(format_args("environment variable was not valid unicode: {:?}", value_));
}

core::fmt::Result VarError::fmt_debug(core::fmt::Formatter& f) const {
  if (tag_ == NotPresent) return f.write_str("NotPresent");
  return f.debug_tuple("NotUnicode").field(value_).finish();
}

// An unset variable is not an error here: it comes back as `None`, and only a failed `getenv`
// panics.
Option<OsString> _var_os(OsStr key, const Location& loc) {
  auto r = sys::unix_::os::getenv(key);
  if (r.is_err())
    core::panicking::panic_fmt(format_args("failed to get environment variable `{:?}`: {}", key, r.error()), loc);
  return static_cast<decltype(r)&&>(r).value();
}

// Absence and bad Unicode become the two `VarError` cases; a failed `getenv` still panics inside
// `_var_os`.
Result<String, VarError> _var(OsStr key, const Location& loc) {
  Option<OsString> v = _var_os(key, loc);
  if (v.is_none()) return Err(VarError::not_present());
  auto s = v->into_string();
  // The error of `into_string` is moved into the `VarError`, which can then show it.
  if (s.is_err()) return Err(VarError::not_unicode(static_cast<decltype(s)&&>(s).error()));
  return Ok(static_cast<decltype(s)&&>(s).value());
}

void _set_var(OsStr key, OsStr value, const Location& loc) {
  auto r = sys::unix_::os::setenv(key, value);
  if (r.is_err())
    core::panicking::panic_fmt(
        format_args("failed to set environment variable `{:?}` to `{:?}`: {}", key, value, r.error()), loc);
}

void _remove_var(OsStr key, const Location& loc) {
  auto r = sys::unix_::os::unsetenv(key);
  if (r.is_err())
    core::panicking::panic_fmt(format_args("failed to remove environment variable `{:?}`: {}", key, r.error()),
                               loc);
}

namespace {

// Panics at `loc` when `s` is not valid Unicode.
String into_string(OsString s, const Location& loc) {
  auto r = s.into_string();
  return static_cast<decltype(r)&&>(r).unwrap(loc);
}

}  // namespace

// The key is converted before the value, and either one can panic. By then the pair has already
// been taken from `inner_`.
Option<Pair<String>> Vars::next(const Location& loc) {
  Option<Pair<OsString>> p = inner_.next();
  if (p.is_none()) return None;
  String k = into_string(static_cast<OsString&&>(p->key), loc);
  String v = into_string(static_cast<OsString&&>(p->value), loc);
  return Some(Pair<String>{static_cast<String&&>(k), static_cast<String&&>(v)});
}

Option<String> Args::next(const Location& loc) {
  Option<OsString> a = inner_.next();
  if (a.is_none()) return None;
  return Some(into_string(static_cast<OsString&&>(*a), loc));
}

Option<String> Args::next_back(const Location& loc) {
  Option<OsString> a = inner_.next_back();
  if (a.is_none()) return None;
  return Some(into_string(static_cast<OsString&&>(*a), loc));
}

core::fmt::Result ArgsOs::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("ArgsOs").field("inner", inner_.inner_debug()).finish();
}

// Reaches through the wrapped iterator to its own `inner_`, so the output has one level, not a
// nested `ArgsOs`.
core::fmt::Result Args::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("Args").field("inner", inner_.inner_.inner_debug()).finish();
}

}  // namespace tarn::std::env
