// PATH-style lists: splitting and joining are each other's inverse, and a
// join fails exactly when a piece holds the separator. Pieces are the input
// cut at NUL bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tarn/std.hpp"

namespace {
void check(bool ok) {
  if (!ok) abort();
}
std::string bytes(tarn::Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace env = tarn::std::env;
  using tarn::std::path::Path;
  std::string text(reinterpret_cast<const char*>(data), size);

  // split, then join: the same bytes.
  std::vector<std::string> pieces;
  for (tarn::std::path::PathBuf p : env::split_paths(Path(tarn::Str(text.data(), text.size()))))
    pieces.push_back(bytes(p.as_bytes()));
  check(pieces.size() == static_cast<size_t>(std::count(text.begin(), text.end(), ':')) + 1);
  std::vector<Path> views;
  for (const std::string& p : pieces) views.push_back(Path::from_bytes(tarn::Bytes(reinterpret_cast<const uint8_t*>(p.data()), p.size())));
  auto joined = env::join_paths(views);
  check(joined.is_ok() && bytes(joined.value().as_bytes()) == text);

  // Arbitrary pieces: a join fails iff one holds ':', else splits back.
  std::vector<std::string> parts;
  size_t i = 0;
  for (;;) {
    size_t j = text.find('\0', i);
    parts.push_back(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  bool has_sep = false;
  std::vector<Path> pv;
  for (const std::string& p : parts) {
    has_sep |= p.find(':') != std::string::npos;
    pv.push_back(Path::from_bytes(tarn::Bytes(reinterpret_cast<const uint8_t*>(p.data()), p.size())));
  }
  auto j = env::join_paths(pv);
  check(j.is_ok() == !has_sep);
  if (j.is_ok()) {
    std::vector<std::string> back;
    for (tarn::std::path::PathBuf p : env::split_paths(j.value())) back.push_back(bytes(p.as_bytes()));
    check(back == parts);
  }
  return 0;
}
