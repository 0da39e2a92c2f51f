// The examples of the maps, sets and hashing in the reference. A wrong result
// exits non-zero.
#include <tarn/collections.hpp>
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [hash]
// Hashes what its == compares, so equal values hash alike.
struct Version {
  int major, minor;
  tarn::String tag;  // not part of the identity
  bool operator==(const Version& o) const { return major == o.major && minor == o.minor; }
  template <class H>
  void hash(H& state) const {
    tarn::core::hash::hash(major, state);
    tarn::core::hash::hash(minor, state);
  }
};
//! [hash]

static int run() {
  //! [hashmap]
  tarn::HashMap<tarn::String, int> stock;
  stock.insert(tarn::String::from("apples"), 3);
  auto old = stock.insert(tarn::String::from("apples"), 5);  // Some(3)
  int n = stock.get("apples").unwrap_or(0);                    // 5: a literal finds a String key
  bool pears = stock.contains_key(tarn::Str("pears"));         // false
  for (auto& [name, count] : stock) count += 1;                // values change in place
  //! [hashmap]
  if (old.unwrap() != 3 || n != 5 || pears || *stock.get("apples") != 6) return 1;

  //! [entry]
  tarn::HashMap<tarn::Str, int> words;
  for (tarn::Str w : {tarn::Str("a"), tarn::Str("b"), tarn::Str("a")}) words.entry(w).or_insert(0) += 1;
  // words: {"a": 2, "b": 1}
  //! [entry]
  if (*words.get(tarn::Str("a")) != 2 || *words.get(tarn::Str("b")) != 1 || words.len() != 2) return 2;

  //! [btreemap]
  tarn::BTreeMap<int, char> m = {{3, 'c'}, {1, 'a'}, {2, 'b'}, {5, 'e'}};
  tarn::String all = tarn::format("{:?}", m);  // {1: 'a', 2: 'b', 3: 'c', 5: 'e'}: in key order
  tarn::Vec<int> mid;
  for (auto [k, v] : m.range(tarn::Included(2), tarn::Excluded(5))) mid.push(k);  // [2, 3]
  auto first = m.pop_first();                   // Some((1, 'a'))
  //! [btreemap]
  if (all != "{1: 'a', 2: 'b', 3: 'c', 5: 'e'}" || mid.len() != 2 || mid[0] != 2 || mid[1] != 3 ||
      first->first != 1 || m.len() != 3)
    return 3;
  auto backwards = tarn::catch_unwind([&] { (void)m.range(tarn::Included(4), tarn::Included(2)); });
  if (!backwards.is_err()) return 4;

  //! [btreeset]
  tarn::BTreeSet<int> s = {5, 1, 3, 1};
  bool added = s.insert(4);        // true
  bool again = s.insert(4);        // false: already there
  int least = *s.first();          // 1
  tarn::String shown = tarn::format("{:?}", s);  // "{1, 3, 4, 5}"
  //! [btreeset]
  if (!added || again || least != 1 || shown != "{1, 3, 4, 5}") return 5;

  //! [hashset]
  tarn::HashSet<Version> seen;
  seen.insert(Version{1, 2, tarn::String::from("rc1")});
  bool dup = !seen.insert(Version{1, 2, tarn::String::from("final")});  // true: equal, kept once
  tarn::HashSet<int, tarn::FastState> ids = {7, 8, 9};  // unkeyed and faster, for the program's own keys
  //! [hashset]
  if (!dup || seen.len() != 1 || !ids.contains(8) || ids.contains(1)) return 6;
  return 0;
}

TARN_MAIN(run)
