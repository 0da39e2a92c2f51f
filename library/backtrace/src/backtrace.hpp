// Walking the current thread's stack with the system unwinder. A frame seen
// during the walk (`Raw`) is valid only inside the callback; `clone` keeps
// its addresses. The caller holds the backtrace lock (sys_common::backtrace).
#pragma once

#include <unwind.h>

#include <type_traits>

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::std::backtrace_tn {

/// @cond
namespace imp {

// Two words, so that a captured stack is small: the unwinder's context
// while the frame is being visited (marked by a CFA no frame has), else the
// address and the CFA. The symbol address is looked up when asked.
class TARN_EXPORT Frame {
 public:
  static Frame raw(_Unwind_Context* ctx) { return Frame(ctx, RAW); }
  // A frame kept from a walk.
  static Frame copied(void* ip, void* sp) { return Frame(ip, reinterpret_cast<usize>(sp)); }
  void* ip() const { return is_raw() ? reinterpret_cast<void*>(_Unwind_GetIP(ctx())) : word_; }
  void* sp() const {
    return is_raw() ? reinterpret_cast<void*>(_Unwind_GetCFA(ctx())) : reinterpret_cast<void*>(sp_);
  }
  void* symbol_address() const { return _Unwind_FindEnclosingFunction(ip()); }
  // A copy that outlives the walk.
  Frame clone() const { return copied(ip(), sp()); }

 private:
  // CFAs are 16-byte aligned.
  static constexpr usize RAW = 1;
  Frame(void* word, usize sp) : word_(word), sp_(sp) {}
  bool is_raw() const { return sp_ == RAW; }
  _Unwind_Context* ctx() const { return static_cast<_Unwind_Context*>(word_); }
  void* word_;
  usize sp_;
};

/// @endcond
}  // namespace imp

/// One frame of the stack: its instruction and stack pointers. A frame seen
/// during a walk is valid only inside the callback; `clone` keeps its
/// addresses. Debug "Frame { ip: 0x..., symbol_address: 0x... }".
class TARN_EXPORT Frame {
 public:
  /// Wraps a platform frame.
  explicit Frame(imp::Frame inner) : inner_(inner) {}
  /// The instruction pointer: the return address for every frame but the
  /// innermost.
  void* ip() const { return inner_.ip(); }
  /// The stack pointer (the canonical frame address).
  void* sp() const { return inner_.sp(); }
  /// The start of the function containing `ip`, when the unwinder knows it.
  void* symbol_address() const { return inner_.symbol_address(); }
  /// A copy that outlives the walk.
  Frame clone() const { return Frame(inner_.clone()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  imp::Frame inner_;
};

/// Panics "cannot panic during the backtrace function" when dropped armed: a
/// panic escaping a walk's callback becomes a double panic.
struct TARN_EXPORT Bomb {
  /// Whether dropping it panics.
  bool enabled = true;
  /// Panics when still armed; inline, since a walk disarms one bomb per frame.
  ~Bomb() noexcept(false) {
    if (enabled) [[unlikely]]
      explode();
  }
  /// Panics "cannot panic during the backtrace function".
  [[noreturn]] static void explode();
};

namespace detail {

// Any code but "no reason" ends the walk; 9 is the one named for that.
inline constexpr _Unwind_Reason_Code URC_FAILURE = static_cast<_Unwind_Reason_Code>(9);

template <class F>
_Unwind_Reason_Code trace_fn(_Unwind_Context* ctx, void* arg) {
  F& cb = *static_cast<F*>(arg);
  Frame frame(imp::Frame::raw(ctx));
  Bomb bomb;
  bool keep_going = cb(frame);
  bomb.enabled = false;
  return keep_going ? _URC_NO_REASON : URC_FAILURE;
}

}  // namespace detail

/// Presents each frame of the current thread's stack to `cb`, innermost
/// first, until it returns false. Inlined, so the walk starts at the caller's
/// own frame. Takes no lock: the caller holds the backtrace lock when it
/// resolves symbols. A panic out of `cb` is a double panic ("cannot panic
/// during the backtrace function").
template <class F>
__attribute__((always_inline)) inline void trace_unsynchronized(F&& cb) {
  _Unwind_Backtrace(&detail::trace_fn<::std::remove_reference_t<F>>, &cb);
}

/// `trace_unsynchronized` for a callable that is not a template argument.
TARN_EXPORT void trace_unsynchronized_dyn(FnRef<bool(const Frame&)> cb);

}  // namespace tarn::std::backtrace_tn
