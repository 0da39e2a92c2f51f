// Numbers: parsing with an error value for every failure, and output that
// reads back to the same value.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  // Integers: the type decides the range; overflow is an error, not a wrap.
  const tarn::Str inputs[] = {"42", "-17", "300", "", "12abc"};
  for (tarn::Str in : inputs) {
    auto r = tarn::str::parse<tarn::u8>(in);
    if (r.is_ok())
      tarn::println("{:?} as u8: {}", in, r.value());
    else
      tarn::println("{:?} as u8: {}", in, r.error());
  }
  tarn::println("ff in base 16: {:?}", tarn::num::from_str_radix<int>("ff", 16));

  // Floats: parsing rounds correctly; `{}` prints the shortest text that
  // reads back to the same value, precision and exponent forms on request.
  double third = tarn::str::parse<double>("0.333333333333333314829616256247").unwrap();
  tarn::println("{} {} {:.3} {:e}", 0.1 + 0.2, third, third, 6.02214076e23);
  tarn::println("{} {} {}", tarn::str::parse<double>("inf").unwrap(), 1.0f / 3.0f, 1e21);
  tarn::println("{:?}", tarn::str::parse<double>("1.5e"));

  // Integers in other bases and with signs and padding.
  tarn::println("{:#x} {:#o} {:#b} {:+05}", 3054, 8, 5, 42);
  tarn::println("{} {}", tarn::i64(-9223372036854775807 - 1), tarn::u128(1) << 100);

  // Durations print in the unit that fits.
  tarn::println("{:?} {:?} {:?}", tarn::Duration::from_millis(1500), tarn::Duration::from_micros(250),
                tarn::Duration::from_nanos(7));
}

TARN_MAIN(run)
