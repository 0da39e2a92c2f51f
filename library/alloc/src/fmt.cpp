#include "tarn/alloc/fmt.hpp"

namespace tarn::alloc::fmt {

namespace {

// The text goes to the stack first, so a String of up to 128 bytes is
// allocated once at its exact length (the pieces-based capacity hint
// guesses 0 for "{} items" or "{:>16}", which then grows step by step).
// Longer texts move to the heap when they outgrow the buffer, and go on
// there.
// Most pieces and numbers are a few bytes: two overlapping moves beat a
// call to memcpy.
inline void copy_short(u8* d, const u8* s, usize n) {
  if (n >= 8 && n <= 16) {
    u64 a, b;
    __builtin_memcpy(&a, s, 8);
    __builtin_memcpy(&b, s + n - 8, 8);
    __builtin_memcpy(d, &a, 8);
    __builtin_memcpy(d + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    u32 a, b;
    __builtin_memcpy(&a, s, 4);
    __builtin_memcpy(&b, s + n - 4, 4);
    __builtin_memcpy(d, &a, 4);
    __builtin_memcpy(d + n - 4, &b, 4);
  } else if (n < 4) {
    for (usize i = 0; i < n; ++i) d[i] = s[i];
  } else if (n <= 32) {
    u64 a[2], b[2];
    __builtin_memcpy(a, s, 16);
    __builtin_memcpy(b, s + n - 16, 16);
    __builtin_memcpy(d, a, 16);
    __builtin_memcpy(d + n - 16, b, 16);
  } else {
    __builtin_memcpy(d, s, n);
  }
}

class StackFirst {
 public:
  core::fmt::Result write_str(Str s) {
    if (!spilled_ && s.len() <= sizeof buf_ - len_) [[likely]] {
      copy_short(buf_ + len_, s.as_ptr(), s.len());
      len_ += s.len();
      return core::fmt::OK;
    }
    return spill(s);
  }

  // The stack buffer while the text fits it, then the heap block's spare
  // capacity; never grows, so the text stays where write_str would put it.
  u8* room(usize n) {
    if (!spilled_) return n <= sizeof buf_ - len_ ? buf_ + len_ : nullptr;
    Vec<u8>& v = heap_.as_mut_vec();
    return n <= v.capacity() - v.len() ? v.as_ptr() + v.len() : nullptr;
  }
  void commit(usize n) {
    if (!spilled_) {
      len_ += n;
    } else {
      Vec<u8>& v = heap_.as_mut_vec();
      v.set_len(v.len() + n);
    }
  }

  // Out of line, so the common write needs no saved registers.
  [[gnu::noinline]] core::fmt::Result spill(Str s) {
    if (spilled_) {
      heap_.push_str(s);
    } else {
      heap_ = string::String::with_capacity(2 * (len_ + s.len()));
      heap_.push_str(Str(buf_, len_));
      heap_.push_str(s);
      spilled_ = true;
    }
    return core::fmt::OK;
  }

  string::String finish() {
    if (spilled_) return static_cast<string::String&&>(heap_);
    string::String out = string::String::with_capacity(len_);
    Vec<u8>& v = out.as_mut_vec();
    copy_short(v.as_ptr(), buf_, len_);
    v.set_len(len_);
    return out;
  }

 private:
  u8 buf_[128];
  usize len_ = 0;
  bool spilled_ = false;
  string::String heap_;
};

bool is_lone_placeholder(const Arguments& args) {
  if (args.args_len != 1 || args.specs != nullptr || args.pieces_len > 2) return false;
  for (usize i = 0; i < args.pieces_len; ++i)
    if (!args.pieces[i].is_empty()) return false;
  return args.pieces_len >= 1;
}

// The argument's formatter alone when there are no pieces to write and no
// options to set; the engine otherwise.
core::fmt::Result run(StackFirst& sink, const Arguments& args) {
  if (!is_lone_placeholder(args)) return core::fmt::write_fmt(sink, args);
  core::fmt::Formatter f{core::fmt::DynWrite(sink)};
  const core::fmt::ArgumentV1& a = args.args[0];
  return a.formatter(a.value, &f);
}

}  // namespace

string::String format_integer(u64 magnitude, bool negative) {
  usize digits = core::fmt::num::dec_len(magnitude);
  string::String s = string::String::with_capacity(digits + negative);
  Vec<u8>& v = s.as_mut_vec();
  u8* p = v.as_ptr();
  if (negative) *p++ = '-';
  core::fmt::num::write_dec_fixed(magnitude, digits, p);
  v.set_len(digits + negative);
  return s;
}

string::String format(const Arguments& args) {
  StackFirst sink;
  run(sink, args).expect("a formatting trait implementation returned an error");
  return sink.finish();
}

}  // namespace tarn::alloc::fmt
