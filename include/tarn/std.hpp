// The `std` level: operating-system services and the process runtime, with
// every module's umbrella header and short names. A program that needs only
// a few modules compiles faster with their own headers (tarn/fmt.hpp,
// tarn/fs.hpp, tarn/collections.hpp, ...), which give the same names.
#pragma once

#include "tarn/alloc.hpp"

#include "tarn/backtrace.hpp"
#include "tarn/collections.hpp"
#include "tarn/env.hpp"
#include "tarn/fmt.hpp"
#include "tarn/fs.hpp"
#include "tarn/io.hpp"
#include "tarn/net.hpp"
#include "tarn/num.hpp"
#include "tarn/panic.hpp"
#include "tarn/process.hpp"
#include "tarn/str.hpp"
#include "tarn/sync.hpp"
#include "tarn/thread.hpp"
#include "tarn/time.hpp"

#include "tarn/std/alloc.hpp"
#include "tarn/std/rt.hpp"
#include "tarn/std_detect/detect.hpp"
