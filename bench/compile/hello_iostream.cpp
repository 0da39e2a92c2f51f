// hello.cpp with iostream.
#include <iostream>

int main() { std::cout << "Hello, " << "world" << "!\n"; }
