// A Tarn hello world: what start-up costs a program that prints one line.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() { tarn::println("Hello, world!"); }

TARN_MAIN(run)
