// Readers and writers that follow a script, for exercising the provided
// operations: each step returns some bytes, an error, or end of stream.
#pragma once

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "support/prelude.hpp"
#include "tarn/std.hpp"

namespace scripted {

namespace io = tarn::std::io;

struct Step {
  enum Kind { Data, Error, End } kind;
  std::string data;  // Data
  int err = 0;       // Error: an errno value
};
inline Step data(std::string s) { return {Step::Data, std::move(s), 0}; }
inline Step error(int e) { return {Step::Error, "", e}; }
inline Step end() { return {Step::End, "", 0}; }

// Each read serves the next step (a data step may be split over reads).
class Reader : public io::Read<Reader> {
 public:
  explicit Reader(std::vector<Step> s, bool nop = false) : steps(s.begin(), s.end()), nop_(nop) {}
  io::Result<usize> read(tarn::Slice<u8> buf) {
    ++calls;
    last_len = buf.len();
    if (steps.empty()) return Ok(usize(0));
    Step& s = steps.front();
    if (s.kind == Step::End) {
      steps.pop_front();
      return Ok(usize(0));
    }
    if (s.kind == Step::Error) {
      int e = s.err;
      steps.pop_front();
      return Err(io::Error::from_raw_os_error(e));
    }
    usize n = std::min(buf.len(), s.data.size());
    std::copy(s.data.begin(), s.data.begin() + n, buf.ptr);
    s.data.erase(0, n);
    if (s.data.empty()) steps.pop_front();
    return Ok(n);
  }
  io::Initializer initializer() const {
    return nop_ ? io::Initializer::nop() : io::Initializer::zeroing();
  }
  std::deque<Step> steps;
  int calls = 0;
  usize last_len = 0;

 private:
  bool nop_;
};

// Each write takes at most `accept.front()` bytes (or fails with an errno when
// negative); once the script is used up it takes everything.
class Writer : public io::Write<Writer> {
 public:
  explicit Writer(std::vector<long> a = {}, bool vectored = true)
      : accept(a.begin(), a.end()), vectored_(vectored) {}
  io::Result<usize> write(Bytes d) {
    calls.push_back(std::string(d.begin(), d.end()));
    return take(d.len(), [&](usize n) { out.append(d.begin(), d.begin() + n); });
  }
  io::Result<usize> write_vectored(tarn::Slice<const io::IoSlice> bufs) {
    std::string all;
    std::vector<usize> lens;
    for (const io::IoSlice& b : bufs) {
      all.append(b.as_slice().begin(), b.as_slice().end());
      lens.push_back(b.len());
    }
    vcalls.push_back(lens);
    calls.push_back(all);
    return take(all.size(), [&](usize n) { out.append(all, 0, n); });
  }
  bool is_write_vectored() const { return vectored_; }
  io::Result<tarn::Unit> flush() {
    ++flushes;
    return Ok();
  }
  std::deque<long> accept;
  std::string out;
  std::vector<std::string> calls;
  std::vector<std::vector<usize>> vcalls;
  int flushes = 0;

 private:
  template <class F>
  io::Result<usize> take(usize len, F&& f) {
    long a = static_cast<long>(len);
    if (!accept.empty()) {
      a = accept.front();
      accept.pop_front();
    }
    if (a < 0) return Err(io::Error::from_raw_os_error(static_cast<int>(-a)));
    usize n = std::min(len, static_cast<usize>(a));
    f(n);
    return Ok(n);
  }
  bool vectored_;
};

inline std::string str(Bytes b) { return std::string(b.begin(), b.end()); }
inline std::string str(Str s) { return std::string(s.data(), s.len()); }
inline Bytes bytes(const std::string& s) { return Bytes(reinterpret_cast<const u8*>(s.data()), s.size()); }

}  // namespace scripted
