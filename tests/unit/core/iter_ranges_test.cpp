// Every library iterator and collection is a C++20 range of the right kind,
// and std::ranges algorithms and std::views take them.
#include <algorithm>
#include <ranges>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "tarn/cxx.hpp"

namespace iter = tarn::iter;
namespace rg = std::ranges;
using tarn::BTreeMap;
using tarn::BTreeSet;
using tarn::HashMap;
using tarn::HashSet;

namespace {

// An input range that range-for and std::views accept, sized when the
// iterator knows its length.
template <class R>
constexpr bool input = rg::input_range<R> && rg::input_range<R&> && rg::viewable_range<R>;
template <class R>
constexpr bool sized_input = input<R> && rg::sized_range<R>;
// Iterators that own what they yield and cannot be reassigned are walked in
// place, as named ranges.
template <class R>
constexpr bool owning_input = rg::input_range<R&> && rg::viewable_range<R&>;

// Text and characters.
static_assert(input<tarn::core::str::Utf8LossyChunksIter>);
static_assert(input<decltype(tarn::str::chars(Str()))>);
static_assert(input<decltype(tarn::str::char_indices(Str()))>);
static_assert(input<decltype(tarn::str::encode_utf16(Str()))>);
static_assert(input<decltype(tarn::str::split(Str(), Str()))>);
static_assert(input<decltype(tarn::str::split_any(Str(), Slice<const Char>()))>);
static_assert(input<decltype(tarn::char_::escape_unicode(Char('a')))>);
static_assert(input<decltype(tarn::char_::escape_default(Char('a')))>);
static_assert(input<decltype(tarn::char_::escape_debug(Char('a')))>);
static_assert(input<decltype(tarn::str::escape_debug(Str()))>);
static_assert(input<decltype(tarn::char_::decode_utf16(Slice<const u16>()))>);
static_assert(input<decltype(tarn::char_::to_lowercase(Char('a')))>);
static_assert(input<decltype(tarn::char_::to_uppercase(Char('a')))>);
static_assert(input<decltype(tarn::core::ascii::escape_default(u8{0}))>);
// Slices, vectors and text bytes are contiguous.
static_assert(rg::contiguous_range<Vec<int>> && rg::sized_range<Vec<int>>);
static_assert(rg::contiguous_range<Slice<const u8>> && rg::contiguous_range<Str>);
static_assert(sized_input<tarn::core::slice::Iter<const int>>);
static_assert(rg::contiguous_range<tarn::core::slice::Iter<const int>> && rg::contiguous_range<tarn::core::slice::Iter<int>>);
static_assert(std::is_same_v<rg::range_reference_t<decltype(std::declval<Vec<int>&>().iter_mut())>, int&>);
// An owning walk moves the elements out, so it stays an input range.
static_assert(owning_input<decltype(std::declval<Vec<int>&&>().into_iter())> &&
              rg::sized_range<decltype(std::declval<Vec<int>&&>().into_iter())&> &&
              !rg::forward_range<decltype(std::declval<Vec<int>&&>().into_iter())&>);
static_assert(sized_input<tarn::core::slice::Windows<const int>>);
static_assert(sized_input<tarn::core::slice::Chunks<int>>);
static_assert(sized_input<iter::Range<int>>);
// Maps and sets, their iterators, and their parts; by reference.
static_assert(input<HashMap<int, int>&> && input<const HashMap<int, int>&>);
static_assert(input<BTreeMap<int, int>&> && input<const BTreeMap<int, int>&>);
static_assert(input<const HashSet<int>&> && input<const BTreeSet<int>&>);
static_assert(sized_input<decltype(std::declval<HashMap<int, int>&>().iter_mut())>);
static_assert(sized_input<decltype(std::declval<const HashMap<int, int>&>().keys())>);
static_assert(sized_input<decltype(std::declval<HashMap<int, int>&>().values_mut())>);
static_assert(owning_input<decltype(std::declval<HashMap<int, int>&&>().into_iter())> &&
              rg::sized_range<decltype(std::declval<HashMap<int, int>&&>().into_iter())&>);
static_assert(sized_input<decltype(std::declval<const BTreeMap<int, int>&>().iter())>);
static_assert(input<decltype(std::declval<BTreeMap<int, int>&&>().into_iter())>);
static_assert(input<decltype(std::declval<const BTreeSet<int>&>().iter())>);
static_assert(input<decltype(std::declval<const HashSet<int>&>().iter())>);
// Maps are walked in place: a `const` pair of references made afresh on each
// `*` (so `auto& [k, v]` binds), or a plain reference for their parts and sets.
static_assert(std::is_same_v<rg::range_reference_t<HashMap<int, int>&>, const std::pair<const int&, int&>>);
static_assert(std::is_same_v<rg::range_reference_t<const BTreeMap<int, int>&>, const std::pair<const int&, const int&>>);
static_assert(std::is_same_v<rg::range_reference_t<BTreeMap<int, int>&>, const std::pair<const int&, int&>>);
static_assert(std::is_same_v<rg::range_reference_t<const BTreeSet<int>&>, const int&>);
static_assert(std::is_same_v<rg::range_reference_t<const HashSet<int>&>, const int&>);
static_assert(std::is_same_v<rg::range_reference_t<decltype(std::declval<const BTreeMap<int, int>&>().keys())>, const int&>);
static_assert(std::is_same_v<rg::range_reference_t<decltype(std::declval<BTreeMap<int, int>&>().values_mut())>, int&>);
static_assert(std::is_same_v<rg::range_reference_t<decltype(std::declval<HashMap<int, int>&>().values_mut())>, int&>);
// Windows and chunks are sub-slices cut out afresh.
static_assert(std::is_same_v<rg::range_reference_t<tarn::core::slice::Windows<const int>>, Slice<const int>>);
static_assert(std::is_same_v<rg::range_reference_t<tarn::core::slice::Chunks<int>>, Slice<int>>);
// The system's iterators.
static_assert(input<decltype(std::declval<const tarn::Path&>().components())>);
static_assert(input<decltype(std::declval<const tarn::Path&>().iter())>);
static_assert(input<decltype(std::declval<const tarn::Path&>().ancestors())>);
static_assert(input<const tarn::Path&> && input<const tarn::PathBuf&>);
static_assert(owning_input<tarn::fs::ReadDir>);
static_assert(input<tarn::std::net::addr::SocketAddrs>);
static_assert(input<decltype(std::declval<const tarn::std::net::tcp::TcpListener&>().incoming())>);
static_assert(owning_input<decltype(tarn::env::args())> && owning_input<decltype(tarn::env::args_os())>);
static_assert(owning_input<decltype(tarn::env::vars())> && owning_input<decltype(tarn::env::vars_os())>);
static_assert(input<decltype(tarn::env::split_paths(Str()))>);
static_assert(input<decltype(std::declval<const tarn::process::Command&>().get_args())>);
static_assert(input<decltype(std::declval<const tarn::process::Command&>().get_envs())>);
static_assert(input<tarn::sync::mpsc::Receiver<int>&>);
static_assert(input<tarn::sync::mpsc::Receiver<int>::Iter> && input<tarn::sync::mpsc::Receiver<int>::TryIter>);
// Adapters keep the kind: sized where the count is known.
using VI = tarn::core::slice::Iter<const int>;
[[maybe_unused]] auto f = [](const int& x) { return x > 1; };
[[maybe_unused]] auto m = [](const int& x) { return x * 2; };
static_assert(sized_input<decltype(std::declval<VI>().map(m))>);
static_assert(input<decltype(std::declval<VI>().filter(f))>);
static_assert(!rg::sized_range<decltype(std::declval<VI>().filter(f))>);
static_assert(sized_input<decltype(std::declval<VI>().enumerate().rev().skip(1).take(2))>);
static_assert(sized_input<decltype(std::declval<VI>().zip(std::declval<VI>()).step_by(2))>);
static_assert(input<decltype(std::declval<VI>().peekable().fuse().cloned())>);
static_assert(input<decltype(std::declval<VI>().take_while(f).skip_while(f).inspect(f))>);
static_assert(input<decltype(std::declval<VI>().flat_map([](const int& x) { return iter::range(0, x); }))>);
static_assert(input<decltype(std::declval<VI>().filter_map([](const int& x) { return Option<int>(Some(x)); }))>);

// Iterators whose copies replay the same items are forward ranges; those
// that read from the system or a channel stay input ranges.
static_assert(rg::forward_range<decltype(tarn::str::chars(Str()))>);
static_assert(rg::forward_range<decltype(tarn::str::split(Str(), Str()))>);
static_assert(rg::forward_range<decltype(tarn::str::split_any(Str(), Slice<const Char>()))>);
static_assert(rg::forward_range<VI> && rg::forward_range<tarn::core::slice::Windows<const int>>);
static_assert(rg::forward_range<const HashMap<int, int>&> && rg::forward_range<BTreeMap<int, int>&>);
static_assert(rg::forward_range<decltype(std::declval<const BTreeSet<int>&>().iter())>);
static_assert(rg::forward_range<decltype(std::declval<const tarn::Path&>().components())>);
static_assert(rg::forward_range<decltype(std::declval<VI>().map(m).filter(f).enumerate().zip(iter::range(0, 3)))>);
static_assert(rg::forward_range<decltype(std::declval<VI>().flat_map([](const int& x) { return iter::range(0, x); }))>);
// The ordered map, its parts, its ranges and the ordered set run both ways
// (common ranges, so reverse iterators and std::views::reverse take them).
template <class R>
constexpr bool both_ways = rg::bidirectional_range<R> && rg::common_range<R> && !rg::random_access_range<R>;
using BM = BTreeMap<int, int>;
using BS = BTreeSet<int>;
static_assert(both_ways<BM&> && both_ways<const BM&>);
static_assert(both_ways<decltype(std::declval<const BM&>().iter())> && both_ways<decltype(std::declval<BM&>().iter_mut())>);
static_assert(both_ways<decltype(std::declval<const BM&>().keys())> && both_ways<decltype(std::declval<const BM&>().values())>);
static_assert(both_ways<decltype(std::declval<BM&>().values_mut())>);
static_assert(both_ways<decltype(std::declval<const BM&>().range(tarn::Included(1), tarn::Unbounded))>);
static_assert(both_ways<decltype(std::declval<BM&>().range_mut(tarn::Unbounded, tarn::Excluded(1)))>);
static_assert(both_ways<const BS&> && both_ways<decltype(std::declval<const BS&>().iter())>);
static_assert(both_ways<decltype(std::declval<const BS&>().range(tarn::Included(1), tarn::Included(2)))>);
// Hash maps and sets are forward: copies replay the same pairs, and the
// references they give stay valid.
template <class R>
constexpr bool forward_only = rg::forward_range<R> && rg::common_range<R> && !rg::bidirectional_range<R>;
using HM = HashMap<int, int>;
static_assert(forward_only<HM&> && forward_only<const HM&> && forward_only<const HashSet<int>&>);
static_assert(forward_only<decltype(std::declval<const HM&>().iter())> && forward_only<decltype(std::declval<HM&>().iter_mut())>);
static_assert(forward_only<decltype(std::declval<const HM&>().keys())> && forward_only<decltype(std::declval<HM&>().values_mut())>);
static_assert(forward_only<decltype(std::declval<const HashSet<int>&>().iter())>);
// Slices cut into windows and chunks: random access and sized, not contiguous
// (each item is a slice of its own).
template <class R>
constexpr bool indexed = rg::random_access_range<R> && rg::sized_range<R> && rg::common_range<R> && !rg::contiguous_range<R>;
static_assert(indexed<tarn::core::slice::Windows<const int>> && indexed<tarn::core::slice::Chunks<int>>);
static_assert(indexed<const tarn::core::slice::Windows<int>&> && indexed<const tarn::core::slice::Chunks<const int>&>);
static_assert(indexed<tarn::core::slice::ChunksExact<int>> && indexed<tarn::core::slice::RChunks<const int>>);
// Cursors hold the item they show, so they stay forward: a bidirectional
// one may be dereferenced as a temporary copy (std::reverse_iterator does).
// So are adapters over walks and what owns or computes its items.
static_assert(!rg::bidirectional_range<iter::Range<int>>);
static_assert(!rg::bidirectional_range<decltype(std::declval<const BM&>().iter().filter([](const auto&) { return true; }))>);
// `rev()` of what walks both ways walks back in place.
static_assert(both_ways<decltype(std::declval<const BM&>().keys().rev())>);
static_assert(both_ways<decltype(std::declval<BM&>().iter_mut().rev())> && both_ways<decltype(std::declval<VI>().rev())>);
static_assert(!rg::bidirectional_range<decltype(std::declval<const BM&>().keys().rev().rev().skip(1))>);
static_assert(!rg::forward_range<decltype(std::declval<BM&&>().into_iter())&>);
static_assert(!rg::forward_range<decltype(std::declval<HM&&>().into_iter())&>);
static_assert(!rg::forward_range<decltype(std::declval<const tarn::std::net::tcp::TcpListener&>().incoming())>);
static_assert(!rg::forward_range<tarn::sync::mpsc::Receiver<int>::Iter>);
static_assert(!rg::forward_range<tarn::fs::ReadDir&>);
static_assert(!rg::forward_range<decltype(iter::from_fn([] { return Option<int>(); }))>);
static_assert(!rg::forward_range<decltype(std::declval<VI&>().by_ref())>);

TEST(Ranges, ForwardAlgorithmsReplayCopies) {
  auto words = tarn::str::split("to be or not to be", " ");
  auto longest = rg::max_element(words, {}, [](Str w) { return w.len(); });
  EXPECT_EQ(*longest, Str("not"));
  EXPECT_EQ(rg::distance(words.begin(), longest), 3);
  auto chars = tarn::str::chars("abccd");
  auto pair = rg::adjacent_find(chars);
  EXPECT_EQ(*pair, Char('c'));
  auto it = rg::begin(words);
  auto copy = it;
  ++it;
  EXPECT_EQ(*copy, Str("to"));  // a copy stays where it was
  EXPECT_EQ(*it, Str("be"));
  EXPECT_FALSE(it == copy);
  EXPECT_EQ(rg::count(words, Str("be")), 2);
}

// Clang 14 cannot compile libstdc++ 12's views (std::vector's neither), so
// the pipelines are checked by the GCC build.
#if !defined(__clang__) || __clang_major__ >= 15
#define TARN_HAVE_VIEWS 1
#endif

TEST(Ranges, StdAlgorithmsWorkOnLibraryContainers) {
  Vec<int> v = {5, 3, 9, 1, 7, 2};
  rg::sort(v);
  EXPECT_TRUE(rg::is_sorted(v));
  EXPECT_EQ(v[0], 1);
  rg::sort(v, rg::greater{});
  EXPECT_EQ(v[0], 9);
#ifdef TARN_HAVE_VIEWS
  std::vector<int> odd;
  for (int x : v | std::views::filter([](int x) { return x % 2 == 1; }) | std::views::transform([](int x) { return x * 10; }))
    odd.push_back(x);
  EXPECT_EQ(odd, (std::vector<int>{90, 70, 50, 30, 10}));
#endif
  EXPECT_EQ(rg::count_if(v.iter(), [](int x) { return x > 4; }), 3);
  // A slice iterator is walked where it stands, from either end.
  auto it = v.iter();
  (void)it.next();
  std::vector<int> back(rg::rbegin(it), rg::rend(it));
  EXPECT_EQ(back, (std::vector<int>{1, 2, 3, 5, 7}));
  EXPECT_EQ(it.len(), 5u);
  rg::reverse(v.iter_mut());
  EXPECT_EQ(v[0], 1);
}

#ifdef TARN_HAVE_VIEWS
TEST(Ranges, ViewsComposeWithLibraryIterators) {
  // A lazy Tarn chain handed to std::views, and a std::view handed back.
  std::vector<std::string> got;
  auto words = tarn::str::split("alpha,beta,,gamma,delta", ",").filter([](const Str& s) { return !s.is_empty(); });
  for (Str w : words | std::views::drop(1) | std::views::take(2)) got.push_back(tarn::to_std_string(w));
  EXPECT_EQ(got, (std::vector<std::string>{"beta", "gamma"}));

  BTreeMap<int, int> b;
  for (int i = 0; i < 6; ++i) b.insert(i, i * i);
  std::vector<int> keys;
  for (const auto& [k, v] : b | std::views::filter([](const auto& kv) { return kv.second % 2 == 0; })) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{0, 2, 4}));
  auto big = rg::find_if(b, [](const auto& kv) { return kv.second > 10; });
  ASSERT_FALSE(big == rg::end(b));
  EXPECT_EQ((*big).first, 4);

  HashMap<int, int> h;
  for (int i = 0; i < 6; ++i) h.insert(i, 0);
  for (auto& [k, v] : h | std::views::filter([](const auto& kv) { return kv.first > 2; })) v = k;
  int sum = 0;
  for (auto [k, v] : h) sum += v;
  EXPECT_EQ(sum, 3 + 4 + 5);

  std::vector<Char> upper;
  rg::copy(tarn::str::chars("añb").map([](Char c) { return tarn::char_::to_uppercase(c).next().unwrap(); }),
           std::back_inserter(upper));
  EXPECT_EQ(upper, (std::vector<Char>{Char('A'), Char(U'Ñ'), Char('B')}));
  EXPECT_EQ(rg::distance(iter::range(0, 7).step_by(3)), 3);
}
#endif

}  // namespace
