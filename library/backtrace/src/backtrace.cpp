#include "backtrace/src/backtrace.hpp"

#include "core/src/panicking.hpp"

namespace tarn::std::backtrace_tn {

namespace imp {

void* Frame::ip() const {
  if (!raw_) return ip_;
  return reinterpret_cast<void*>(_Unwind_GetIP(ctx_));
}

void* Frame::sp() const {
  if (!raw_) return sp_;
  return reinterpret_cast<void*>(_Unwind_GetCFA(ctx_));
}

void* Frame::symbol_address() const {
  if (known_symbol_address_) return symbol_address_;
  return _Unwind_FindEnclosingFunction(ip());
}

Frame Frame::clone() const {
  Frame f;
  f.raw_ = false;
  f.ip_ = ip();
  f.sp_ = sp();
  return f;
}

}  // namespace imp

core::fmt::Result Frame::fmt_debug(core::fmt::Formatter& f) const {
  const void* ip = inner_.ip();
  const void* sym = inner_.symbol_address();
  return f.debug_struct("Frame").field("ip", ip).field("symbol_address", sym).finish();
}

Bomb::~Bomb() noexcept(false) {
  if (enabled) core::panicking::panic("cannot panic during the backtrace function");
}

namespace {

// Any code but "no reason" ends the walk; 9 is the one named for that.
constexpr _Unwind_Reason_Code URC_FAILURE = static_cast<_Unwind_Reason_Code>(9);

_Unwind_Reason_Code trace_fn(_Unwind_Context* ctx, void* arg) {
  auto& cb = *static_cast<FnRef<bool(const Frame&)>*>(arg);
  Frame frame(imp::Frame::raw(ctx));
  Bomb bomb;
  bool keep_going = cb(frame);
  bomb.enabled = false;
  return keep_going ? _URC_NO_REASON : URC_FAILURE;
}

}  // namespace

void trace_unsynchronized_dyn(FnRef<bool(const Frame&)> cb) { _Unwind_Backtrace(trace_fn, &cb); }

}  // namespace tarn::std::backtrace_tn
