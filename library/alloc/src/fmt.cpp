#include "alloc/src/fmt.hpp"

namespace tarn::alloc::fmt {

namespace {

// A lone placeholder with no options ("{}"): its text goes to the stack
// first, so the String is allocated once at its exact length. Longer texts
// move to the heap when they outgrow the buffer, and go on there.
class StackFirst {
 public:
  core::fmt::Result write_str(Str s) {
    if (spilled_) {
      heap_.push_str(s);
    } else if (s.len() <= sizeof buf_ - len_) {
      __builtin_memcpy(buf_ + len_, s.data(), s.len());
      len_ += s.len();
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
    out.push_str(Str(buf_, len_));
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
  if (is_lone_placeholder(args)) {
    // No pieces to write and no options to set: the argument's formatter
    // runs directly on a fresh formatter.
    StackFirst sink;
    core::fmt::Formatter f{core::fmt::DynWrite(sink)};
    const core::fmt::ArgumentV1& a = args.args[0];
    core::fmt::Result r = a.formatter(a.value, &f);
    static_cast<core::fmt::Result&&>(r).expect("a formatting trait implementation returned an error");
    return sink.finish();
  }
  string::String s = string::String::with_capacity(args.capacity_hint());
  core::fmt::write_fmt(s, args).expect("a formatting trait implementation returned an error");
  return s;
}

}  // namespace tarn::alloc::fmt
