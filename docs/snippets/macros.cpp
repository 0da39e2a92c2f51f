// The examples of panics and assertions in the reference. A wrong result
// exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

// The message a panic in `f` carried, or "" when it did not panic.
template <class F>
static tarn::String message_of(F f) {
  auto r = tarn::catch_unwind(f);
  if (r.is_ok()) return tarn::String();
  const tarn::BoxAny& payload = r.error();
  if (const tarn::Str* s = payload.downcast_ref<tarn::Str>()) return tarn::String::from(*s);
  if (const tarn::String* s = payload.downcast_ref<tarn::String>()) return s->clone();
  return tarn::String::from("<other payload>");
}

static int run() {
  tarn::set_hook([](const tarn::PanicInfo&) {});  // no reports on stderr here

  //! [panic]
  int i = 7;
  auto r = tarn::catch_unwind([&] { tarn::panic("bad index {}", i); });  // "bad index 7"
  auto plain = tarn::catch_unwind([] { tarn::panic("plain"); });       // payload: the Str "plain"
  //! [panic]
  if (!r.is_err() || *r.error().downcast_ref<tarn::String>() != "bad index 7") return 1;
  if (plain.error().downcast_ref<tarn::Str>() == nullptr) return 2;

  //! [assert]
  int n = 0;
  tarn::String a = message_of([&] { tarn::assert_(n > 0, "n was {}", n); });  // "n was 0"
  tarn::String b = message_of([&] { tarn::assert_(n > 0); });                 // "assertion failed"
  tarn::String c = message_of([&] { TARN_ASSERT(n > 0); });                   // "assertion failed: n > 0"
  //! [assert]
  if (a != "n was 0" || b != "assertion failed" || c != "assertion failed: n > 0") return 3;
  if (message_of([&] { tarn::assert_(n == 0, "never {}", n); }) != "") return 4;

  //! [assert_eq]
  tarn::String d = message_of([] { tarn::assert_eq(1 + 1, 3); });
  // "assertion failed: `(left == right)`\n  left: `2`,\n right: `3`"
  tarn::String e = message_of([] { tarn::assert_eq(2, 3, "sum of {}", "one and one"); });
  // the same, then ": sum of one and one"
  //! [assert_eq]
  if (d != "assertion failed: `(left == right)`\n  left: `2`,\n right: `3`") return 5;
  if (e != "assertion failed: `(left == right)`\n  left: `2`,\n right: `3`: sum of one and one") return 6;
  if (message_of([] { tarn::assert_ne(tarn::Str("x"), tarn::Str("x")); }) !=
      "assertion failed: `(left != right)`\n  left: `\"x\"`,\n right: `\"x\"`")
    return 7;
  if (message_of([] { tarn::assert_ne(1, 1, "{}", 0); }) !=
      "assertion failed: `(left != right)`\n  left: `1`,\n right: `1`: 0")
    return 8;

  if (message_of([] { tarn::unreachable(); }) != "internal error: entered unreachable code") return 9;
  if (message_of([] { tarn::unreachable("state {}", 4); }) != "internal error: entered unreachable code: state 4")
    return 10;
  if (message_of([] { tarn::unimplemented(); }) != "not implemented") return 11;
  if (message_of([] { tarn::unimplemented("{}", "udp"); }) != "not implemented: udp") return 12;
  if (message_of([] { tarn::todo(); }) != "not yet implemented") return 13;
  if (message_of([] { tarn::todo("{}", 1); }) != "not yet implemented: 1") return 14;
  (void)tarn::take_hook();
  return 0;
}

TARN_MAIN(run)
