// Property lookups and the printable test, checked exhaustively against the
// range lists generated beside the tables, plus the cases that matter most.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace {

namespace ud = tarn::core::unicode::unicode_data;
using tarn::core::unicode::printable::is_printable;

using Lookup = bool (*)(Char);

// The map is built on the first call and shared by the tests after that. Each key must equal a
// name in properties.txt and the names used in kCases. An entry added here without a line in the
// data file stops the exhaustive test at its size check.
const std::map<std::string, Lookup>& lookups() {
  static const std::map<std::string, Lookup> m = {
      {"alphabetic", ud::alphabetic::lookup},
      {"case_ignorable", ud::case_ignorable::lookup},
      {"cased", ud::cased::lookup},
      {"cc", ud::cc::lookup},
      {"grapheme_extend", ud::grapheme_extend::lookup},
      {"lowercase", ud::lowercase::lookup},
      {"n", ud::n::lookup},
      {"uppercase", ud::uppercase::lookup},
      {"white_space", ud::white_space::lookup},
      {"printable", is_printable},
  };
  return m;
}

// One past U+10FFFF, so a vector of this length has an index for every code point and loops use it
// as an exclusive end.
constexpr uint32_t kCodeSpace = 0x110000;

// properties.txt: "<name> <hex> <hex>-<hex> ..." per line, '#' comments.
std::map<std::string, std::vector<bool>> load_properties() {
  std::ifstream in(TARN_UNICODE_DATA "/properties.txt");
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. If
  // the file does not open, the loop below reads nothing and the empty map then fails the caller's
  // size assertion.
  EXPECT_TRUE(in.good()) << "cannot open " TARN_UNICODE_DATA "/properties.txt";
  std::map<std::string, std::vector<bool>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, item;
    words >> name;
    // A name with no ranges after it still gets an entry, with all flags false.
    std::vector<bool> members(kCodeSpace, false);
    while (words >> item) {
      size_t dash = item.find('-');
      // With no dash, find gives npos and substr takes the whole item, so "41" becomes a = b =
      // 0x41, while "41-5A" becomes 0x41 to 0x5A.
      uint32_t a = std::stoul(item.substr(0, dash), nullptr, 16);
      uint32_t b = dash == std::string::npos ? a : std::stoul(item.substr(dash + 1), nullptr, 16);
      // Both ends are included. Indexing is unchecked, so ranges in the data file have to stay
      // below kCodeSpace.
      for (uint32_t c = a; c <= b; ++c) members[c] = true;
    }
    // A name that occurs twice keeps only its last line; the ranges are not merged.
    out[name] = std::move(members);
  }
  return out;
}

TEST(UnicodeData, EveryLookupMatchesTheDatabaseOnEveryCodePoint) {
  auto props = load_properties();
  // Equal sizes, together with the presence check for each name below, mean that both sides hold
  // the same set of names.
  ASSERT_EQ(props.size(), lookups().size());
  for (const auto& [name, fn] : lookups()) {
    // This has to come before props[name], which would insert an empty vector for a missing name
    // and leave members[c] reading past its end.
    ASSERT_TRUE(props.count(name)) << name << " missing from the data file";
    const auto& members = props[name];
    size_t mismatches = 0;
    for (uint32_t c = 0; c < kCodeSpace; ++c) {
      if (fn(static_cast<Char>(c)) != members[c]) {
        // The first five mismatches are listed and the rest only counted, as one wrong table could
        // otherwise report over a million lines.
        if (++mismatches <= 5) ADD_FAILURE() << name << " wrong at U+" << std::hex << c;
      }
    }
    EXPECT_EQ(mismatches, 0u) << name;
  }
}

TEST(UnicodeData, CodePointsBeyondTheCodeSpaceHaveNoProperty) {
  // 0x110000 is the first value past the end. 0x200041 has 0x41, the letter A, in its low 21 bits,
  // so a lookup that dropped the higher bits would call it alphabetic.
  for (uint32_t c : {0x110000u, 0x1FFFFFu, 0x200000u, 0x200041u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    for (const auto& [name, fn] : lookups()) {
      EXPECT_FALSE(fn(static_cast<Char>(c))) << name << " at " << std::hex << c;
    }
  }
}

// One expectation for one property at one code point. Many entries come in pairs on either side of
// a range's edge, such as alphabetic at 0x3134A (true) and 0x3134B (false).
struct Case {
  const char* property;
  uint32_t c;
  bool expected;
};

// Boundaries, version-specific additions and well-known outliers.
const Case kCases[] = {
    {"white_space", 0x09, true},        {"white_space", 0x0D, true},
    {"white_space", 0x0E, false},       {"white_space", 0x85, true},
    {"white_space", 0xA0, true},        {"white_space", 0x1680, true},
    {"white_space", 0x180E, false},     {"white_space", 0x200A, true},
    {"white_space", 0x200B, false},     {"white_space", 0x2028, true},
    {"white_space", 0x2029, true},      {"white_space", 0x202F, true},
    {"white_space", 0x205F, true},      {"white_space", 0x3000, true},
    {"n", 0x1FBF0, true},               {"alphabetic", 0x08BE, true},
    {"alphabetic", 0x3134A, true},      {"alphabetic", 0x3134B, false},
    {"lowercase", 0xA7F6, true},        {"alphabetic", 0x0870, false},
    {"grapheme_extend", 0x1AC1, false}, {"grapheme_extend", 0x0301, true},
    {"grapheme_extend", 0x200C, true},  {"grapheme_extend", 0xE0020, true},
    {"lowercase", 0x1EBFF, false},      {"lowercase", 0x1E943, true},
    {"uppercase", 0x1F189, true},       {"uppercase", 0x1F18A, false},
    {"cc", 0x1F, true},                 {"cc", 0x20, false},
    {"cc", 0x7E, false},                {"cc", 0x7F, true},
    {"cc", 0x9F, true},                 {"cc", 0xA0, false},
    {"printable", 0x20, true},          {"printable", 0x7F, false},
    {"printable", 0xA0, false},         {"printable", 0xAD, false},
    {"printable", 0xE9, true},          {"printable", 0x0301, true},
    {"printable", 0x2028, false},       {"printable", 0xD800, false},
    {"printable", 0xE000, false},       {"printable", 0xFEFF, false},
    {"printable", 0xFFFD, true},        {"printable", 0xFFFF, false},
    {"printable", 0x1F600, true},       {"printable", 0x1FFFF, false},
    {"printable", 0x2A6DD, true},       {"printable", 0x2A6DE, false},
    {"printable", 0x2F800, true},       {"printable", 0x3134A, true},
    {"printable", 0xE0001, false},      {"printable", 0xE0100, true},
    {"printable", 0xE01EF, true},       {"printable", 0xE01F0, false},
    {"printable", 0x10FFFF, false},
};

TEST(UnicodeData, NamedCases) {
  for (const Case& k : kCases) {
    // at() throws for a property name that is not in lookups(), so a misspelt entry cannot pass
    // unnoticed.
    EXPECT_EQ(lookups().at(k.property)(static_cast<Char>(k.c)), k.expected)
        << k.property << " U+" << std::hex << k.c;
  }
}

TEST(UnicodeData, PrintableAsciiMembership) {
  // Runs from space to '~'. 0x7F is left out because it is a control character, for which the cc
  // and printable expectations are reversed.
  for (uint32_t c = 0x20; c < 0x7F; ++c) {
    bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    bool ignorable = c == '\'' || c == '.' || c == ':' || c == '^' || c == '`';
    Char ch = static_cast<Char>(c);
    EXPECT_EQ(ud::alphabetic::lookup(ch), upper || lower) << c;
    EXPECT_EQ(ud::cased::lookup(ch), upper || lower) << c;
    EXPECT_EQ(ud::lowercase::lookup(ch), lower) << c;
    EXPECT_EQ(ud::uppercase::lookup(ch), upper) << c;
    EXPECT_EQ(ud::n::lookup(ch), c >= '0' && c <= '9') << c;
    EXPECT_EQ(ud::white_space::lookup(ch), c == ' ') << c;
    EXPECT_EQ(ud::case_ignorable::lookup(ch), ignorable) << c;
    EXPECT_FALSE(ud::grapheme_extend::lookup(ch)) << c;
    EXPECT_FALSE(ud::cc::lookup(ch)) << c;
    EXPECT_TRUE(is_printable(ch)) << c;
  }
}

TEST(UnicodeData, LastCodePointHasNoProperty) {
  // This is the highest index in the code space, where a search that runs off the end of its last
  // range would show. is_printable is in the map too, so it must also answer false here.
  for (const auto& [name, fn] : lookups()) EXPECT_FALSE(fn(U'\U0010FFFF')) << name;
}

}  // namespace
