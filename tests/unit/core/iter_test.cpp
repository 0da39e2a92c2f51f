// The iterator adapters against plain loops over std::vector on random
// inputs, their laziness, their back ends, and collecting into collections.
#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace iter = tarn::iter;
using tarn::BTreeMap;
using tarn::BTreeSet;
using tarn::HashMap;
using tarn::HashSet;

namespace {

using V = std::vector<u64>;

// Random inputs of every length from 0 to 40, values below 100.
std::vector<V> inputs() {
  // The lengths 0 to 40 cover the empty input and sizes around the small counts, steps and chunk
  // widths used below. State starts from the same seed on each call, so tests see identical data
  // and a failure repeats.
  std::vector<V> out;
  u64 s = 0x9E3779B97F4A7C15u;
  for (usize n = 0; n <= 40; ++n) {
    V v;
    for (usize i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps here, which the generator relies on.
      s = s * 6364136223846793005u + 1442695040888963407u;
      // The low bits of such a multiply-and-add sequence repeat quickly, so they are shifted out
      // before the remainder is taken.
      v.push_back((s >> 33) % 100);
    }
    out.push_back(v);
  }
  return out;
}

// Order and length are kept, so index i names the same item on both sides. Later tests rely on
// this when they compare addresses inside the Vec with positions in the model.
Vec<u64> to_vec(const V& v) {
  Vec<u64> out;
  for (u64 x : v) out.push(x);
  return out;
}

// Pulls until the first None and keeps the yield order. The iterator comes by value, so a caller
// that passes a named copyable one still has it at its old position afterwards.
template <class It>
V drain(It it) {
  V out;
  for (auto x = it.next(); x.is_some(); x = it.next()) out.push_back(*x);
  return out;
}
// Walks from the back only, so the items come out last first. Models compared with this must
// produce the reversed order.
template <class It>
V drain_back(It it) {
  V out;
  for (auto x = it.next_back(); x.is_some(); x = it.next_back()) out.push_back(*x);
  return out;
}

// One row of a table: the adapter chain on a Tarn iterator, and the same
// computation on a std::vector.
struct Case {
  const char* name;
  std::function<V(const Vec<u64>&)> tarn;
  std::function<V(const V&)> model;
};

// Runs the whole table on all 41 inputs. The closures are called after the loops that built them
// have ended, so rows must capture their parameters by value. A mismatch is reported and the
// remaining cases still run.
void run(const std::vector<Case>& table) {
  for (const V& in : inputs()) {
    Vec<u64> v = to_vec(in);
    for (const Case& c : table) EXPECT_EQ(c.tarn(v), c.model(in)) << c.name << " on " << in.size() << " items";
  }
}

// Taking a plain function pointer gives the four predicates below one type, so a single braced
// list can hold them.
V model_filter(const V& in, bool (*p)(u64)) {
  V out;
  for (u64 x : in)
    if (p(x)) out.push_back(x);
  return out;
}

bool even(u64 x) { return x % 2 == 0; }
// Values lie in 0 to 99, so this splits them near the middle.
bool big(u64 x) { return x >= 50; }
// With this predicate filter must hand back its input unchanged; with the next one it has to
// search to the end and yield nothing.
bool always(u64) { return true; }
bool never(u64) { return false; }

TEST(Adapters, MapAndFilterAgreeWithLoops) {
  std::vector<Case> table;
  for (auto p : {even, big, always, never}) {
    table.push_back({"filter", [p](const Vec<u64>& v) { return drain(v.iter().copied().filter(p)); },
                     [p](const V& in) { return model_filter(in, p); }});
    table.push_back({"filter back", [p](const Vec<u64>& v) { return drain_back(v.iter().copied().filter(p)); },
                     [p](const V& in) {
                       // Filtering from the back must keep the same items as filtering from the
                       // front, only in the opposite order.
                       V r = model_filter(in, p);
                       std::reverse(r.begin(), r.end());
                       return r;
                     }});
  }
  table.push_back({"map", [](const Vec<u64>& v) { return drain(v.iter().map([](const u64& x) { return x * 3 + 1; })); },
                   [](const V& in) {
                     V r;
                     for (u64 x : in) r.push_back(x * 3 + 1);
                     return r;
                   }});
  table.push_back({"filter_map",
                   [](const Vec<u64>& v) {
                     // The written return type lets both Some and None convert to one Option<u64>.
                     return drain(v.iter().filter_map([](const u64& x) -> Option<u64> {
                       if (x % 3 == 0) return Some(x / 3);
                       return None;
                     }));
                   },
                   [](const V& in) {
                     V r;
                     for (u64 x : in)
                       if (x % 3 == 0) r.push_back(x / 3);
                     return r;
                   }});
  run(table);
}

TEST(Adapters, CountingAdaptersAgreeWithLoops) {
  std::vector<Case> table;
  // 50 exceeds the longest input, so the case of a count beyond the length is always covered; 0
  // covers the other extreme.
  for (usize n : {0, 1, 3, 7, 50}) {
    // The model clamps with min because moving a vector iterator past end() is undefined, while
    // take must simply stop early.
    table.push_back({"take", [n](const Vec<u64>& v) { return drain(v.iter().copied().take(n)); },
                     [n](const V& in) { return V(in.begin(), in.begin() + std::min(n, in.size())); }});
    table.push_back({"skip", [n](const Vec<u64>& v) { return drain(v.iter().copied().skip(n)); },
                     [n](const V& in) { return V(in.begin() + std::min(n, in.size()), in.end()); }});
    // From the back, take(n) must first pass over what lies beyond the first n. With items a b c d
    // e and n = 3 the model range is the last three of the reversed order: c, b, a.
    table.push_back({"take back", [n](const Vec<u64>& v) { return drain_back(v.iter().copied().take(n)); },
                     [n](const V& in) { return V(in.rend() - std::min(n, in.size()), in.rend()); }});
    // The back walk must stop before it reaches the skipped prefix: a b c d e with n = 3 gives e,
    // d and then nothing.
    table.push_back({"skip back", [n](const Vec<u64>& v) { return drain_back(v.iter().copied().skip(n)); },
                     [n](const V& in) { return V(in.rbegin(), in.rend() - std::min(n, in.size())); }});
  }
  // Step 1 must change nothing. Zero is left out because it panics, which StepByZeroPanics checks.
  for (usize step : {1, 2, 3, 10}) {
    table.push_back({"step_by", [step](const Vec<u64>& v) { return drain(v.iter().copied().step_by(step)); },
                     [step](const V& in) {
                       V r;
                       for (usize i = 0; i < in.size(); i += step) r.push_back(in[i]);
                       return r;
                     }});
    // The length is the item count divided by the step, rounded up: 7 items by 3 visit indices 0,
    // 3 and 6, and (7 + 2) / 3 is 3. An empty input gives 0. The braces make a one-element vector
    // holding the length, not a vector of that length.
    table.push_back({"step_by len", [step](const Vec<u64>& v) { return V{v.iter().step_by(step).len()}; },
                     [step](const V& in) { return V{(in.size() + step - 1) / step}; }});
  }
  table.push_back({"enumerate",
                   [](const Vec<u64>& v) {
                     V r;
                     // Values are below 100, so multiplying the index by 1000 keeps index and
                     // value apart in one number, and a wrong pairing cannot cancel out.
                     for (auto [i, x] : v.iter().enumerate()) r.push_back(i * 1000 + x);
                     return r;
                   },
                   [](const V& in) {
                     V r;
                     for (usize i = 0; i < in.size(); ++i) r.push_back(i * 1000 + in[i]);
                     return r;
                   }});
  table.push_back({"enumerate back",
                   [](const Vec<u64>& v) {
                     V r;
                     // Reversing after enumerate keeps the forward indices, so the first item seen
                     // carries size - 1 rather than 0. The adapter needs the remaining length to
                     // work that out.
                     for (auto [i, x] : v.iter().enumerate().rev()) r.push_back(i * 1000 + x);
                     return r;
                   },
                   [](const V& in) {
                     V r;
                     // Testing before decrementing lets an unsigned index reach 0 and stop, and
                     // skips the loop for an empty input.
                     for (usize i = in.size(); i-- > 0;) r.push_back(i * 1000 + in[i]);
                     return r;
                   }});
  run(table);
}

TEST(Adapters, WhileAdaptersAgreeWithLoops) {
  std::vector<Case> table;
  // Limit 0 rejects every value and 100 accepts every value, so both adapters are also checked
  // where the condition never changes.
  for (u64 limit : {0, 30, 60, 100}) {
    auto below = [limit](const u64& x) { return x < limit; };
    table.push_back({"take_while", [below](const Vec<u64>& v) { return drain(v.iter().copied().take_while(below)); },
                     [below](const V& in) {
                       V r;
                       for (u64 x : in) {
                         // The first failing item ends the walk for good; later items below the
                         // limit must not reappear, which is what separates take_while from
                         // filter.
                         if (!below(x)) break;
                         r.push_back(x);
                       }
                       return r;
                     }});
    table.push_back({"skip_while", [below](const Vec<u64>& v) { return drain(v.iter().copied().skip_while(below)); },
                     [below](const V& in) {
                       // Only the leading run is dropped. Later items below the limit stay, and if
                       // none fails the search returns end() and the result is empty.
                       auto it = std::find_if_not(in.begin(), in.end(), below);
                       return V(it, in.end());
                     }});
  }
  run(table);
}

TEST(Adapters, CombiningAdaptersAgreeWithLoops) {
  std::vector<Case> table;
  // Zipping the items with themselves shifted by one pairs neighbours. The shifted side is one
  // shorter and decides the end, so n items give n - 1 pairs and an empty input gives none.
  table.push_back({"zip",
                   [](const Vec<u64>& v) {
                     V r;
                     for (auto [a, b] : v.iter().zip(v.iter().skip(1))) r.push_back(a * 100 + b);
                     return r;
                   },
                   [](const V& in) {
                     V r;
                     // Writing i + 1 < size avoids size - 1, which would wrap around for an empty
                     // input.
                     for (usize i = 0; i + 1 < in.size(); ++i) r.push_back(in[i] * 100 + in[i + 1]);
                     return r;
                   }});
  table.push_back({"chain", [](const Vec<u64>& v) { return drain(v.iter().copied().chain(v.iter().copied().rev())); },
                   [](const V& in) {
                     V r = in;
                     r.insert(r.end(), in.rbegin(), in.rend());
                     return r;
                   }});
  // Going backwards, the second part must be used up before the first is touched: 1 2 3 4 chained
  // with its first three gives 3 2 1 4 3 2 1.
  table.push_back(
      {"chain back", [](const Vec<u64>& v) { return drain_back(v.iter().copied().chain(v.iter().copied().take(3))); },
       [](const V& in) {
         V r = in;
         r.insert(r.end(), in.begin(), in.begin() + std::min<usize>(3, in.size()));
         std::reverse(r.begin(), r.end());
         return r;
       }});
  table.push_back({"flat_map",
                   [](const Vec<u64>& v) {
                     // Multiples of 4 produce an empty inner range. Flattening must step over it
                     // to the next item instead of taking it for the end.
                     return drain(v.iter().flat_map([](const u64& x) { return iter::range<u64>(0, x % 4); }));
                   },
                   [](const V& in) {
                     V r;
                     for (u64 x : in)
                       for (u64 i = 0; i < x % 4; ++i) r.push_back(i);
                     return r;
                   }});
  table.push_back({"chunks flatten",
                   [](const Vec<u64>& v) {
                     // The parts are collected into a named Vec because the flattening walk below
                     // borrows from it and must finish before it is destroyed. The last part may
                     // hold fewer than 3 items.
                     Vec<Vec<u64>> parts = v.as_slice().chunks(3).map([](Slice<const u64> c) { return
                       c.iter().copied().collect<Vec<u64>>(); }).collect<Vec<Vec<u64>>>();
                     return drain(parts.iter().flatten().copied());
                   },
                   [](const V& in) { return in; }});
  table.push_back({"windows",
                   [](const Vec<u64>& v) {
                     // The mixed sum and product depends on the positions inside the window, so a
                     // window with its items out of place shows up. Inputs shorter than 3 yield no
                     // window.
                     V r;
                     for (Slice<const u64> w : v.as_slice().windows(3)) r.push_back(w[0] + w[1] * w[2]);
                     return r;
                   },
                   [](const V& in) {
                     V r;
                     for (usize i = 0; i + 3 <= in.size(); ++i) r.push_back(in[i] + in[i + 1] * in[i + 2]);
                     return r;
                   }});
  table.push_back({"windows back",
                   [](const Vec<u64>& v) {
                     V r;
                     for (Slice<const u64> w : v.as_slice().windows(2).rev()) r.push_back(w[0] * 100 + w[1]);
                     return r;
                   },
                   [](const V& in) {
                     V r;
                     for (usize i = in.size(); i >= 2; --i) r.push_back(in[i - 2] * 100 + in[i - 1]);
                     return r;
                   }});
  table.push_back({"chunks back",
                   [](const Vec<u64>& v) {
                     V r;
                     // Chunks are cut from the front even when walked from the back, so the short
                     // one comes first. Ten items split as 4, 4, 2, and the back walk starts with
                     // 2000 plus item 8.
                     for (Slice<const u64> c : v.as_slice().chunks(4).rev()) r.push_back(c.len() * 1000 + c[0]);
                     return r;
                   },
                   [](const V& in) {
                     V r;
                     for (usize start = 0; start < in.size(); start += 4)
                       r.push_back(std::min<usize>(4, in.size() - start) * 1000 + in[start]);
                     std::reverse(r.begin(), r.end());
                     return r;
                   }});
  table.push_back({"peekable",
                   [](const Vec<u64>& v) {
                     // Runs of equal neighbours collapsed, by looking one ahead.
                     V r;
                     auto it = v.iter().copied().peekable();
                     for (auto x = it.next(); x.is_some(); x = it.next()) {
                       // next_if consumes the upcoming item only when it equals *x. The first
                       // different one stays put for the outer next(), so no run loses its first
                       // element.
                       while (it.next_if([&](const u64& y) { return y == *x; }).is_some()) {
                       }
                       r.push_back(*x);
                     }
                     return r;
                   },
                   [](const V& in) {
                     V r = in;
                     r.erase(std::unique(r.begin(), r.end()), r.end());
                     return r;
                   }});
  run(table);
}

TEST(Consumers, AgreeWithLoops) {
  for (const V& in : inputs()) {
    Vec<u64> v = to_vec(in);
    EXPECT_EQ(v.iter().count(), in.size());
    EXPECT_EQ(v.iter().copied().sum(), std::accumulate(in.begin(), in.end(), u64{0}));
    // Factors are 1, 2 or 3, so the product never becomes zero, and even 40 factors of 3 (about
    // 1.2e19) still fit in 64 unsigned bits.
    EXPECT_EQ(v.iter().map([](const u64& x) { return x % 3 + 1; }).product(),
              std::accumulate(in.begin(), in.end(), u64{1}, [](u64 a, u64 x) { return a * (x % 3 + 1); }));
    // Multiplying by 31 before adding makes the result depend on the order of the items. Large
    // values wrap the same way on both sides.
    EXPECT_EQ(v.iter().fold(u64{7}, [](u64 a, const u64& x) { return a * 31 + x; }),
              std::accumulate(in.begin(), in.end(), u64{7}, [](u64 a, u64 x) { return a * 31 + x; }));
    EXPECT_EQ(v.iter().all([](const u64& x) { return x < 90; }),
              std::all_of(in.begin(), in.end(), [](u64 x) { return x < 90; }));
    EXPECT_EQ(v.iter().any([](const u64& x) { return x > 95; }),
              std::any_of(in.begin(), in.end(), [](u64 x) { return x > 95; }));
    // One model position serves both the position and the find checks below; end() stands for
    // None.
    auto pos = std::find_if(in.begin(), in.end(), [](u64 x) { return x > 80; });
    Option<usize> p = v.iter().position([](const u64& x) { return x > 80; });
    EXPECT_EQ(p.is_some(), pos != in.end());
    if (p.is_some()) {
      EXPECT_EQ(*p, static_cast<usize>(pos - in.begin()));
    }
    Option<const u64&> f = v.iter().find([](const u64& x) { return x > 80; });
    EXPECT_EQ(f.is_some(), pos != in.end());
    if (f.is_some()) {
      // Comparing addresses shows that find returns a reference into the Vec and not to a copy;
      // equal values elsewhere would pass a plain value comparison.
      EXPECT_EQ(&*f, &v[static_cast<usize>(pos - in.begin())]);
    }
    Option<u64> last = v.iter().copied().last();
    EXPECT_EQ(last.is_some(), !in.empty());
    if (!in.empty()) {
      EXPECT_EQ(*last, in.back());
    }
    // 39 is the last index of the longest input, so nth is tried right at the end as well as
    // beyond it on shorter inputs.
    for (usize n : {0, 1, 5, 39}) {
      Option<u64> nth = v.iter().copied().nth(n);
      EXPECT_EQ(nth.is_some(), n < in.size());
      if (n < in.size()) {
        EXPECT_EQ(*nth, in[n]);
      }
    }
    usize seen = 0;
    v.iter().for_each([&](const u64&) { ++seen; });
    EXPECT_EQ(seen, in.size());
  }
}

TEST(Consumers, MinAndMaxPickTheModelsElement) {
  // Keys collide often (x % 7), so ties show which element is kept.
  for (const V& in : inputs()) {
    Vec<u64> v = to_vec(in);
    auto key = [](const u64& x) { return x % 7; };
    Option<const u64&> mx = v.iter().max_by_key(key), mn = v.iter().min_by_key(key);
    // The comparison form must settle ties just as the key form does, so both are checked against
    // the same address.
    Option<const u64&> mxc = v.iter().max_by([&](const u64& a, const u64& b) { return key(a) <=> key(b); });
    Option<u64> plain_max = v.iter().copied().max(), plain_min = v.iter().copied().min();
    ASSERT_EQ(mx.is_some(), !in.empty());
    // The dereferences below need a value, and an empty input has none.
    if (in.empty()) continue;
    usize first_min = 0, last_max = 0;
    for (usize i = 0; i < in.size(); ++i) {
      // Strict less keeps the earliest minimum, while the >= below moves on to the latest maximum.
      // For 3, 10, 17 the keys are all 3, so the minimum is index 0 and the maximum index 2.
      if (key(in[i]) < key(in[first_min])) first_min = i;
      if (key(in[i]) >= key(in[last_max])) last_max = i;
    }
    EXPECT_EQ(&*mx, &v[last_max]);
    EXPECT_EQ(&*mxc, &v[last_max]);
    EXPECT_EQ(&*mn, &v[first_min]);
    EXPECT_EQ(*plain_max, *std::max_element(in.begin(), in.end()));
    EXPECT_EQ(*plain_min, *std::min_element(in.begin(), in.end()));
  }
}

// A source that counts how often it was pulled.
class Counting : public iter::Iterator<Counting> {
 public:
  // The count lives outside the iterator, so it survives moves and copies into adapters. The
  // pointer is not owned and its target must outlive the iterator and its copies.
  explicit Counting(usize* pulls) : pulls_(pulls) {}
  // Yields 0, 1, 2 and so on without returning None, so a consumer must stop by itself. For one
  // instance the number of pulls is the last value plus one.
  Option<u64> next() {
    ++*pulls_;
    return Some(n_++);
  }

 private:
  usize* pulls_;
  u64 n_ = 0;
};

TEST(Laziness, SourcesArePulledOnlyAsFarAsNeeded) {
  struct Row {
    const char* name;
    std::function<void(Counting)> use;
    usize pulls;
  };
  // The counts are exact. The third even number is 4, reached on pull 5. take_while must pull the
  // failing 5 to see it, hence 6. step_by(3) yields 0, 3, 6 and must not run on towards 9, hence
  // 7. zip asks the shorter range first, so its end costs no fourth pull.
  std::vector<Row> table = {
      {"adapters alone", [](Counting c) { (void)c.map([](u64 x) { return x; }).filter(even).skip(3); }, 0},
      {"take", [](Counting c) { EXPECT_EQ(c.take(4).count(), 4u); }, 4},
      {"filter take", [](Counting c) { EXPECT_EQ(c.filter(even).take(3).last().unwrap(), 4u); }, 5},
      {"skip nth", [](Counting c) { EXPECT_EQ(c.skip(2).nth(1).unwrap(), 3u); }, 4},
      {"take_while", [](Counting c) { EXPECT_EQ(c.take_while([](const u64& x) { return x < 5; }).count(), 5u); }, 6},
      {"find", [](Counting c) { EXPECT_EQ(c.find([](const u64& x) { return x == 9; }).unwrap(), 9u); }, 10},
      {"any", [](Counting c) { EXPECT_TRUE(c.any([](u64 x) { return x == 2; })); }, 3},
      {"position", [](Counting c) { EXPECT_EQ(c.position([](u64 x) { return x == 6; }).unwrap(), 6u); }, 7},
      {"zip stops at the shorter",
       [](Counting c) { EXPECT_EQ(iter::range<u64>(0, 3).zip(static_cast<Counting&&>(c)).count(), 3u); }, 3},
      {"peek", [](Counting c) {
         // The first peek pulls and stores an item; the second peek and next() use the stored one,
         // so a single pull covers all three.
         auto p = c.peekable();
         EXPECT_EQ(*p.peek(), 0u);
         EXPECT_EQ(*p.peek(), 0u);
         EXPECT_EQ(p.next().unwrap(), 0u);
       }, 1},
      {"range-for with break",
       [](Counting c) {
         // The loop fetches an item at the start and on each increment. The break at 4 skips the
         // next increment, leaving five pulls for 0 to 4.
         for (u64 x : c)
           if (x == 4) break;
       },
       5},
      {"step_by", [](Counting c) { EXPECT_EQ(c.step_by(3).take(3).last().unwrap(), 6u); }, 7},
      {"inspect sees what passes",
       [](Counting c) {
         // inspect sits before take, so a take that pulled one item too many would show here as 3.
         usize seen = 0;
         EXPECT_EQ(c.inspect([&](const u64&) { ++seen; }).take(2).count(), 2u);
         EXPECT_EQ(seen, 2u);
       },
       2},
  };
  for (const Row& r : table) {
    // A fresh counter for each row, declared before the iterator that points to it.
    usize pulls = 0;
    r.use(Counting(&pulls));
    EXPECT_EQ(pulls, r.pulls) << r.name;
  }
}

// Ends once, then yields again: only `fuse` hides the second life.
class Flaky : public iter::Iterator<Flaky> {
 public:
  Option<int> next() {
    ++n_;
    // Call 1 gives 1, call 2 gives None, and call 3 gives 3 and goes on from there.
    if (n_ == 2) return None;
    return Some(n_);
  }

 private:
  int n_ = 0;
};

TEST(Adapters, FuseStaysDone) {
  // The unfused run comes first to show that the source does come back to life; otherwise the
  // fused half would prove nothing.
  Flaky raw;
  EXPECT_EQ(raw.next().unwrap(), 1);
  EXPECT_TRUE(raw.next().is_none());
  EXPECT_EQ(raw.next().unwrap(), 3);
  auto fused = Flaky().fuse();
  EXPECT_EQ(fused.next().unwrap(), 1);
  EXPECT_TRUE(fused.next().is_none());
  // Without fuse this third call would return 3.
  EXPECT_TRUE(fused.next().is_none());
}

TEST(Adapters, SizeHintsMatchWhatIsYielded) {
  for (const V& in : inputs()) {
    Vec<u64> v = to_vec(in);
    auto check = [](auto it) {
      // The hint is read first because count() uses the iterator up.
      iter::SizeHint h = it.size_hint();
      usize n = it.count();
      EXPECT_LE(h.lower, n);
      // A missing upper bound makes no promise, so only the lower one can be checked then.
      if (h.upper.is_some()) {
        EXPECT_GE(*h.upper, n);
      }
    };
    check(v.iter());
    check(v.iter().filter([](const u64& x) { return x > 20; }));
    check(v.iter().skip(5).take(9));
    check(v.iter().zip(v.iter().skip(3)));
    check(v.iter().chain(v.iter()).step_by(2));
    check(v.iter().enumerate().peekable());
    check(v.iter().take_while([](const u64& x) { return x > 10; }));
    // The size test guards the unsigned subtraction. 3 items leave 0, 12 leave 7, and 20 leave 15,
    // which take cuts to 9.
    EXPECT_EQ(v.iter().skip(5).take(9).len(), std::min<usize>(9, in.size() > 5 ? in.size() - 5 : 0));
    EXPECT_EQ(v.iter().chain(v.iter()).len(), 2 * in.size());
  }
}

TEST(Adapters, StepByZeroPanics) {
  // The zero is rejected while the adapter is being built: none of these expressions pulls an
  // item.
  EXPECT_PANIC_DEATH((void)iter::range(0, 9).step_by(0), "assertion failed: step != 0");
  Vec<int> v = {1, 2};
  EXPECT_PANIC_DEATH((void)v.as_slice().windows(0), "window size must be non-zero");
  EXPECT_PANIC_DEATH((void)v.as_slice().chunks(0), "chunk size must be non-zero");
  EXPECT_PANIC_DEATH((void)v.as_slice().chunks_exact(0), "chunk size must be non-zero");
  EXPECT_PANIC_DEATH((void)v.as_slice().rchunks(0), "chunk size must be non-zero");
}

TEST(Adapters, OwnedItemsMoveThroughWithoutCopies) {
  // Strings cannot be copied implicitly: every adapter must move them on.
  Vec<String> words;
  for (Str w : {Str("a"), Str("bb"), Str("ccc"), Str("dd")}) words.push(String::from(w));
  // The filter drops "a" and skip drops "bb", so "ccc" and "dd" remain, followed by the generated
  // "x" and "y". The clones are what travels down the chain; the strings in words stay as they
  // are.
  Vec<String> kept = words.iter()
                         .map([](const String& s) { return s.clone(); })
                         .filter([](const String& s) { return s.len() >= 2; })
                         .skip(1)
                         .chain(iter::range(0, 2).map([](int i) { return String::from(i == 0 ? Str("x") : Str("y")); }))
                         .collect<Vec<String>>();
  ASSERT_EQ(kept.len(), 4u);
  EXPECT_EQ(kept[0], Str("ccc"));
  EXPECT_EQ(kept[3], Str("y"));
}

TEST(Collect, IntoEveryCollection) {
  // The key a appears twice, so four pairs collapse to three keys, and which value survives can be
  // seen.
  Str text = "b=2,a=1,c=3,a=4";
  // Collecting uses the chain up, so this builds a new one for each target.
  auto pairs = [&] {
    return tarn::str::split(text, ",").map([](Str kv) {
      auto it = tarn::str::split(kv, "=");
      Str k = it.next().unwrap();
      // The key is copied into an owned String, which the collections can keep. Both unwraps rely
      // on each piece having the form key=number.
      return std::pair<String, int>(String::from(k), tarn::str::parse<int>(it.next().unwrap()).unwrap());
    });
  };
  BTreeMap<String, int> ordered = pairs().collect<BTreeMap<String, int>>();
  EXPECT_EQ(ordered.len(), 3u);
  EXPECT_EQ(*ordered.get(Str("a")), 4);  // the later value wins
  HashMap<String, int> hashed = pairs().collect<HashMap<String, int>>();
  EXPECT_EQ(hashed.len(), 3u);
  EXPECT_EQ(*hashed.get(Str("b")), 2);

  // The pair arrives by value and the cast moves its key out, since a String cannot be copied
  // implicitly.
  auto keys = [&] { return pairs().map([](std::pair<String, int> kv) { return static_cast<String&&>(kv.first); }); };
  EXPECT_EQ(keys().collect<BTreeSet<String>>().len(), 3u);
  EXPECT_EQ(keys().collect<HashSet<String>>().len(), 3u);
  // Collecting into a String appends in source order and keeps repeats, unlike the two sets above.
  EXPECT_EQ(keys().collect<String>(), Str("baca"));

  // Reversal works on whole characters; reversing bytes would break the two-byte é.
  EXPECT_EQ(tarn::str::chars("héllo").rev().collect<String>(), Str("olléh"));
  EXPECT_EQ(tarn::str::split("a-b-c", "-").collect<String>(), Str("abc"));
  // The empty piece between the two commas counts as an item. The pieces are views into the
  // literal, which lives for the whole program.
  Vec<Str> pieces = tarn::str::split("x,,y", ",").collect<Vec<Str>>();
  ASSERT_EQ(pieces.len(), 3u);
  EXPECT_EQ(pieces[1], Str(""));
}

TEST(Collect, ResultsStopAtTheFirstError) {
  struct Row {
    Str text;
    bool ok;
    usize len;
    // Counts the pieces taken from the split, including the one that fails: "1,x,3" stops at 2 and
    // never reaches the 3.
    usize pulled;
  };
  // Splitting the empty text still gives one empty piece, and that piece fails to parse, so this
  // row is an error with one pull and not an empty success.
  for (const Row& r : {Row{"1,2,3", true, 3, 3}, Row{"1,x,3", false, 0, 2}, Row{"", false, 0, 1},
                       Row{"7", true, 1, 1}, Row{"4,5,y", false, 0, 3}}) {
    usize pulled = 0;
    // inspect stands before the parse, so it counts pieces whether or not they turn out to be
    // numbers.
    auto res = tarn::str::split(r.text, ",")
                   .inspect([&](const Str&) { ++pulled; })
                   .map([](Str s) { return tarn::str::parse<u32>(s); })
                   .collect<Result<Vec<u32>, tarn::core::num::ParseIntError>>();
    EXPECT_EQ(res.is_ok(), r.ok) << std::string(r.text.data(), r.text.len());
    if (r.ok) {
      EXPECT_EQ(res.value().len(), r.len);
    }
    EXPECT_EQ(pulled, r.pulled) << std::string(r.text.data(), r.text.len());
  }
}

TEST(RangeFor, MapsChangeValuesInPlace) {
  BTreeMap<int, int> b;
  HashMap<int, int> h;
  for (int i = 0; i < 50; ++i) {
    b.insert(i, i);
    h.insert(i, i);
  }
  // Each value starts equal to its key, so this leaves k + 10k = 11k here and 2k + k = 3k in the
  // hash map.
  for (auto& [k, v] : b) v += k * 10;
  for (auto& [k, v] : h) v = v * 2 + k;
  long bs = 0, hs = 0;
  // The cast picks the read-only walk, so the const and the mutable forms are both used.
  for (const auto& [k, v] : static_cast<const BTreeMap<int, int>&>(b)) {
    EXPECT_EQ(v, k * 11);
    bs += v;
  }
  for (auto [k, v] : h.iter()) {
    EXPECT_EQ(v, k * 3);
    hs += v;
  }
  // The keys 0 to 49 add up to 1225. The value checks inside the loops would not notice a skipped
  // or repeated entry; the totals do.
  EXPECT_EQ(bs, 11 * 49 * 50 / 2);
  EXPECT_EQ(hs, 3 * 49 * 50 / 2);
  for (auto& v : b.values_mut()) v = -v;
  EXPECT_EQ(*b.get(3), -33);
  Vec<int> xs = {1, 2, 3};
  for (int& x : xs.iter_mut()) x *= 5;
  for (const auto& x : xs) EXPECT_EQ(x % 5, 0);
}

TEST(RangeFor, WalksACopyOfACopyableIterator) {
  auto words = tarn::str::split("a b c", " ");
  usize n = 0;
  for (Str w : words) n += w.len();
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(words.next().unwrap(), Str("a"));  // not consumed by the loop
  usize pulled = 0;
  Counting c(&pulled);
  // by_ref makes the loop pull from c itself and not from a copy. It stops after taking 2, so 3 is
  // next.
  for (u64 x : c.by_ref())
    if (x == 2) break;
  EXPECT_EQ(c.next().unwrap(), 3u);  // by_ref advanced it in place
}

TEST(DoubleEnded, RevAgreesWithReversedForward) {
  for (const V& in : inputs()) {
    Vec<u64> v = to_vec(in);
    auto agree = [](auto it) {
      // Both walks start from the same state, since drain gets a copy first and rev() is applied
      // to the untouched iterator. Any iterator passed to agree must therefore be copyable.
      V f = drain(it), b = drain(it.rev());
      std::reverse(b.begin(), b.end());
      EXPECT_EQ(f, b);
    };
    agree(v.iter().copied());
    agree(v.iter().map([](const u64& x) { return x + 1; }));
    agree(v.iter().copied().filter(even));
    agree(v.iter().copied().skip(4));
    agree(v.iter().copied().take(6));
    agree(v.iter().copied().chain(v.iter().copied().take(2)));
    agree(v.iter().copied().inspect([](const u64&) {}).fuse());
    agree(v.as_slice().windows(2).map([](Slice<const u64> w) { return w[0] + w[1]; }));
    agree(v.as_slice().chunks(3).map([](Slice<const u64> w) { return w[0] * 10 + w.len(); }));
    // Unequal lengths: the longer side's extra back items are not paired.
    agree(v.iter().copied().zip(v.iter().copied().skip(3)).map([](auto p) { return p.first * 100 + p.second; }));
    // Here either side can be the longer one, depending on the input, so trimming the extra back
    // items is checked in both directions.
    agree(iter::range<u64>(0, 5).zip(v.iter().copied()).map([](auto p) { return p.first * 100 + p.second; }));
    agree(v.iter().flat_map([](const u64& x) { return iter::range<u64>(0, x % 4); }));
    agree(v.as_slice().chunks(3).flatten().copied());
    // Both ends at once meet in the middle without losing or repeating.
    auto it = v.iter().copied().filter(big);
    V front, back;
    // Takes turns between the ends, front first, and stops at the first None from either. For 1 to
    // 5 the front collects 1, 2, 3 and the back 5, 4.
    for (bool f = true;; f = !f) {
      Option<u64> x = f ? it.next() : it.next_back();
      if (x.is_none()) break;
      (f ? front : back).push_back(*x);
    }
    // The back items were gathered from the end inwards, so appending them reversed restores the
    // original order. A lost or doubled item would break the comparison.
    front.insert(front.end(), back.rbegin(), back.rend());
    EXPECT_EQ(front, model_filter(in, big));
    // The same for flattening, where both ends can meet inside one part.
    auto flat = v.as_slice().chunks(4).flatten().copied();
    front.clear(), back.clear();
    for (bool f = true;; f = !f) {
      Option<u64> x = f ? flat.next() : flat.next_back();
      if (x.is_none()) break;
      (f ? front : back).push_back(*x);
    }
    front.insert(front.end(), back.rbegin(), back.rend());
    EXPECT_EQ(front, in);
  }
  // The characters take one, two and three bytes, so stepping back must find the true start of
  // each one.
  Str s = "añb€c";
  EXPECT_EQ(tarn::str::chars(s).rev().rev().collect<String>(), s);
  EXPECT_EQ(tarn::str::split("1/2/3", "/").rev().collect<String>(), Str("321"));
}

}  // namespace
