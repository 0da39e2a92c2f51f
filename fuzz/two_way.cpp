// Two-Way search in both directions against a naive scan: the same
// non-overlapping matches, greedy from the front and from the back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t split = data[0] % 16;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // Fold onto a small alphabet so that matches and periodic needles occur.
  for (char& c : rest) c = static_cast<char>('a' + (static_cast<unsigned char>(c) % 3));
  if (split > rest.size()) split = rest.size();
  std::string needle = rest.substr(0, split), hay = rest.substr(split);
  if (needle.empty()) return 0;

  std::vector<size_t> fw, bw, nfw, nbw;
  tarn::core::str::pattern::StrSearcher a(tarn::Str(hay.data(), hay.size()),
                                          tarn::Str(needle.data(), needle.size()));
  for (auto m = a.next_match(); m.is_some(); m = a.next_match()) fw.push_back(m->start);
  tarn::core::str::pattern::StrSearcher b(tarn::Str(hay.data(), hay.size()),
                                          tarn::Str(needle.data(), needle.size()));
  for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back()) bw.push_back(m->start);
  for (size_t i = 0; i + needle.size() <= hay.size();) {
    if (hay.compare(i, needle.size(), needle) == 0) {
      nfw.push_back(i);
      i += needle.size();
    } else {
      ++i;
    }
  }
  for (size_t end = hay.size(); end >= needle.size();) {
    if (hay.compare(end - needle.size(), needle.size(), needle) == 0) {
      nbw.push_back(end - needle.size());
      end -= needle.size();
    } else {
      --end;
    }
  }
  if (fw != nfw || bw != nbw) abort();
  return 0;
}
