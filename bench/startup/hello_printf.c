/* The C baseline: the same line through printf. */
#include <stdio.h>

int main(void) { printf("Hello, world!\n"); }
