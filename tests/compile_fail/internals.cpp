// What the library keeps for itself is out of reach; its public types name
// no internal layer.
#include "tarn/std.hpp"

void f(tarn::process::Command& cmd, tarn::process::Child& child, tarn::process::ExitStatus st,
       tarn::env::JoinPathsError& jp) {
#if CASE == 1  // error: private
  (void)cmd.inner;
#elif CASE == 2  // error: private
  (void)child.handle;
#elif CASE == 3  // error: private
  (void)child.stdin->inner;
#elif CASE == 4  // error: private
  (void)st.inner;
#elif CASE == 5  // error: private
  (void)jp.inner;
#elif CASE == 6  // error: private
  (void)child.stdout->inner;
#else
  // The control: the public parts, and the accessors named as internal.
  tarn::env::SizeHint h = tarn::env::args().size_hint();
  (void)h.lower;
  (void)cmd.as_inner();
  (void)child.id();
  (void)child.stdin;
  (void)st.success();
  (void)jp;
#endif
}
