// The examples of the C++ interop in the reference. A wrong result exits
// non-zero.
#include <tarn/cxx.hpp>
#include <tarn/main.hpp>
#include <tarn/std.hpp>

#include <chrono>
#include <span>
#include <string>

using namespace std::chrono_literals;

static int run() {
  //! [cxx]
  std::string name = "wörld";
  tarn::String hello = tarn::format("hello {} {:?}", name, std::string_view("q"));  // std strings print
  tarn::Str view{name};                        // checked: text that is not UTF-8 panics
  std::string_view back = view;                // and back, no copy
  tarn::Vec<int> v = {1, 2, 3};
  std::span<int> sp = v;                       // a Vec is a contiguous range
  tarn::Duration d = 250ms;                    // from std::chrono
  auto bad = tarn::to_str(std::string_view("\xff"));  // Err: not UTF-8, nothing panics
  std::string copy = tarn::to_std_string(view);
  //! [cxx]
  if (hello != "hello wörld \"q\"" || back != "wörld" || sp.size() != 3 || d.as_millis() != 250 || !bad.is_err() ||
      copy != name)
    return 1;
  return 0;
}

TARN_MAIN(run)
