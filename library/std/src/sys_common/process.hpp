// Internal (the code the platforms share): programs use the public modules, not this header.
// `CommandEnv`: the environment changes of a command, kept in key order, and
// their application to a snapshot of the process environment at spawn time.
#pragma once

#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/alloc/collections/btree/map.hpp"

namespace tarn::std::sys_common::process {

using ffi::OsStr;
using ffi::OsString;

// Keys compare bytewise and case-sensitively on this platform.
using EnvKey = OsString;
// A present value sets the variable, an absent one removes it.
using EnvMap = BTreeMap<EnvKey, Option<OsString>>;
// The environment a child gets: every value present.
using CapturedEnv = BTreeMap<EnvKey, OsString>;

// Iterates the changes in key order as (key, optional value).
class CommandEnvs : public core::iter::Iterator<CommandEnvs> {
 public:
  struct Item {
    OsStr key;
    Option<OsStr> value;
  };
  explicit CommandEnvs(::tarn::alloc::collections::btree::map::Iter<EnvKey, Option<OsString>> it) : it_(it) {}
  Option<Item> next() { return item(it_.next()); }
  Option<Item> next_back() { return item(it_.next_back()); }
  usize len() const { return it_.len(); }
  bool is_empty() const { return len() == 0; }
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;


 private:
  template <class E>
  static Option<Item> item(E e) {
    if (e.is_none()) return None;
    Option<OsStr> v = None;
    if (e->second.is_some()) v = Some(e->second->as_os_str());
    return Some(Item{e->first.as_os_str(), v});
  }
  ::tarn::alloc::collections::btree::map::Iter<EnvKey, Option<OsString>> it_;
};

class CommandEnv {
 public:
  CommandEnv() = default;
  CommandEnv(CommandEnv&&) = default;
  CommandEnv& operator=(CommandEnv&&) = default;

  TARN_EXPORT void set(OsStr key, OsStr value);
  TARN_EXPORT void remove(OsStr key);
  TARN_EXPORT void clear();
  bool have_changed_path() const { return saw_path_ || clear_; }
  bool is_cleared() const { return clear_; }
  bool saw_path() const { return saw_path_; }
  CommandEnvs iter() const { return CommandEnvs(vars_.iter()); }
  // Nothing when the child inherits the parent's environment unchanged;
  // otherwise the parent's (unless cleared) with the changes applied.
  TARN_EXPORT Option<CapturedEnv> capture_if_changed() const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  void note_path(OsStr key) {
    if (!saw_path_ && key == Str("PATH")) saw_path_ = true;
  }
  bool clear_ = false;
  bool saw_path_ = false;
  EnvMap vars_;
};

}  // namespace tarn::std::sys_common::process
