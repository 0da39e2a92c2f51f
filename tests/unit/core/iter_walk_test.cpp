// Maps, sets and slice windows walked in place by their C++ iterators:
// both ways over the ordered map and set (reverse iterators, prev, views),
// forward and multi-pass over the hash map, by index over windows and
// chunks; each against a std container or a plain loop as the model. Under
// AddressSanitizer the reverse walks also show that nothing refers into a
// temporary iterator.
#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <ranges>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "tarn/cxx.hpp"

namespace rg = std::ranges;
using tarn::BTreeMap;
using tarn::BTreeSet;
using tarn::Excluded;
using tarn::HashMap;
using tarn::HashSet;
using tarn::Included;
using tarn::Unbounded;

// Clang 14 cannot compile libstdc++ 12's views; the GCC build runs them.
#if !defined(__clang__) || __clang_major__ >= 15
#define TARN_HAVE_VIEWS 1
#endif

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Maps of every interesting depth: empty, one pair, one full leaf, the
// first split, and trees of two to four levels.
constexpr usize kSizes[] = {0, 1, 2, 11, 12, 100, 1000, 20000};

struct Fixture {
  BTreeMap<int, int> map;
  std::map<int, int> model;
};
Fixture build(usize n) {
  Fixture f;
  std::mt19937 rng(static_cast<unsigned>(n) + 7);
  while (f.model.size() < n) {
    int k = static_cast<int>(rng() % (4 * n + 1));
    f.model[k] = k * 3 + 1;
    f.map.insert(k, k * 3 + 1);
  }
  return f;
}

template <class It>
Pairs pairs(It first, It last) {
  Pairs out;
  for (; first != last; ++first) {
    const auto& [k, v] = *first;
    out.emplace_back(k, v);
  }
  return out;
}

TEST(OrderedWalk, BothWaysAgreeWithTheModel) {
  for (usize n : kSizes) {
    SCOPED_TRACE(n);
    Fixture f = build(n);
    if (n == 20000) {
      EXPECT_GE(f.map.root().height, 2u);
    }
    const auto& m = f.map;
    Pairs fwd(f.model.begin(), f.model.end());
    Pairs back(f.model.rbegin(), f.model.rend());
    EXPECT_EQ(pairs(m.begin(), m.end()), fwd);
    // std::reverse_iterator dereferences a temporary copy of the walk.
    EXPECT_EQ(pairs(std::make_reverse_iterator(m.end()), std::make_reverse_iterator(m.begin())), back);
    auto it = m.iter();
    EXPECT_EQ(pairs(rg::rbegin(it), rg::rend(it)), back);
    // Stepping back one at a time from the end, with prev.
    Pairs down;
    for (auto w = m.end(); w != m.begin();) {
      w = rg::prev(w);
      down.emplace_back(w->first, w->second);
    }
    EXPECT_EQ(down, back);
    auto ks = m.keys();
    auto vs = m.values();
    std::vector<int> keys(rg::rbegin(ks), rg::rend(ks));
    std::vector<int> vals(rg::rbegin(vs), rg::rend(vs));
    ASSERT_EQ(keys.size(), n);
    for (usize i = 0; i < n; ++i) {
      EXPECT_EQ(keys[i], back[i].first);
      EXPECT_EQ(vals[i], back[i].second);
    }
    // `rev()` walks back in place, and its own reverse runs forward again.
    auto r = m.iter().rev();
    EXPECT_EQ(pairs(r.begin(), r.end()), back);
    EXPECT_EQ(pairs(rg::rbegin(r), rg::rend(r)), fwd);
    auto rk = m.keys().rev();
    std::vector<int> rkeys(rk.begin(), rk.end());
    EXPECT_EQ(rkeys, keys);
    if (n > 2) {
      (void)r.next();
      (void)r.next_back();
      EXPECT_EQ(pairs(r.begin(), r.end()), Pairs(back.begin() + 1, back.end() - 1));
    }
#ifdef TARN_HAVE_VIEWS
    EXPECT_EQ(pairs(rg::begin(m | std::views::reverse), rg::end(m | std::views::reverse)), back);
    std::vector<int> vk;
    for (const int& k : m.keys() | std::views::reverse) vk.push_back(k);
    EXPECT_EQ(vk, keys);
#endif
  }
}

TEST(OrderedWalk, ChangesValuesInPlaceFromEitherEnd) {
  for (usize n : kSizes) {
    SCOPED_TRACE(n);
    Fixture f = build(n);
    // `auto& [k, v]` binds to the pair the walk makes; `v` is the stored value.
    for (auto& [k, v] : f.map) v = k;
    for (auto it = std::make_reverse_iterator(f.map.end()); it != std::make_reverse_iterator(f.map.begin()); ++it) {
      auto& [k, v] = *it;
      v += k;
    }
    for (int& v : f.map.values_mut()) v += 1;
    auto vals = f.map.values_mut();
    for (auto w = rg::rbegin(vals); w != rg::rend(vals); ++w) *w *= 2;
    for (auto& [k, v] : f.map.iter_mut().rev()) {
      EXPECT_GE(k, 0);
      v -= 2;
    }
#ifdef TARN_HAVE_VIEWS
    for (auto&& [k, v] : f.map | std::views::reverse) v -= k;
#else
    for (auto&& [k, v] : f.map) v -= k;
#endif
    for (const auto& [k, v] : f.model) EXPECT_EQ(*f.map.get(k), (2 * k + 1) * 2 - 2 - k);
    EXPECT_EQ(f.map.len(), n);
  }
}

TEST(OrderedWalk, RangesRunBothWaysBetweenTheirBounds) {
  Fixture f = build(20000);
  const auto& m = f.map;
  struct Case {
    int lo, hi;
  };
  for (Case c : {Case{0, 0}, Case{5, 6}, Case{100, 5000}, Case{-10, 200000}, Case{79000, 90000}}) {
    SCOPED_TRACE(c.lo);
    Pairs want(f.model.lower_bound(c.lo), f.model.upper_bound(c.hi));
    auto r = m.range(Included(c.lo), Included(c.hi));
    EXPECT_EQ(pairs(r.begin(), r.end()), want);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(pairs(rg::rbegin(r), rg::rend(r)), want);
  }
  // A walk from a found pair goes on either way.
  auto mid = rg::find_if(m, [](const auto& kv) { return kv.first >= 40000; });
  auto model_mid = f.model.lower_bound(40000);
  ASSERT_FALSE(mid == m.end());
  EXPECT_EQ((*rg::prev(mid, 3)).first, std::prev(model_mid, 3)->first);
  EXPECT_EQ((*rg::next(mid, 3)).first, std::next(model_mid, 3)->first);
  EXPECT_EQ(rg::distance(m.begin(), mid), std::distance(f.model.begin(), model_mid));
  // The C++17-style steps know the walk goes backwards too (as an input
  // iterator, std::prev would step forward without end).
  EXPECT_EQ(std::prev(m.end())->first, f.model.rbegin()->first);
  auto back = mid;
  std::advance(back, -5);
  EXPECT_EQ(back->first, std::prev(model_mid, 5)->first);
  EXPECT_EQ(std::distance(back, mid), 5);
}

// What C++17-style algorithms see: the category each walk has.
template <class R>
using Category = typename std::iterator_traits<rg::iterator_t<R>>::iterator_category;
static_assert(std::is_same_v<Category<BTreeMap<int, int>&>, std::bidirectional_iterator_tag>);
static_assert(std::is_same_v<Category<const BTreeSet<int>&>, std::bidirectional_iterator_tag>);
static_assert(std::is_same_v<Category<HashMap<int, int>&>, std::forward_iterator_tag>);
static_assert(std::is_same_v<Category<const HashSet<int>&>, std::forward_iterator_tag>);
static_assert(std::is_same_v<Category<tarn::core::slice::Chunks<int>>, std::random_access_iterator_tag>);

TEST(OrderedWalk, StepsAreUndoneByStepsBack) {
  Fixture f = build(1000);
  // A walk with writable values converts to a read-only one, as C++
  // containers' iterators do, and compares with it.
  auto writable = rg::next(f.map.begin(), 10);
  decltype(std::as_const(f.map).begin()) read_only = writable;
  EXPECT_TRUE(read_only == writable && writable == read_only);
  EXPECT_EQ(read_only->first, writable->first);
  EXPECT_FALSE(std::as_const(f.map).begin() == writable);
  static_assert(!std::is_convertible_v<decltype(read_only), decltype(writable)>);
  const auto& m = f.map;
  auto a = m.begin();
  // Forward then back over every leaf and internal boundary.
  for (usize i = 0; i < f.model.size(); ++i) {
    auto b = a;
    ++b;
    --b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a->first, (*b).first);
    a++;
  }
  EXPECT_TRUE(a == m.end());
}

TEST(OrderedWalk, SetsAndMoveOnlyKeys) {
  for (usize n : kSizes) {
    SCOPED_TRACE(n);
    Fixture f = build(n);
    BTreeSet<int> s;
    for (const auto& kv : f.model) s.insert(kv.first);
    std::vector<int> want;
    for (auto it = f.model.rbegin(); it != f.model.rend(); ++it) want.push_back(it->first);
    std::vector<int> got(std::make_reverse_iterator(s.end()), std::make_reverse_iterator(s.begin()));
    EXPECT_EQ(got, want);
    // References into the nodes: the same element whichever way it is reached.
    if (n > 0) {
      EXPECT_EQ(&*rg::prev(s.end()), &*s.last());
    }
  }
  BTreeMap<String, String> words;
  for (Str w : {Str("pear"), Str("apple"), Str("fig")}) words.insert(String::from(w), String::from(w));
  std::vector<std::string> order;
  for (auto it = std::make_reverse_iterator(words.end()); it != std::make_reverse_iterator(words.begin()); ++it)
    order.push_back(tarn::to_std_string(it->first));
  EXPECT_EQ(order, (std::vector<std::string>{"pear", "fig", "apple"}));
}

TEST(HashWalk, ForwardCopiesReplayTheSamePairs) {
  for (usize n : {usize{0}, usize{1}, usize{15}, usize{16}, usize{17}, usize{1000}}) {
    SCOPED_TRACE(n);
    HashMap<int, int> m;
    HashSet<int> s;
    for (usize i = 0; i < n; ++i) {
      m.insert(static_cast<int>(i * 7), static_cast<int>(i));
      s.insert(static_cast<int>(i * 7));
    }
    const auto& cm = m;
    EXPECT_EQ(static_cast<usize>(rg::distance(cm)), n);
    // Multi-pass: a copy walks the same pairs; the keys are the stored ones.
    auto a = cm.begin();
    auto b = a;
    std::vector<const int*> first, second;
    for (; a != cm.end(); ++a) first.push_back(&a->first);
    for (; b != cm.end(); b++) second.push_back(&(*b).first);
    EXPECT_EQ(first, second);
    for (const int* k : first) EXPECT_EQ(&m.get_key_value(*k).unwrap().first, k);
    auto ks = cm.keys();
    std::set<int> keys(rg::begin(ks), rg::end(ks));
    std::set<int> set_keys(s.begin(), s.end());
    EXPECT_EQ(keys.size(), n);
    EXPECT_EQ(keys, set_keys);
    for (int& v : m.values_mut()) v = -v;
    for (auto& [k, v] : m) v -= k;
    for (const auto& [k, v] : cm) EXPECT_EQ(v, -(k / 7) - k);
    decltype(cm.begin()) read_only = rg::next(m.begin(), n > 0 ? 1 : 0);
    EXPECT_TRUE(read_only == rg::next(m.begin(), n > 0 ? 1 : 0));
    static_assert(!std::is_convertible_v<decltype(read_only), decltype(m.begin())>);
    auto hit = rg::find_if(cm, [](const auto& kv) { return kv.second == -8 - 56; });
    EXPECT_EQ(hit == cm.end(), n <= 8);
  }
}

// The model: every window or chunk of a plain vector, as vectors.
using Parts = std::vector<std::vector<int>>;
template <class It>
Parts parts(It first, It last) {
  Parts out;
  for (; first != last; ++first) out.emplace_back((*first).begin(), (*first).end());
  return out;
}
template <class R>
Parts parts(R&& r) {
  return parts(rg::begin(r), rg::end(r));
}

TEST(SliceWalk, WindowsAndChunksByIndex) {
  std::vector<int> src(23);
  for (usize i = 0; i < src.size(); ++i) src[i] = static_cast<int>(i * i);
  for (usize len : {usize{0}, usize{1}, usize{5}, usize{22}, usize{23}}) {
    Slice<const int> s(src.data(), len);
    for (usize n : {usize{1}, usize{2}, usize{5}, usize{23}, usize{30}}) {
      SCOPED_TRACE(testing::Message() << "len " << len << " n " << n);
      Parts windows, chunks, exact, rchunks;
      for (usize i = 0; i + n <= len; ++i) windows.emplace_back(src.begin() + i, src.begin() + i + n);
      for (usize i = 0; i < len; i += n) chunks.emplace_back(src.begin() + i, src.begin() + std::min(i + n, len));
      for (usize i = 0; i + n <= len; i += n) exact.emplace_back(src.begin() + i, src.begin() + i + n);
      for (usize e = len; e > 0; e -= std::min(e, n)) rchunks.emplace_back(src.begin() + (e - std::min(e, n)), src.begin() + e);
      auto w = s.windows(n);
      auto c = s.chunks(n);
      EXPECT_EQ(parts(w), windows);
      EXPECT_EQ(parts(c), chunks);
      // Exact chunks leave the rest aside; chunks from the back end at the front.
      auto x = s.chunks_exact(n);
      auto r = s.rchunks(n);
      EXPECT_EQ(parts(x), exact);
      EXPECT_EQ(parts(r), rchunks);
      EXPECT_EQ(std::vector<int>(x.remainder().begin(), x.remainder().end()),
                std::vector<int>(src.begin() + exact.size() * n, src.begin() + len));
      EXPECT_EQ(rg::size(x), exact.size());
      EXPECT_EQ(rg::size(r), rchunks.size());
      EXPECT_EQ(parts(std::make_reverse_iterator(rg::end(x)), std::make_reverse_iterator(rg::begin(x))),
                Parts(exact.rbegin(), exact.rend()));
      EXPECT_EQ(parts(std::make_reverse_iterator(rg::end(r)), std::make_reverse_iterator(rg::begin(r))),
                Parts(rchunks.rbegin(), rchunks.rend()));
      // The iterator model agrees with its own walk from both ends.
      Parts r_back;
      for (auto q = s.rchunks(n); auto p = q.next_back();) r_back.emplace_back(p->begin(), p->end());
      EXPECT_EQ(r_back, Parts(rchunks.rbegin(), rchunks.rend()));
      Parts x_back;
      for (auto q = s.chunks_exact(n); auto p = q.next_back();) x_back.emplace_back(p->begin(), p->end());
      EXPECT_EQ(x_back, Parts(exact.rbegin(), exact.rend()));
      EXPECT_EQ(rg::size(w), windows.size());
      EXPECT_EQ(rg::size(c), chunks.size());
      EXPECT_EQ(rg::end(c) - rg::begin(c), static_cast<isize>(chunks.size()));
      // Random access: indexing, jumps and distances agree with the model.
      for (usize i = 0; i < chunks.size(); ++i) {
        auto at = rg::next(rg::begin(c), static_cast<isize>(i));
        EXPECT_EQ(parts(std::vector<Slice<const int>>{*at}), Parts{chunks[i]});
        EXPECT_EQ((rg::begin(c)[static_cast<isize>(i)]).len(), chunks[i].size());
        EXPECT_EQ(*(rg::end(c) - static_cast<isize>(chunks.size() - i)), *at);
      }
      if (!chunks.empty()) {
        auto last = std::prev(rg::end(c));
        EXPECT_EQ((*last).len(), chunks.back().size());
        std::advance(last, -static_cast<isize>(chunks.size() - 1));
        EXPECT_TRUE(last == rg::begin(c));
      }
      Parts back(windows.rbegin(), windows.rend());
      EXPECT_EQ(parts(std::make_reverse_iterator(rg::end(w)), std::make_reverse_iterator(rg::begin(w))), back);
#ifdef TARN_HAVE_VIEWS
      Parts cback(chunks.rbegin(), chunks.rend());
      EXPECT_EQ(parts(c | std::views::reverse), cback);
      EXPECT_EQ(parts(w | std::views::reverse), back);
#endif
      // What is left after stepping from either end walks the same way.
      if (chunks.size() >= 2) {
        (void)c.next();
        (void)c.next_back();
        EXPECT_EQ(parts(c), Parts(chunks.begin() + 1, chunks.end() - 1));
        EXPECT_EQ(rg::size(c), chunks.size() - 2);
        (void)r.next_back();
        (void)r.next();
        EXPECT_EQ(parts(r), Parts(rchunks.begin() + 1, rchunks.end() - 1));
      }
      if (exact.size() >= 2) {
        (void)x.next_back();
        EXPECT_EQ(parts(x), Parts(exact.begin(), exact.end() - 1));
      }
    }
  }
}

TEST(SliceWalk, ChunksWriteThroughMutableSlices) {
  Vec<int> v = {1, 2, 3, 4, 5, 6, 7};
  auto c = v.as_mut_slice().chunks(3);
  for (auto it = std::make_reverse_iterator(rg::end(c)); it != std::make_reverse_iterator(rg::begin(c)); ++it)
    for (int& x : *it) x = static_cast<int>((*it).len()) * 10 + x;
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{31, 32, 33, 34, 35, 36, 17}));
  auto sorted = v.as_slice().windows(2);
  EXPECT_FALSE(rg::all_of(sorted, [](Slice<const int> p) { return p[0] <= p[1]; }));
  auto ones = v.as_slice().windows(1);
  auto drop = rg::adjacent_find(ones, [](Slice<const int> a, Slice<const int> b) { return a[0] > b[0]; });
  EXPECT_EQ((*drop)[0], 36);
}

}  // namespace
