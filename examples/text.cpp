// Text: `Str` is a borrowed view of UTF-8, `String` owns and grows it. Both
// are always valid UTF-8; bytes from outside are checked on the way in.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  tarn::Str s = "Grüße, Jürgen!";
  tarn::println("{:?}: {} bytes, {} characters", s, s.len(), s.chars().count());
  tarn::println("upper {}, lower {}", s.to_uppercase(), s.to_lowercase());

  // Searching and splitting work on byte offsets that fall between characters.
  tarn::println("starts with Grü: {}, 'Jürgen' at byte {:?}", s.starts_with("Grü"), s.find("Jürgen"));
  auto words = tarn::Str("a,b,,c").split(',');
  while (auto w = words.next()) tarn::print("[{}]", *w);
  tarn::println();

  // Building text: push, +=, format.
  tarn::String out = "tally:";
  for (int i = 1; i <= 3; ++i) out += tarn::format(" {}", i * i);
  out.push(U'✓');
  tarn::println("{} ({} bytes)", out, out.len());

  // The everyday helpers take a pattern: a character, a text, a set of
  // characters or a predicate. Their sequences are iterators (and ranges).
  tarn::Str config = "  name = Jürgen \r\nlangs = C++, Tarn,, \r\n# done\n";
  for (tarn::Str line : config.lines()) {
    auto kv = line.split_once('=');
    if (!kv) continue;
    auto values = kv->tail.split(',').map([](tarn::Str v) { return v.trim(); });
    tarn::println("{} = [{}]", kv->head.trim(), tarn::str::join(values.filter([](tarn::Str v) { return !v.is_empty(); }), "; "));
  }
  tarn::println("{} words; '{}'; {:?}", config.split_whitespace().count(),
                tarn::Str("** note **").trim([](tarn::Char c) { return c == '*' || c == ' '; }),
                tarn::Str("main.cpp").strip_suffix(".cpp"));

  // From the back: the last matches, the last pieces, the rest in front.
  tarn::Str file = "/usr/lib/libtarn.so.0.1";
  auto parts = file.rsplitn(2, '/');
  tarn::Str name = *parts.next(), dir = *parts.next();
  tarn::println("{} in {}; version {:?}", name, dir, name.rsplit_once(".so.").map([](auto h) { return h.tail; }));
  tarn::String marks;
  for (auto m : file.rmatch_indices(U"/.")) marks += tarn::format("{}@{} ", m.text, m.index);
  tarn::println("{}", marks.trim_end());

  // A String has the same members; editing ones change it in place.
  tarn::String path = "src/main.cpp";
  path.replace_range(0, 3, "lib");
  path.insert_str(0, "~/");
  tarn::println("{} {} {}", path, path.replace('/', "\\"), tarn::Str("-").repeat(5) + ">");
  tarn::println("{} {}", tarn::Str("apple") < "banana", path + ".bak" == "~/lib/main.cpp.bak");
  tarn::String shout = path.to_ascii_uppercase();
  shout.make_ascii_lowercase();
  tarn::println("{} {}", shout == path, path.eq_ignore_ascii_case("~/LIB/MAIN.CPP"));

  // Bytes from outside: checked, or repaired with U+FFFD.
  const tarn::u8 raw[] = {'o', 'k', 0xFF, '!'};
  auto checked = tarn::String::from_utf8(tarn::Vec<tarn::u8>::from_slice(tarn::Bytes(raw, 4)));
  tarn::println("checked: {}", checked.is_ok() ? tarn::Str("valid") : tarn::Str("not UTF-8"));
  tarn::println("lossy: {}", tarn::String::from_utf8_lossy(tarn::Bytes(raw, 4)).as_str());
}

TARN_MAIN(run)
