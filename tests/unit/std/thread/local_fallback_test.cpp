// Keys of this file register with the library's own list, which runs them
// in registration order.
#define TARN_TLS_DTOR_FALLBACK
#define LIFO false
#include "local_cases.inc"
