// The C library's destructor list runs the newest registration first.
#define LIFO true
#include "local_cases.inc"
