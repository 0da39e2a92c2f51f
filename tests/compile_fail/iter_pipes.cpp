// Pipe steps on what they cannot take: each case must be refused with a
// message that names the remedy.
#include <vector>

#include "tarn/core.hpp"

namespace iter = tarn::iter;

int use() {
  auto twice = [](const int& x) { return x * 2; };
  int a[] = {1, 2, 3};
  tarn::Slice<const int> s(a);
#if CASE == 1  // error: walk a C\+\+ container as a tarn::Slice
  std::vector<int> v = {1, 2, 3};
  return (v | iter::map(twice)).count();
#elif CASE == 2  // error: takes a tarn iterator or collection on its left
  return (3 | iter::rev).count();
#else
  return static_cast<int>((s | iter::map(twice) | iter::rev).count());
#endif
}
