// The `wc` test program, written with the text helpers the obvious way,
// counts as a model over std::string does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_harness.hpp"

namespace {

// Lines end at "\n" (a "\r" before it belongs to the ending); words are runs
// without ASCII white space (the inputs hold no other kind); characters are
// the bytes that start one.
std::string model(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The loop runs only while text remains, so a final newline opens no further line: "a b c\n" is
  // one line, "\n\n\n" is three empty ones, and the empty input has none.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto words_of = [&](const std::string& l) {
    std::vector<std::string> w;
    std::string cur;
    for (char c : l) {
      if (is_space(c)) {
        if (!cur.empty()) w.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) w.push_back(cur);
    return w;
  };
  auto trim = [&](std::string l) {
    while (!l.empty() && is_space(l.front())) l.erase(0, 1);
    while (!l.empty() && is_space(l.back())) l.pop_back();
    return l;
  };
  size_t words = 0, chars = 0;
  std::string longest;
  for (auto& l : lines) {
    words += words_of(l).size();
    // The strict comparison keeps the first of equally long lines. Length is in bytes, so ö counts
    // as two.
    if (trim(l).size() > longest.size()) longest = trim(l);
  }
  // Continuation bytes have the form 10xxxxxx and are skipped, so C3 B6 adds one character.
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  std::string out = std::to_string(lines.size()) + " " + std::to_string(words) + " " + std::to_string(chars) +
                    " " + std::to_string(text.size()) + " -\nlongest: " + longest + "\n";
  // Only the first line with an equals sign is reported, split at its first one: "\tindent = x=y
  // z" gives "indent -> [x=y|z]".
  for (auto& l : lines) {
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(l.substr(0, eq));
    // Setting bit 0x20 lowers ASCII capitals; the bytes of other letters stay as they are.
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c |= 0x20;
    out += key + " -> [";
    auto w = words_of(l.substr(eq + 1));
    for (size_t i = 0; i < w.size(); ++i) out += (i ? "|" : "") + w[i];
    out += "]\n";
    break;
  }
  return out;
}

TEST(WcProgram, CountsAsTheModel) {
  const char* const inputs[] = {
      "",
      "one line",
      "a b c\n",
      "Hello  w\xC3\xB6rld\r\n  NAME =  J\xC3\xBCrgen  der Große \n\nlast",
      "\n\n\n",
      "\tindent = x=y  z\r\nkey2 = v\n",
      "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\n\xE3\x81\xAE",
  };
  for (const char* in : inputs) {
    harness::Options o;
    o.input = in;
    harness::Outcome r = harness::run("wc", o);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, model(in)) << in;
  }
}

TEST(WcProgram, ReportsAMissingFile) {
  harness::Options o;
  // The missing path must give exit code 1 and the system's text for error 2 on the error output.
  o.args = {"/nonexistent/wc-input"};
  harness::Outcome r = harness::run("wc", o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "wc: No such file or directory (os error 2)\n");
}

}  // namespace
