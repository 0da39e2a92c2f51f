// Drives a Vec<u32> and a std::vector<u32> with the same operations and
// checks they agree, including capacity rules that must never shrink below
// the length.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarn/alloc.hpp"

// Reads the input as pairs of operation and argument bytes, applies each pair to both vectors, and
// aborts on disagreement. Lengths are compared after every pair, full contents only once at the
// end. Index guards consult the reference vector, so out-of-range arguments are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::Vec<uint32_t> v;
  std::vector<uint32_t> ref;
  // Testing i + 1 < size avoids wraparound on empty input and ignores an odd trailing byte.
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint8_t op = data[i] % 8, arg = data[i + 1];
    switch (op) {
      case 0:
      case 1:
        v.push(arg);
        ref.push_back(arg);
        break;
      case 2:
        if (!ref.empty()) {
          if (v.pop().unwrap() != ref.back()) abort();
          ref.pop_back();
        }
        break;
      case 3:
        // Equality is allowed here because inserting at the length appends.
        if (arg <= ref.size()) {
          v.insert(arg, arg);
          ref.insert(ref.begin() + arg, arg);
        }
        break;
      case 4:
        if (arg < ref.size()) {
          if (v.remove(arg) != ref[arg]) abort();
          ref.erase(ref.begin() + arg);
        }
        break;
      case 5:
        v.reserve(arg);
        if (v.capacity() < v.len() + arg) abort();
        break;
      case 6:
        if (arg > v.capacity()) break;  // a panic by contract
        v.shrink_to(arg);
        if (v.capacity() < v.len()) abort();
        break;
      case 7:
        // Splitting and re-appending must restore the contents; arg equal to the length gives an
        // empty tail.
        if (arg <= ref.size()) {
          tarn::Vec<uint32_t> tail = v.split_off(arg);
          v.extend_from_slice(tail.as_slice());
        }
        break;
    }
    if (v.len() != ref.size()) abort();
  }
  for (size_t i = 0; i < ref.size(); ++i)
    if (v[i] != ref[i]) abort();
  return 0;
}
