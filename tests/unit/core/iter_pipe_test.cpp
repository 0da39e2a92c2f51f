// The adapters in pipe form (`it | iter::map(f)`) against the members they
// stand for, on iterators and collections; composed steps; and tarn pipes
// beside std::views pipes on the same library ranges.
#include <ranges>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace iter = tarn::iter;
namespace rg = std::ranges;
using tarn::BTreeMap;
using tarn::HashMap;

#if !defined(__clang__) || __clang_major__ >= 15
#define TARN_HAVE_VIEWS 1
#endif

namespace {

template <class It>
std::vector<std::remove_cvref_t<iter::ItemOf<It>>> all(It it) {
  std::vector<std::remove_cvref_t<iter::ItemOf<It>>> out;
  while (auto x = it.next()) out.push_back(*x);
  return out;
}

using VI = tarn::core::slice::Iter<const int>;
auto twice = [](const int& x) { return x * 2; };
auto odd = [](const int& x) { return x % 2 == 1; };
auto small = [](const int& x) { return x < 6; };

// A pipe yields what the member chain yields, on the same input.
static_assert(std::is_same_v<decltype(std::declval<VI>() | iter::map(twice)), decltype(std::declval<VI>().map(twice))>);
static_assert(std::is_same_v<decltype(std::declval<VI>() | iter::rev | iter::enumerate),
                             decltype(std::declval<VI>().rev().enumerate())>);
// Each `|` keeps to its own kind of step: a tarn step gives a tarn adapter,
// a std::views step a view, on the same left side.
static_assert(std::is_same_v<decltype(std::declval<VI>() | iter::take(1)), iter::Take<VI>>);
#ifdef TARN_HAVE_VIEWS
static_assert(rg::view<decltype(std::declval<VI>() | std::views::take(1))>);
#endif
// What is not a tarn iterator or collection does not take a tarn step (it
// is a compile error that names the remedy, tests/compile_fail/iter_pipes.cpp).
template <class X, class S>
concept Takes = requires(X x, S s) {
  { static_cast<X&&>(x) | s } -> iter::Iterates;
};
static_assert(Takes<Vec<int>&, decltype(iter::map(twice))> && Takes<const BTreeMap<int, int>&, decltype(iter::rev)>);
static_assert(!Takes<std::vector<int>&, decltype(iter::map(twice))> && !Takes<int, decltype(iter::rev)>);

TEST(Pipes, AgreeWithTheMembers) {
  Vec<int> v;
  for (int i = 0; i < 20; ++i) v.push((i * 7) % 11);
  auto it = v.iter();
  EXPECT_EQ(all(it | iter::map(twice) | iter::filter(odd)), all(it.map(twice).filter(odd)));
  EXPECT_EQ(all(it | iter::filter(odd) | iter::map(twice)), all(it.filter(odd).map(twice)));
  EXPECT_EQ(all(it | iter::skip(3) | iter::take(5) | iter::cloned), all(it.skip(3).take(5).cloned()));
  EXPECT_EQ(all(it | iter::take_while(small) | iter::copied), all(it.take_while(small).copied()));
  EXPECT_EQ(all(it | iter::skip_while(small) | iter::fuse | iter::cloned), all(it.skip_while(small).cloned()));
  EXPECT_EQ(all(it | iter::rev | iter::step_by(3) | iter::cloned), all(it.rev().step_by(3).cloned()));
  EXPECT_EQ(all(it | iter::filter_map([](const int& x) { return x > 4 ? Option<int>(Some(x)) : None; })),
            all(it.filter_map([](const int& x) { return x > 4 ? Option<int>(Some(x)) : None; })));
  EXPECT_EQ(all(it | iter::flat_map([](const int& x) { return iter::range(0, x % 3); })),
            all(it.flat_map([](const int& x) { return iter::range(0, x % 3); })));
  EXPECT_EQ(all(v.as_slice().chunks(4) | iter::flatten | iter::cloned), all(it.cloned()));
  std::vector<int> seen;
  EXPECT_EQ(all(it | iter::inspect([&](const int& x) { seen.push_back(x); }) | iter::cloned), all(it.cloned()));
  EXPECT_EQ(seen, all(it.cloned()));
  auto pairs = it | iter::cloned | iter::zip(iter::range(100, 105)) | iter::map([](auto p) { return p.first + p.second; });
  EXPECT_EQ(all(pairs), all(it.cloned().zip(iter::range(100, 105)).map([](auto p) { return p.first + p.second; })));
  EXPECT_EQ(all(iter::range(0, 3) | iter::chain(iter::range(7, 9))), (std::vector<int>{0, 1, 2, 7, 8}));
  auto peek = it | iter::peekable;
  EXPECT_EQ(*peek.peek(), v[0]);
  auto idx = all(it | iter::enumerate | iter::map([](auto e) { return e.index * 100 + e.item; }));
  EXPECT_EQ(idx[3], 300 + v[3]);
}

TEST(Pipes, CollectionsAreBorrowedOrConsumed) {
  Vec<String> words;
  for (Str w : {Str("a"), Str("bb"), Str("ccc")}) words.push(String::from(w));
  // A named collection is walked by reference and stays whole.
  auto lens = all(words | iter::map([](const String& s) { return s.len(); }));
  EXPECT_EQ(lens, (std::vector<usize>{1, 2, 3}));
  EXPECT_EQ(words.len(), 3u);
  // A temporary one hands its elements over.
  auto kept = (static_cast<Vec<String>&&>(words) | iter::filter([](const String& s) { return s.len() > 1; }) |
               iter::rev)
                  .collect<Vec<String>>();
  ASSERT_EQ(kept.len(), 2u);
  EXPECT_TRUE(kept[0] == "ccc");
  EXPECT_TRUE(kept[1] == "bb");
}

TEST(Pipes, StepsComposeAndCanBeReused) {
  auto first_odd_doubled = iter::filter(odd) | iter::map(twice) | iter::take(2);
  Vec<int> a = {1, 2, 3, 4, 5};
  Vec<int> b = {9, 9, 9};
  EXPECT_EQ(all(a | first_odd_doubled), (std::vector<int>{2, 6}));
  EXPECT_EQ(all(b | first_odd_doubled), (std::vector<int>{18, 18}));
  EXPECT_EQ(all(a | first_odd_doubled), (std::vector<int>{2, 6}));
  EXPECT_PANIC_DEATH((void)(a | iter::step_by(0)), "assertion failed: step != 0");
}

#ifdef TARN_HAVE_VIEWS
TEST(Pipes, MixWithStdViewsOnLibraryRanges) {
  BTreeMap<int, int> m;
  for (int i = 0; i < 30; ++i) m.insert(i, i * i);
  // tarn steps, then std ones on what they give.
  std::vector<int> got;
  for (int x : m.keys() | iter::filter(odd) | iter::map(twice) | std::views::drop(2) | std::views::take(3))
    got.push_back(x);
  EXPECT_EQ(got, (std::vector<int>{10, 14, 18}));
  // std steps on a map that walks both ways, beside tarn steps on its parts.
  std::vector<int> tail;
  for (const auto& [k, v] : m | std::views::reverse | std::views::take(3)) tail.push_back(v - k);
  EXPECT_EQ(tail, (std::vector<int>{29 * 28, 28 * 27, 27 * 26}));
  auto rev_vals = all(m.values() | iter::rev | iter::take(2) | iter::cloned);
  EXPECT_EQ(rev_vals, (std::vector<int>{29 * 29, 28 * 28}));
  std::vector<int> via_std;
  for (int x : m.values() | std::views::reverse | std::views::take(2)) via_std.push_back(x);
  EXPECT_EQ(via_std, rev_vals);
  HashMap<int, int> h;
  for (int i = 0; i < 10; ++i) h.insert(i, i);
  int sum = 0;
  for (int x : h.values() | std::views::filter(odd)) sum += x;
  EXPECT_EQ(sum, (h.values() | iter::filter(odd) | iter::cloned).sum());
}
#endif

}  // namespace
