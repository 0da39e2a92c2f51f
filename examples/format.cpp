// Formatting and printing: templates checked while compiling, the Display
// and Debug forms, and the options of a placeholder.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  int n = 42;
  double pi = 3.14159265;
  tarn::Str name = "Tarn";
  tarn::Vec<int> primes = {2, 3, 5, 7};
  tarn::Option<int> some = tarn::Some(1), none = tarn::None;

  tarn::println("{} says {}", name, n);                 // Display
  tarn::println("{:?} and {:?}", name, primes);         // Debug
  tarn::println("{:?} {:?}", some, none);
  tarn::println("[{:>6}] [{:<6}] [{:^6}] [{:06}]", n, n, n, n);
  tarn::println("{:.3} {:e} {:x} {:#b} {:+}", pi, 1234.5, 255, 5, n);
  tarn::println("{0} {1} {0} {{braces}}", "a", "b");    // positions, escapes
  tarn::println("[{:>1$}]", n, 8);                      // width from an argument
  tarn::println("{:#?}", primes);                       // pretty Debug

  tarn::String s = tarn::format("{}-{}", "joined", n);  // into a String
  tarn::println("{} ({} bytes)", s, s.len());
  tarn::eprintln("errors and diagnostics go to standard error");
}

TARN_MAIN(run)
