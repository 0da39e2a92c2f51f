// C-string construction and the quoted byte-string Debug forms. The checked
// constructors must agree with a plain search for NUL, and each Debug text
// must unescape back to exactly the bytes it shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarn/std.hpp"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

void put_utf8(std::string& out, uint32_t c) {
  tarn::u8 buf[4];
  size_t n = tarn::core::fmt::encode_utf8(static_cast<tarn::Char>(c), buf);
  out.append(reinterpret_cast<char*>(buf), n);
}

// Undoes the escapes of the quoted form; aborts on anything malformed.
std::string unescape(const tarn::String& s) {
  std::string t(s.as_str().data(), s.len()), out;
  // The length test keeps a lone quote from counting as both ends.
  check(t.size() >= 2 && t.front() == '"' && t.back() == '"');
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    char c = t[i];
    check(c != '"');
    if (c != '\\') {
      // Control bytes below 0x20 must arrive escaped, while bytes from 0x80 up are copied as they
      // stand.
      check(static_cast<unsigned char>(c) >= 0x20 || (c & 0x80));
      out.push_back(c);
      continue;
    }
    char e = t[++i];
    switch (e) {
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case '\\': case '"': case '\'': out.push_back(e); break;
      case 'x': {
        // `i` is on the `x`. Two hex digits give one raw byte, so `\xff` becomes 0xFF, and the
        // step of 2 leaves `i` on the last digit.
        out.push_back(static_cast<char>(std::stoi(t.substr(i + 1, 2), nullptr, 16)));
        i += 2;
        break;
      }
      case 'u': {
        check(t[i + 1] == '{');
        size_t close = t.find('}', i);
        check(close != std::string::npos);
        put_utf8(out, static_cast<uint32_t>(std::stoul(t.substr(i + 2, close - i - 2), nullptr, 16)));
        i = close;
        break;
      }
      default: abort();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::Bytes in(data, size);
  const void* nul = size ? memchr(data, 0, size) : nullptr;
  auto c = tarn::std::ffi::CString::new_(in);
  if (nul) {
    check(c.is_err());
    // `memchr` finds the first NUL, so the error must name the first one too. For the bytes a,
    // NUL, b that is position 1, and `into_vec` must still return all three.
    check(c.error().nul_position() == static_cast<size_t>(static_cast<const uint8_t*>(nul) - data));
    tarn::Vec<tarn::u8> back = c.error().into_vec();
    check(back.len() == size && (size == 0 || memcmp(back.as_ptr(), data, size) == 0));
  } else {
    check(c.is_ok());
    tarn::Bytes with = c.value().as_bytes_with_nul();
    check(with.len() == size + 1 && with.ptr[size] == 0 && memcmp(with.ptr, data, size) == 0);
    std::string shown = unescape(tarn::format("{:?}", c.value()));
    check(shown == std::string(reinterpret_cast<const char*>(data), size));
  }

  auto v = tarn::std::ffi::CStr::from_bytes_with_nul(in);
  // Only a first NUL in the last place is accepted: a, NUL passes, but a, NUL, NUL does not. Empty
  // input leaves `nul` null, so the pointer arithmetic is not reached.
  bool want_ok = nul && static_cast<const uint8_t*>(nul) == data + size - 1;
  check(v.is_ok() == want_ok);
  if (v.is_ok()) check(v.value().to_bytes().len() == size - 1);

  tarn::std::ffi::OsStr os = tarn::std::ffi::OsStr::from_bytes(in);
  // Unlike the `CString` case, these bytes may contain NUL, and they must still survive the round
  // trip.
  std::string shown = unescape(tarn::format("{:?}", os));
  check(shown == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
