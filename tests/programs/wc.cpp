// A `wc` as a newcomer writes it: reads standard input (or the files named),
// prints lines, words, characters and bytes, then the longest line trimmed
// and the words of the first "key = value" line.
#include "tarn/main.hpp"
#include "tarn/std.hpp"

static tarn::io::Result<tarn::Unit> count(tarn::Str name, tarn::Str text) {
  tarn::usize lines = 0, words = 0;
  tarn::Str longest;
  for (tarn::Str line : tarn::str::lines(text)) {
    ++lines;
    words += tarn::str::split_whitespace(line).count();
    tarn::Str t = tarn::str::trim(line);
    if (t.len() > longest.len()) longest = t;
  }
  tarn::usize chars = tarn::str::chars(text).count();
  tarn::println("{} {} {} {} {}", lines, words, chars, text.len(), name);
  tarn::println("longest: {}", longest);
  for (tarn::Str line : tarn::str::lines(text)) {
    if (auto kv = tarn::str::split_once(line, '=')) {
      tarn::String key = tarn::str::to_lowercase(tarn::str::trim(kv->head));
      tarn::println("{} -> [{}]", key, tarn::str::join(tarn::str::split_whitespace(kv->tail), "|"));
      break;
    }
  }
  return tarn::Ok(tarn::Unit{});
}

static tarn::io::Result<tarn::Unit> run() {
  auto args = tarn::env::args();
  (void)args.next();
  bool any = false;
  for (tarn::String path : args) {
    any = true;
    tarn::String text = TARN_TRY(tarn::fs::read_to_string(path.as_str()));
    TARN_TRY(count(path, text));
  }
  if (!any) {
    tarn::String text;
    TARN_TRY(tarn::io::stdin().read_to_string(text));
    TARN_TRY(count("-", text));
  }
  return tarn::Ok(tarn::Unit{});
}

static int run_main() {
  auto r = run();
  if (r.is_err()) {
    tarn::eprintln("wc: {}", r.error());
    return 1;
  }
  return 0;
}

TARN_MAIN(run_main)
