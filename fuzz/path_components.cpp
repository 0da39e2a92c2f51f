// The component iterator: forward, backward and any interleaving of the two
// yield the same sequence, which matches a plain split of the bytes, and at
// every step the components of `as_path()` are exactly the ones still to
// come. The first input byte chooses the interleaving.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/std.hpp"

namespace {

using tarn::std::path::Component;
using tarn::std::path::Components;
using tarn::std::path::Path;

void check(bool ok) {
  if (!ok) abort();
}

std::string word(const Component& c) {
  switch (c.tag) {
    case Component::RootDir: return "/";
    case Component::CurDir: return ".";
    case Component::ParentDir: return "..";
    case Component::Normal: {
      tarn::Bytes b = c.normal.as_bytes();
      check(b.len() != 0);
      return std::string(reinterpret_cast<const char*>(b.ptr), b.len());
    }
    default: abort();
  }
}

std::vector<std::string> rest(Components c) {
  std::vector<std::string> out;
  for (auto n = c.next(); n.is_some(); n = c.next()) out.push_back(word(*n));
  return out;
}

// The sequence by the rules themselves: a root, a leading "." kept only
// when not rooted, then the pieces between separators without "" and ".".
std::vector<std::string> model(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  if (!s.empty() && s[0] == '/') out.push_back("/");
  else if (s == "." || s.rfind("./", 0) == 0) out.push_back(".");
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string piece = s.substr(i, j - i);
    if (!piece.empty() && piece != ".") out.push_back(piece);
    i = j + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t schedule = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Path path = Path::from_bytes(tarn::Bytes(data + 1, size - 1));
  std::vector<std::string> fwd = rest(path.components());
  check(fwd == model(text));

  std::vector<std::string> back;
  Components b = path.components();
  for (auto n = b.next_back(); n.is_some(); n = b.next_back()) back.insert(back.begin(), word(*n));
  check(back == fwd);

  std::vector<std::string> front, tail;
  Components c = path.components();
  for (unsigned step = 0;; ++step) {
    check(rest(c.as_path().components()) == rest(c));
    bool forward = (schedule >> (step % 8)) & 1;
    auto n = forward ? c.next() : c.next_back();
    if (n.is_none()) break;
    if (forward)
      front.push_back(word(*n));
    else
      tail.insert(tail.begin(), word(*n));
  }
  check(c.next().is_none() && c.next_back().is_none());
  front.insert(front.end(), tail.begin(), tail.end());
  check(front == fwd);

  // The operations built on the iterator agree with it.
  auto parent = path.parent();
  auto name = path.file_name();
  if (name.is_some()) {
    check(parent.is_some());
    check(parent->join(Path(*name)) == path);
  }
  check(path.starts_with(path) && path.ends_with(path));
  if (parent.is_some()) check(path.starts_with(*parent));
  return 0;
}
