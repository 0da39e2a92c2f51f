// The one-line program: println through <tarn/fmt.hpp> and the runtime
// entry, or through <tarn/std.hpp> when TARN_ONE_UMBRELLA is defined.
#ifdef TARN_ONE_UMBRELLA
#include <tarn/std.hpp>
#else
#include <tarn/fmt.hpp>
#endif
#include <tarn/main.hpp>

static void run() { tarn::println("Hello, {}!", "world"); }

TARN_MAIN(run)
