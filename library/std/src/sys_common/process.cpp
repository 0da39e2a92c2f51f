/*
 * Records environment changes for a command and builds the child's environment from them on
 * demand. Setting and removing edit a key-ordered map, while clearing empties it and sets a flag.
 * Capture starts from the current environment, or from nothing if the flag is set, and replays the
 * map over it.
 */
#include "tarn/std/sys_common/process.hpp"

#include "tarn/alloc/fmt.hpp"
#include "tarn/std/sys/unix/os.hpp"

namespace tarn::std::sys_common::process {

void CommandEnv::set(OsStr key, OsStr value) {
  note_path(key);
  (void)vars_.insert(key.to_os_string(), Some(value.to_os_string()));
}

// Without a clear, the key stays in the map with no value so that capture drops the inherited
// variable; merely erasing the entry would let it through.
void CommandEnv::remove(OsStr key) {
  note_path(key);
  // After a clear there is nothing to remove in the child.
  if (clear_)
    (void)vars_.remove(key);
  else
    (void)vars_.insert(key.to_os_string(), Option<OsString>(None));
}

void CommandEnv::clear() {
  clear_ = true;
  vars_.clear();
}

Option<CapturedEnv> CommandEnv::capture_if_changed() const {
  // A clear with no later changes passes this test and yields an empty map, not None.
  if (!clear_ && vars_.is_empty()) return None;
  CapturedEnv result;
  if (!clear_) {
    sys::unix_::os::Env env = sys::unix_::os::env();
    while (auto v = env.next()) (void)result.insert(static_cast<OsString&&>(v->key), static_cast<OsString&&>(v->value));
  }
  for (auto [key, value] : vars_) {
    if (value.is_some())
      (void)result.insert(key.clone(), value->clone());
    else
      (void)result.remove(key);
  }
  return Some(static_cast<CapturedEnv&&>(result));
}

namespace {

struct ItemView {
  const CommandEnvs::Item& item;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("").field(item.key).field(item.value).finish();
  }
};

struct ItemsView {
  CommandEnvs it;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    auto l = f.debug_list();
    // `next` advances the iterator, so this const method walks a copy.
    CommandEnvs copy = it;
    while (auto item = copy.next()) l.entry(ItemView{*item});
    return l.finish();
  }
};

}  // namespace

core::fmt::Result CommandEnvs::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("CommandEnvs").field("iter", ItemsView{*this}).finish();
}

core::fmt::Result CommandEnv::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("CommandEnv")
      .field("clear", clear_)
      .field("saw_path", saw_path_)
      .field("vars", vars_)
      .finish();
}

}  // namespace tarn::std::sys_common::process
