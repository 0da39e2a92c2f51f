// Panics: a failed check unwinds to the nearest catcher, running destructors
// on the way. The hook reports it first (on standard error). C++ code in
// between sees the unwind like an exception it must let through.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

struct Resource {
  tarn::Str name;
  ~Resource() { tarn::println("  {} released", name); }
};

static void run() {
  // Out of bounds: a panic whose report names this file and line.
  tarn::Vec<int> v = {1, 2, 3};
  auto caught = tarn::catch_unwind([&] {
    Resource r{"buffer"};
    return v[5];
  });
  tarn::println("caught: {}", caught.error().downcast_ref<tarn::String>()->as_str());

  // A literal message is the payload itself; a formatted one is a String.
  auto literal = tarn::catch_unwind([] { tarn::panic("plain"); });
  tarn::println("payload is a Str: {}", literal.error().downcast_ref<tarn::Str>() != nullptr);

  // C++ frames between the panic and the catcher: destructors run, and a
  // catch (...) may clean up but must rethrow.
  auto through = tarn::catch_unwind([] {
    try {
      tarn::panic("through C++ code");
    } catch (...) {
      tarn::println("  catch (...) saw the unwind and rethrows");
      throw;
    }
  });
  tarn::println("still caught: {}", through.is_err());

  // C++ exceptions stay C++ exceptions: throw and catch them as usual.
  try {
    throw 7;
  } catch (int e) {
    tarn::println("a C++ exception: {}", e);
  }

  // A thread that panics poisons the lock it held; the data is still there.
  auto counter = tarn::Arc<tarn::sync::Mutex<int>>::new_(0);
  auto mine = counter.clone();
  auto result = tarn::thread::spawn([mine] {
    auto g = mine->lock().unwrap();
    *g += 1;
    tarn::panic("while holding the lock");
  }).join();
  tarn::println("thread panicked: {}, poisoned: {}", result.is_err(), counter->is_poisoned());
  tarn::println("value: {}", *counter->lock().unwrap_err().into_inner());

  // The hook decides what a panic prints.
  tarn::set_hook([](const tarn::PanicInfo& info) {
    tarn::eprintln("custom hook: a panic at line {}", info.location().line());
  });
  (void)tarn::catch_unwind([] { tarn::panic("quietly reported"); });
  (void)tarn::take_hook();
}

TARN_MAIN(run)
