#include "tarn/std/sys/unix/weak.hpp"

#include <dlfcn.h>

namespace tarn::std::sys::unix_::weak {

usize Weak::fetch() {
  // Only a name whose one NUL is its last byte is a valid C string.
  bool valid = len_ > 0 && name_[len_ - 1] == '\0';
  for (usize i = 0; valid && i + 1 < len_; ++i) valid = name_[i] != '\0';
  usize a = valid ? reinterpret_cast<usize>(::dlsym(RTLD_DEFAULT, name_)) : 0;
  // Racing first callers store the same value.
  addr_.exchange(a, ::std::memory_order_seq_cst);
  return a;
}

}  // namespace tarn::std::sys::unix_::weak
