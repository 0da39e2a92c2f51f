// Hashers: a `HashMap` hashes its keys with SipHash-1-3 under random
// per-thread keys, so nobody who supplies keys can make them collide on
// purpose. Keys that only the program makes (counters, its own ids) can use
// the faster `FastState` instead; it gives no such protection.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  // Names that arrive from outside: keep the default, keyed hasher.
  tarn::HashMap<tarn::String, int> visits;
  visits.insert(tarn::String("/index.html"), 3);
  visits.insert(tarn::String("/about.html"), 1);

  // Row numbers the program counts itself: the fast hasher.
  tarn::HashMap<tarn::u64, tarn::u64, tarn::FastState> squares;
  for (tarn::u64 i = 0; i < 1000; ++i) squares.insert(i, i * i);
  tarn::HashSet<tarn::u32, tarn::FastState> seen;
  seen.insert(7);
  seen.insert(7);

  tarn::println("{} {} {}", *visits.get(tarn::Str("/index.html")), *squares.get(tarn::u64(999)), seen.len());
}

TARN_MAIN(run)
