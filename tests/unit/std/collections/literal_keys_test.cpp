// Literals where a text is expected: lookups of text-keyed maps and sets, and
// defaults of optional texts, written as C++ code writes them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

using tarn::BTreeMap;
using tarn::BTreeSet;
using tarn::HashMap;
using tarn::HashSet;
using tarn::Option;
using tarn::Str;
using tarn::String;

namespace {

template <class Map>
void check_map() {
  Map m;
  m.insert(String::from("port"), 80);
  m.insert(String::from("host"), 1);
  m.insert(String::from(""), 7);
  EXPECT_EQ(m.get("port").unwrap(), 80);
  EXPECT_TRUE(m.contains_key("host"));
  EXPECT_FALSE(m.contains_key("por"));
  EXPECT_FALSE(m.contains_key("ports"));
  EXPECT_EQ(m.get("").unwrap(), 7);
  m.get_mut("port").unwrap() = 8080;
  EXPECT_EQ(m.get(Str("port")).unwrap(), 8080);
  // A buffer holding a shorter C string is the text up to its NUL.
  char buf[16] = "host";
  EXPECT_EQ(m.get(buf).unwrap(), 1);
  EXPECT_EQ(m.remove("host").unwrap(), 1);
  EXPECT_FALSE(m.contains_key("host"));
  m.entry("new").or_insert(0) += 5;
  EXPECT_EQ(m.get("new").unwrap(), 5);
}

TEST(LiteralKeys, TextKeyedMaps) {
  check_map<HashMap<String, int>>();
  check_map<BTreeMap<String, int>>();
}

TEST(LiteralKeys, TextSets) {
  HashSet<String> h;
  BTreeSet<String> b;
  h.insert(String::from("x"));
  b.insert(String::from("x"));
  EXPECT_TRUE(h.contains("x"));
  EXPECT_TRUE(b.contains("x"));
  EXPECT_FALSE(h.contains("y"));
  EXPECT_FALSE(b.contains("xx"));
}

TEST(LiteralKeys, OptionalTextDefaults) {
  Option<Str> none = tarn::None;
  Option<Str> some = Some(Str("set"));
  EXPECT_EQ(none.unwrap_or("dflt"), Str("dflt"));
  EXPECT_EQ(some.unwrap_or("dflt"), Str("set"));
  EXPECT_EQ(Option<Str>(tarn::None).unwrap_or("moved"), Str("moved"));
}

// Literals handed on through a forwarding reference before they become a
// `Str`: pairs, initializer lists of pairs, emplacing containers.
TEST(LiteralKeys, LiteralsPassedOnBecomeTexts) {
  BTreeMap<int, Str> m = {{3, "c"}, {1, "a"}};
  std::pair<Str, int> p("x", 1);
  std::vector<std::pair<int, Str>> v;
  v.emplace_back(2, "bb");
  auto q = std::make_pair(1, Str("made"));
  EXPECT_EQ(m.get(3).unwrap(), Str("c"));
  EXPECT_EQ(m.get(1).unwrap(), Str("a"));
  EXPECT_EQ(p.first, Str("x"));
  EXPECT_EQ(v[0].second, Str("bb"));
  EXPECT_EQ(v[0].second.len(), 2u);
  EXPECT_EQ(q.second, Str("made"));
  static const char table[] = "whole";
  EXPECT_EQ(Str(table).len(), 5u);
}

// A char buffer is its text up to the first NUL, checked as UTF-8.
TEST(LiteralKeys, CharBuffersAreTextUpToTheirNul) {
  char buf[16] = "host";
  Str s = buf;
  EXPECT_EQ(s, Str("host"));
  char full[3] = {'a', 'b', 'c'};
  EXPECT_EQ(Str(full), Str("abc"));
  char bad[4] = {'a', static_cast<char>(0xff), 0, 0};
  std::string msg = support::panic_message([&] { (void)Str(bad); });
  EXPECT_EQ(msg.rfind("a C++ string is not UTF-8: ", 0), 0u) << msg;
}

}  // namespace
