/*
 * Turns the error number that a pthread call returns, rather than leaves in errno, into the panic
 * that stops a failed initialisation.
 */
#include "tarn/std/sys/unix/mutex.hpp"

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/io/error.hpp"

namespace tarn::std::sys::unix_::mutex {

void init_failed(int code) {
  core::panicking::panic_debug("called `Result::unwrap()` on an `Err` value",
                               io::error::Error::from_raw_os_error(code), Location::caller());
}

}  // namespace tarn::std::sys::unix_::mutex
