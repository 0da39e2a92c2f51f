// The examples of number parsing in the reference. A wrong result exits
// non-zero.
#include <tarn/main.hpp>
#include <tarn/num.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [parse]
  namespace num = tarn::num;
  auto a = num::from_str_radix<tarn::u8>("ff", 16);    // Ok(255)
  auto b = num::from_str_radix<tarn::u8>("100", 16);   // Err: PosOverflow
  auto c = num::from_str<int>("-12");                  // Ok(-12)
  auto d = tarn::str::parse<unsigned>("-1");           // Err: InvalidDigit
  auto e = tarn::str::parse<num::NonZeroU32>("0");     // Err: Zero
  tarn::String why = tarn::format("{}", b.error());    // "number too large to fit in target type"
  //! [parse]
  if (a.unwrap() != 255 || b.error().kind() != num::IntErrorKind::PosOverflow || c.unwrap() != -12 ||
      d.error().kind() != num::IntErrorKind::InvalidDigit || e.error().kind() != num::IntErrorKind::Zero ||
      why != "number too large to fit in target type")
    return 1;
  if (tarn::format("{:?}", d.error()) != "ParseIntError { kind: InvalidDigit }") return 2;
  if (num::from_str<int>("").error().kind() != num::IntErrorKind::Empty) return 3;
  if (num::from_str<int>("+").error().kind() != num::IntErrorKind::InvalidDigit) return 4;
  if (num::from_str_radix<tarn::i8>("-80", 16).unwrap() != -128) return 5;
  if (num::from_str_radix<tarn::i8>("-81", 16).error().kind() != num::IntErrorKind::NegOverflow) return 6;

  //! [try_from]
  auto fits = num::try_from<tarn::u8>(200);      // Ok(200)
  auto too_big = num::try_from<tarn::u8>(300);   // Err: "out of range integral type conversion attempted"
  auto negative = num::try_from<unsigned>(-1);   // Err as well
  //! [try_from]
  if (fits.unwrap() != 200 || !too_big.is_err() || !negative.is_err()) return 7;
  if (tarn::format("{}", too_big.error()) != "out of range integral type conversion attempted") return 8;

  auto f = tarn::str::parse<double>("x");
  if (tarn::format("{} / {:?}", f.error(), f.error()) != "invalid float literal / ParseFloatError { kind: Invalid }")
    return 9;
  return 0;
}

TARN_MAIN(run)
