// The examples of tarn::ffi in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

#include <cstring>

using tarn::ffi::CStr;
using tarn::ffi::CString;
using tarn::ffi::OsStr;
using tarn::ffi::OsString;

static int run() {
  //! [os_str]
  const tarn::u8 raw[] = {'d', 'a', 't', 'a', 0xFF};  // a file name need not be UTF-8
  OsStr name = OsStr::from_bytes(tarn::Bytes(raw, sizeof raw));
  bool text = name.to_str().is_some();  // false
  tarn::String shown = tarn::format("{:?}", name);  // "\"data\\xFF\""
  auto lossy = name.to_string_lossy();  // "data\u{FFFD}"
  //! [os_str]
  if (text || shown != "\"data\\xFF\"" || lossy != "data\xEF\xBF\xBD") return 1;

  //! [os_string]
  OsString s = OsString::from("PATH=");
  s.push(OsStr::from_str("/usr/bin"));
  auto back = std::move(s).into_string();  // Ok: it is UTF-8
  //! [os_string]
  if (!back.is_ok() || back.value() != "PATH=/usr/bin") return 2;

  //! [c_string]
  CString c = CString::new_(tarn::Str("hello")).unwrap();
  tarn::usize n = ::strlen(c.as_ptr());  // 5: pass as_ptr() to C
  auto bad = CString::new_(tarn::Str("a\0b", 3));  // an interior NUL
  tarn::usize at = bad.error().nul_position();  // 1
  tarn::String why = tarn::format("{}", bad.error());  // "nul byte found in provided data at position: 1"
  //! [c_string]
  if (n != 5 || at != 1 || why != "nul byte found in provided data at position: 1") return 3;

  //! [c_str]
  const char* from_c = "abc";  // say, from a C library call
  CStr view = CStr::from_ptr(from_c);
  tarn::Str str = view.to_str().unwrap();  // "abc"
  auto wrong = CStr::from_bytes_with_nul(tarn::Str("ab").as_bytes());  // no NUL at the end
  //! [c_str]
  if (str != "abc" || !wrong.is_err() || tarn::format("{}", wrong.error()) != "data provided is not nul terminated")
    return 4;
  return 0;
}

TARN_MAIN(run)
