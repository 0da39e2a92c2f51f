// The examples of character conversion, UTF-16 decoding, lossy text, parsing
// and UTF-8 validation in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  namespace ch = tarn::char_;
  //! [char]
  auto e = ch::from_u32(0xE9);                   // Some(U'é')
  auto surrogate = ch::from_u32(0xD800);         // None
  auto far = ch::try_from_u32(0x110000);         // Err: "converted integer out of range for `char`"
  auto one = ch::from_str("ß");                  // Ok(U'ß')
  auto two = ch::from_str("ab");                 // Err: "too many characters in string"
  //! [char]
  if (e.unwrap() != U'é' || surrogate.is_some() || one.unwrap() != U'ß') return 1;
  if (tarn::format("{}", far.error()) != "converted integer out of range for `char`") return 2;
  if (tarn::format("{:?}", far.error()) != "CharTryFromError(())") return 3;
  if (tarn::format("{} / {:?}", two.error(), two.error()) !=
      "too many characters in string / ParseCharError { kind: TooManyChars }")
    return 4;
  if (ch::from_str("").error().kind != ch::CharErrorKind::EmptyString) return 5;
  if (tarn::format("{}", ch::from_str("").error()) != "cannot parse char from empty string") return 6;

  //! [utf16]
  const tarn::u16 units[] = {0x0068, 0xD83D, 0xDE00, 0xDC00, 0xD800, 0x0069};
  tarn::String out;
  for (auto r : ch::decode_utf16(tarn::Slice<const tarn::u16>(units, 6))) {
    if (r.is_ok()) out.push(r.value());
    else out += tarn::format("[{}]", r.error());  // "[unpaired surrogate found: dc00]"
  }
  // out: "h😀[unpaired surrogate found: dc00][unpaired surrogate found: d800]i"
  //! [utf16]
  if (out != "h😀[unpaired surrogate found: dc00][unpaired surrogate found: d800]i") return 7;
  auto lone = ch::decode_utf16(tarn::Slice<const tarn::u16>(units + 4, 1)).next();
  if (lone.unwrap().error().unpaired_surrogate() != 0xD800) return 8;
  if (tarn::format("{:?}", lone.unwrap().error()) != "DecodeUtf16Error { code: 55296 }") return 9;

  //! [lossy]
  const tarn::u8 raw[] = {'o', 'k', 0xE2, 0x82, '!', 0xFF};
  auto view = tarn::core::str::Utf8Lossy::from_bytes(tarn::Bytes(raw, 6));
  tarn::String shown = tarn::format("{}", view);  // "ok\u{FFFD}!\u{FFFD}": 0xE2 0x82 is one broken sequence
  tarn::String quoted = tarn::format("{:?}", view);  // "\"ok\\xe2\\x82!\\xff\""
  auto first = view.chunks().next();  // valid "ok", broken {0xE2, 0x82}
  //! [lossy]
  if (shown != "ok\uFFFD!\uFFFD" || quoted != "\"ok\\xe2\\x82!\\xff\"") return 10;
  if (first.unwrap().valid != "ok" || first.unwrap().broken.len() != 2) return 11;
  if (tarn::format("[{:>4}]", tarn::core::str::Utf8Lossy::from_str("ab")) != "[  ab]") return 12;
  if (tarn::core::str::Utf8Lossy::from_bytes(tarn::Bytes()).chunks().next().is_some()) return 13;

  //! [parse]
  auto n = tarn::str::parse<int>("-42");                  // Ok(-42): ParseIntError on failure
  auto x = tarn::str::parse<double>("2.5e3");             // Ok(2500.0): ParseFloatError
  auto b = tarn::str::parse<bool>("yes");                 // Err: ParseBoolError
  auto c = tarn::str::parse<tarn::Char>("é");             // Ok(U'é'): ParseCharError
  auto ip = tarn::str::parse<tarn::net::Ipv4Addr>("10.0.0.1");  // Ok: AddrParseError
  //! [parse]
  if (n.unwrap() != -42 || x.unwrap() != 2500.0 || !b.is_err() || c.unwrap() != U'é') return 14;
  if (tarn::format("{}", ip.unwrap()) != "10.0.0.1") return 15;
  if (tarn::format("{}", b.error()) != "provided string was not `true` or `false`") return 16;

  //! [validate]
  const tarn::u8 bad[] = {'a', 'b', 0xC3, 0x28};
  auto v = tarn::core::str::run_utf8_validation(tarn::Bytes(bad, 4));
  tarn::usize good = v.error().valid_up_to();  // 2
  auto len = v.error().error_len();            // Some(1): the 0xC3 alone
  //! [validate]
  if (good != 2 || len.unwrap() != 1) return 17;
  if (!tarn::core::str::run_utf8_validation(tarn::Str("héllo").as_bytes()).is_ok()) return 18;
  if (tarn::core::str::utf8_char_width(0xF0) != 4 || tarn::core::str::utf8_char_width(0x80) != 0) return 19;
  bool non_ascii = false;
  tarn::usize at = tarn::core::str::find_noting_non_ascii(tarn::Str("é,x").as_bytes(), ',', &non_ascii);
  if (at != 2 || !non_ascii) return 20;
  const tarn::u8* p = tarn::Str("é!").as_ptr();
  if (tarn::core::str::next_code_point(p) != U'é' || *p != '!') return 21;
  if (tarn::core::unicode::UNICODE_VERSION[0] != 13 || !tarn::core::unicode::is_printable(U'é')) return 22;
  if (tarn::format("{:?}", tarn::Unit{}) != "()") return 23;
  return 0;
}

TARN_MAIN(run)
