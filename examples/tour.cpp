// A short walk through the runtime: arguments, growth of a vector, a caught panic.
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

using namespace tarn;

namespace {

void say(Str s) { (void)!::write(1, s.data(), s.len()); }

void say_number(usize n) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  do *--p = static_cast<char>('0' + n % 10);
  while ((n /= 10) != 0);
  say(Str(p, static_cast<usize>(end - p)));
}

// A panic unwinds to the nearest catcher, running destructors on the way;
// the hook has reported it on standard error by then.
void catching_a_panic() {
  say("catching a panic:\n");
  auto caught = tarn::std::panic::catch_unwind([] {
    Vec<u64> small;
    small.push(1);
    return small[7];
  });
  if (caught.is_err()) {
    const String* msg = caught.error().downcast_ref<String>();
    say("  caught: ");
    say(msg ? msg->as_str() : Str("a payload of another type"));
    say("\n");
  }
}

int tour() {
  say("arguments:\n");
  auto args = tarn::std::sys::unix_::args::args();
  usize i = 0;
  while (auto a = args.next()) {
    say("  ");
    say_number(i++);
    say(": ");
    say(Str::from_utf8_unchecked(a->as_bytes()));
    say("\n");
  }

  say("growing a Vec<u64>:");
  Vec<u64> v;
  usize last_cap = v.capacity();
  for (u64 k = 0; k < 100; ++k) {
    v.push(k * k);
    if (v.capacity() != last_cap) {
      last_cap = v.capacity();
      say(" ");
      say_number(last_cap);
    }
  }
  say("\nsum of squares below 100: ");
  u64 sum = 0;
  for (u64 x : v) sum += x;
  say_number(sum);
  say("\n");
  catching_a_panic();
  return 0;
}

}  // namespace

TARN_MAIN(tour)
