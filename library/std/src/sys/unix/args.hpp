// Internal (the platform layer): programs use the public modules, not this header.
// The program arguments, captured from the dynamic loader when the library
// is loaded and copied out on request.
#pragma once

#include "tarn/alloc/vec.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/ffi/os_str.hpp"

namespace tarn::std::sys::unix_::args {

// An owning iterator over a snapshot of the arguments. Not for other threads.
class Args : public core::iter::Iterator<Args> {
 public:
  explicit Args(Vec<ffi::OsString> v) : items_(static_cast<Vec<ffi::OsString>&&>(v)), back_(items_.len()) {}
  Args(Args&&) = default;
  Args(const Args&) = delete;

  Option<ffi::OsString> next() {
    if (front_ == back_) return None;
    return Some(static_cast<ffi::OsString&&>(items_[front_++]));
  }
  Option<ffi::OsString> next_back() {
    if (front_ == back_) return None;
    return Some(static_cast<ffi::OsString&&>(items_[--back_]));
  }
  struct SizeHint {
    usize lower;
    Option<usize> upper;
  };
  SizeHint size_hint() const { return {len(), Some(len())}; }
  usize len() const { return back_ - front_; }
  // The remaining elements, for the Debug view.
  Slice<const ffi::OsString> inner_debug() const {
    return items_.as_slice().sub(front_, back_);
  }

 private:
  Vec<ffi::OsString> items_;
  usize front_ = 0;
  usize back_;
};

// Does nothing here: the arguments were captured at load time.
void init(isize argc, const u8* const* argv);
// Forgets the arguments; later snapshots are empty.
void cleanup();
TARN_EXPORT Args args();

}  // namespace tarn::std::sys::unix_::args
