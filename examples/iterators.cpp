// Iterators: every library iterator has `next()`, lazy adapters as members,
// and is a C++ range, so range-for, std::ranges and std::views take it.
#include <algorithm>
#include <iterator>

#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  // Adapters build a lazy chain; a consumer (`sum`, `count`, `collect<C>()`) runs it.
  auto long_words = tarn::str::split("pear,fig,banana,kiwi,plum", ",")
                        .filter([](tarn::Str w) { return w.len() > 3; })
                        .map([](tarn::Str w) { return tarn::str::to_uppercase(w); })
                        .collect<tarn::Vec<tarn::String>>();
  tarn::println("{:?}", long_words);
  tarn::println("sum of odd squares below 10: {}",
                tarn::iter::range(0, 10).filter([](int x) { return x % 2 == 1; }).map([](int x) { return x * x; }).sum());

  // Range-for binds to what the iterator yields: here a pair of references into the map.
  tarn::BTreeMap<tarn::String, int> stock;
  stock.insert("apples", 3);
  stock.insert("pears", 5);
  for (auto& [name, count] : stock) count *= 10;
  for (const auto& [name, count] : stock) tarn::println("{}: {}", name, count);
  tarn::print("chars:");
  for (auto [i, c] : tarn::str::chars("añb").enumerate()) tarn::print(" {}={}", i, c);
  tarn::println();

  // Collecting into a Result stops at the first error.
  auto parse_all = [](tarn::Str text) {
    return tarn::str::split(text, " ")
        .map([](tarn::Str s) { return tarn::str::parse<int>(s); })
        .collect<tarn::Result<tarn::Vec<int>, tarn::num::ParseIntError>>();
  };
  tarn::println("{:?} / {:?}", parse_all("1 2 3"), parse_all("1 x 3"));

  // The same types in std::ranges algorithms (and std::views pipelines).
  tarn::Vec<int> v = {5, 3, 9, 1, 4};
  std::ranges::sort(v, std::ranges::greater{});
  tarn::println("sorted: {:?}", v);
  auto words = tarn::str::split("to be or not to be", " ");
  auto longest = std::ranges::max_element(words, {}, [](tarn::Str w) { return w.len(); });
  tarn::println("longest: {}, \"be\" {} times", *longest, std::ranges::count(words, tarn::Str("be")));

  // The ordered map runs both ways, its values by reference; pipes read like C++ ranges.
  auto last = std::prev(stock.end());
  tarn::println("last: {} = {}", last->first, last->second);
  auto big = stock.values() | tarn::iter::filter([](const int& n) { return n > 40; }) | tarn::iter::copied;
  tarn::println("over 40: {}", big.sum());
}

TARN_MAIN(run)
