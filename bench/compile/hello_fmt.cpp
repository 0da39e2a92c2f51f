// hello.cpp with {fmt}.
#include <fmt/core.h>

int main() { fmt::print("Hello, {}!\n", "world"); }
