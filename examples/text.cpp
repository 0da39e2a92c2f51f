// Text: `Str` is a borrowed view of UTF-8, `String` owns and grows it. Both
// are always valid UTF-8; bytes from outside are checked on the way in.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  tarn::Str s = "Grüße, Jürgen!";
  tarn::usize chars = 0;
  auto it = tarn::str::chars(s);
  while (it.next().is_some()) ++chars;
  tarn::println("{:?}: {} bytes, {} characters", s, s.len(), chars);
  tarn::println("upper {}, lower {}", tarn::str::to_uppercase(s), tarn::str::to_lowercase(s));

  // Searching and splitting work on byte offsets that fall between characters.
  tarn::println("starts with Grü: {}, 'Jürgen' at byte {:?}", tarn::str::starts_with(s, "Grü"),
                tarn::str::find(s, "Jürgen"));
  auto words = tarn::str::split("a,b,,c", ",");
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
  for (tarn::Str line : tarn::str::lines(config)) {
    auto kv = tarn::str::split_once(line, '=');
    if (!kv) continue;
    tarn::Str key = tarn::str::trim(kv->head);
    auto values = tarn::str::split(kv->tail, ',').map([](tarn::Str v) { return tarn::str::trim(v); });
    tarn::println("{} = [{}]", key, tarn::str::join(values.filter([](tarn::Str v) { return !v.is_empty(); }), "; "));
  }
  tarn::println("{} words; '{}'; {:?}", tarn::str::split_whitespace(config).count(),
                tarn::str::trim("** note **", [](tarn::Char c) { return c == '*' || c == ' '; }),
                tarn::str::strip_suffix("main.cpp", ".cpp"));
  tarn::String path = "src/main.cpp";
  path.replace_range(0, 3, "lib");
  path.insert_str(0, "~/");
  tarn::println("{} {} {}", path, tarn::str::replace(path, '/', "\\"), tarn::str::repeat("-", 5) + ">");
  tarn::println("{} {}", tarn::Str("apple") < "banana", path + ".bak" == "~/lib/main.cpp.bak");

  // Bytes from outside: checked, or repaired with U+FFFD.
  const tarn::u8 raw[] = {'o', 'k', 0xFF, '!'};
  auto checked = tarn::String::from_utf8(tarn::Vec<tarn::u8>::from_slice(tarn::Bytes(raw, 4)));
  tarn::println("checked: {}", checked.is_ok() ? tarn::Str("valid") : tarn::Str("not UTF-8"));
  tarn::println("lossy: {}", tarn::String::from_utf8_lossy(tarn::Bytes(raw, 4)).as_str());
}

TARN_MAIN(run)
