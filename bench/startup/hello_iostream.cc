// The peer: the same line through iostreams.
#include <iostream>

int main() { std::cout << "Hello, world!" << std::endl; }
