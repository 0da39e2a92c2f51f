// The examples of panics and the entry in the reference. A wrong result exits
// non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [catch_unwind]
  tarn::Vec<int> v = {1, 2, 3};
  auto caught = tarn::catch_unwind([&] { return v[10]; });  // the hook reports it
  bool panicked = caught.is_err();
  auto fine = tarn::catch_unwind([&] { return v[1]; });  // Ok(2)
  //! [catch_unwind]
  if (!panicked || fine.unwrap() != 2) return 1;

  //! [payload]
  auto r = tarn::catch_unwind([] { tarn::panic("plain text"); });
  tarn::BoxAny payload = std::move(r).unwrap_err();
  const tarn::Str* text = payload.downcast_ref<tarn::Str>();  // a literal's message
  //! [payload]
  if (text == nullptr || *text != "plain text") return 2;

  //! [panic_message]
  int n = 3;
  auto failed = tarn::catch_unwind([&] { tarn::panic("worker {} gave up", n); });
  tarn::Option<tarn::Str> why = tarn::panic_message(failed.error());  // Some("worker 3 gave up")
  auto other = tarn::catch_unwind([] { tarn::resume_unwind(tarn::BoxAny::new_(7)); });
  bool none = tarn::panic_message(other.error()).is_none();  // not a text
  //! [panic_message]
  if (why.is_none() || *why != "worker 3 gave up" || !none) return 3;
  if (tarn::panic_message(payload).is_none()) return 4;
  return 0;
}

//! [main]
TARN_MAIN(run)  // after `static int run()`; its result is the exit code
//! [main]
