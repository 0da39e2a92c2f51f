// Inline functions that nothing calls but that reach for code no library
// defines: the check must name each callee, and nothing else.
#pragma once

namespace tarn::inline_links_fixture {

void never_defined(int);   // flagged: tarn::inline_links_fixture::never_defined(int)
int also_undefined();      // flagged: tarn::inline_links_fixture::also_undefined()
inline int defined_here() { return 7; }

struct Holder {
  void member() const { never_defined(defined_here()); }
};
inline int free_function() { return also_undefined() + defined_here(); }

}  // namespace tarn::inline_links_fixture
