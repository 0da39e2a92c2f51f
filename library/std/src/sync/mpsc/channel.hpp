// Channels: `channel<T>()` (unbounded) and `sync_channel<T>(bound)` (at most
// `bound` queued values; 0 hands each value straight to a waiting receiver).
// One mutex guards the queue and the counts; senders and the receiver sleep
// on condition variables of their own, and are woken only when one waits.
// The receiver of an unbounded channel takes the lock once per batch of
// values rather than once per value.
#pragma once

#include "tarn/alloc/sync.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/ptr/mod.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/time.hpp"
#include "tarn/std/sync/condvar.hpp"
#include "tarn/std/sync/mpsc/mod.hpp"
#include "tarn/std/sync/mutex.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::sync::mpsc {

/// The value that could not be sent because the receiver is gone, handed
/// back. Displays as "sending on a closed channel".
template <class T>
struct SendError {
  /// The value.
  T value;
  /// Takes the value back.
  T into_inner() && { return static_cast<T&&>(value); }
  /// The Display text.
  Str text() const { return "sending on a closed channel"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("SendError { .. }"); }
};

/// Why `try_send` did not send: the channel is full, or the receiver is gone;
/// the value is handed back. Displays as "sending on a full channel" or
/// "sending on a closed channel".
template <class T>
class TrySendError {
 public:
  /// The two cases.
  enum class Kind { Full, Disconnected };
  /// The channel was full.
  static TrySendError full(T v) { return TrySendError(Kind::Full, static_cast<T&&>(v)); }
  /// The receiver is gone.
  static TrySendError disconnected(T v) { return TrySendError(Kind::Disconnected, static_cast<T&&>(v)); }
  /// Which case.
  Kind kind() const { return kind_; }
  /// The channel was full.
  bool is_full() const { return kind_ == Kind::Full; }
  /// The receiver is gone.
  bool is_disconnected() const { return kind_ == Kind::Disconnected; }
  /// Takes the value back.
  T into_inner() && { return static_cast<T&&>(value_); }
  /// The Display text.
  Str text() const { return is_full() ? Str("sending on a full channel") : Str("sending on a closed channel"); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.write_str(is_full() ? Str("Full(..)") : Str("Disconnected(..)"));
  }

 private:
  TrySendError(Kind k, T v) : kind_(k), value_(static_cast<T&&>(v)) {}
  Kind kind_;
  T value_;
};

namespace channel_detail {

// Values handed out front to back from one buffer; a drained buffer trades
// places with a full one (no value moves), so both blocks are reused.
template <class T>
class Batch {
 public:
  Batch() = default;
  Batch(const Batch&) = delete;
  ~Batch() noexcept(core::ptr::NOTHROW_DROP<T>) { clear(); }
  // Drops the values not yet handed out, keeping the buffer.
  void clear() noexcept(core::ptr::NOTHROW_DROP<T>) {
    // Values before `head` were moved out and destroyed already.
    usize n = buf_.len(), h = head_;
    buf_.set_len(0);
    head_ = 0;
    core::ptr::drop_in_place(buf_.as_ptr() + h, n - h);
  }
  void swap(Batch& o) {
    Vec<T> mine = static_cast<Vec<T>&&>(buf_);
    buf_ = static_cast<Vec<T>&&>(o.buf_);
    o.buf_ = static_cast<Vec<T>&&>(mine);
    usize h = head_;
    head_ = o.head_;
    o.head_ = h;
  }
  usize len() const { return buf_.len() - head_; }
  Option<T> pop() {
    if (head_ == buf_.len()) return None;
    T* p = buf_.as_ptr() + head_++;
    Option<T> v = Some(static_cast<T&&>(*p));
    p->~T();
    return v;
  }
  // Once drained, takes every value of `in`, leaving it this batch's empty
  // buffer. False when `in` had none.
  bool refill(Vec<T>& in) {
    if (in.is_empty()) return false;
    buf_.set_len(0);
    head_ = 0;
    Vec<T> drained = static_cast<Vec<T>&&>(buf_);
    buf_ = static_cast<Vec<T>&&>(in);
    in = static_cast<Vec<T>&&>(drained);
    return true;
  }

 private:
  Vec<T> buf_;
  usize head_ = 0;
};

// FIFO: pushes append to `in`, pops come from `out`, refilled from `in`
// when drained, so each value moves in and out once.
template <class T>
class Queue {
 public:
  usize len() const { return in_.len() + out_.len(); }
  void push(T v) { in_.push(static_cast<T&&>(v)); }
  Option<T> pop() {
    if (Option<T> v = out_.pop()) return v;
    if (!out_.refill(in_)) return None;
    return out_.pop();
  }
  // Hands every queued value to a drained `b`, when `out` holds none.
  bool refill(Batch<T>& b) { return out_.len() == 0 && b.refill(in_); }
  void swap(Queue& o) {
    Vec<T> mine = static_cast<Vec<T>&&>(in_);
    in_ = static_cast<Vec<T>&&>(o.in_);
    o.in_ = static_cast<Vec<T>&&>(mine);
    out_.swap(o.out_);
  }

 private:
  Vec<T> in_;
  Batch<T> out_;
};

template <class T>
struct State {
  Queue<T> queue;
  usize senders = 1;
  bool receiver = true;
  usize waiting_receivers = 0;
  usize waiting_senders = 0;  // for room, on `not_full_`
  // Waiters already signalled and not yet awake: a wake-up is sent only to
  // a waiter that has none coming, so a sleeping receiver costs its sender
  // one signal, not one per value.
  usize signalled_receivers = 0, signalled_senders = 0;
  bool wake_receiver() {
    if (waiting_receivers <= signalled_receivers) return false;
    ++signalled_receivers;
    return true;
  }
  bool wake_sender() {
    if (waiting_senders <= signalled_senders) return false;
    ++signalled_senders;
    return true;
  }
  // After a wait, woken or not.
  void receiver_woke() {
    --waiting_receivers;
    if (signalled_receivers != 0) --signalled_receivers;
  }
  void sender_woke() {
    --waiting_senders;
    if (signalled_senders != 0) --signalled_senders;
  }
  // Values taken so far and values accepted so far, for the rendezvous
  // sender to learn that its own value was taken.
  u64 taken = 0, sent = 0;
  // The ticket of the rendezvous sender whose value is queued and not yet
  // known to be taken, or NO_TICKET: the value is that sender's to take
  // back if the receiver goes.
  static constexpr u64 NO_TICKET = ~u64(0);
  u64 handing = NO_TICKET;
};

template <class T>
class Shared {
 public:
  // `bound` is none for an unbounded channel.
  explicit Shared(Option<usize> bound) : bound_(bound) {}

  Result<Unit, SendError<T>> send(T v) const {
    bool wake;
    {
      Guard g = lock();
      if (bound_.is_some()) {
        // A rendezvous channel holds at most the one value being handed over.
        usize room = *bound_ == 0 ? 1 : *bound_;
        while (g->receiver && g->queue.len() >= room) {
          ++g->waiting_senders;
          g = wait(not_full_, static_cast<Guard&&>(g));
          g->sender_woke();
        }
      }
      if (!g->receiver) return Err(SendError<T>{static_cast<T&&>(v)});
      u64 ticket = push(*g, static_cast<T&&>(v));
      if (bound_.is_some() && *bound_ == 0) {
        g->handing = ticket;
        if (g->wake_receiver()) not_empty_.notify_one();
        while (g->receiver && g->taken <= ticket) g = wait(taken_, static_cast<Guard&&>(g));
        // A later sender may be handing over by now: leave its mark.
        if (g->handing == ticket) g->handing = State<T>::NO_TICKET;
        // Nobody took it: it is still the only value queued.
        if (g->taken <= ticket) return Err(SendError<T>{g->queue.pop().unwrap()});
        return Ok();
      }
      wake = g->wake_receiver();
    }
    // After the unlock, so the woken receiver does not block on the lock
    // straight away; it was counted under the lock, so it cannot be missed.
    if (wake) not_empty_.notify_one();
    return Ok();
  }

  Result<Unit, TrySendError<T>> try_send(T v) const {
    bool wake;
    {
      Guard g = lock();
      if (!g->receiver) return Err(TrySendError<T>::disconnected(static_cast<T&&>(v)));
      usize len = g->queue.len();
      bool full = bound_.is_some() && (*bound_ == 0 ? len >= g->waiting_receivers : len >= *bound_);
      if (full) return Err(TrySendError<T>::full(static_cast<T&&>(v)));
      push(*g, static_cast<T&&>(v));
      wake = g->wake_receiver();
    }
    if (wake) not_empty_.notify_one();
    return Ok();
  }

  Result<T, RecvError> recv() const {
    if (bound_.is_none())
      if (Option<T> v = batch_.pop()) return Ok(static_cast<Option<T>&&>(v).unwrap());
    Option<T> v;
    bool wake = false;
    {
      Guard g = lock();
      for (;;) {
        v = take(*g, wake);
        if (v.is_some()) break;
        if (g->senders == 0) return Err(RecvError{});
        ++g->waiting_receivers;
        g = wait(not_empty_, static_cast<Guard&&>(g));
        g->receiver_woke();
      }
    }
    if (wake) not_full_.notify_one();
    return Ok(static_cast<Option<T>&&>(v).unwrap());
  }

  Result<T, TryRecvError> try_recv() const {
    if (bound_.is_none())
      if (Option<T> v = batch_.pop()) return Ok(static_cast<Option<T>&&>(v).unwrap());
    Option<T> v;
    bool wake = false;
    {
      Guard g = lock();
      v = take(*g, wake);
      if (v.is_none()) return Err(g->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty);
    }
    if (wake) not_full_.notify_one();
    return Ok(static_cast<Option<T>&&>(v).unwrap());
  }

  Result<T, RecvTimeoutError> recv_timeout(core::time::Duration d) const {
    if (bound_.is_none())
      if (Option<T> v = batch_.pop()) return Ok(static_cast<Option<T>&&>(v).unwrap());
    Option<time::Instant> end = time::Instant::now().checked_add(d);
    if (end.is_none()) {
      // A deadline past the clock's range is no deadline.
      Result<T, RecvError> r = recv();
      if (r.is_ok()) return Ok(static_cast<Result<T, RecvError>&&>(r).value());
      return Err(RecvTimeoutError::Disconnected);
    }
    Guard g = lock();
    for (;;) {
      bool wake = false;
      if (Option<T> v = take(*g, wake)) {
        if (wake) not_full_.notify_one();
        return Ok(static_cast<T&&>(*v));
      }
      if (g->senders == 0) return Err(RecvTimeoutError::Disconnected);
      time::Instant now = time::Instant::now();
      if (now >= *end) return Err(RecvTimeoutError::Timeout);
      ++g->waiting_receivers;
      LockResult<GuardAndTimeout<State<T>>> r = not_empty_.wait_timeout(static_cast<Guard&&>(g), *end - now);
      g = r.is_ok() ? static_cast<decltype(r)&&>(r).value().guard
                    : static_cast<decltype(r)&&>(r).error().into_inner().guard;
      g->receiver_woke();
    }
  }

  void add_sender() const { ++lock()->senders; }
  void drop_sender() const {
    Guard g = lock();
    if (--g->senders == 0) not_empty_.notify_all();
  }
  // Values still queued go now, not with the last sender. They are dropped
  // after the unlock: a value's destructor may use this very channel.
  void drop_receiver() const {
    Queue<T> dropped;
    {
      Guard g = lock();
      g->receiver = false;
      // A rendezvous sender still inside `send` gets its value back: it is
      // the only one queued.
      if (g->handing == State<T>::NO_TICKET || g->taken > g->handing) dropped.swap(g->queue);
      not_full_.notify_all();
      taken_.notify_all();
    }
    batch_.clear();
  }

 private:
  using Guard = MutexGuard<State<T>>;
  // The lock is only held around queue moves and counts, so a panic there
  // leaves nothing half done: poison is ignored.
  Guard lock() const {
    LockResult<Guard> r = state_.lock();
    if (r.is_ok()) return static_cast<LockResult<Guard>&&>(r).value();
    return static_cast<LockResult<Guard>&&>(r).error().into_inner();
  }
  static Guard wait(const Condvar& cv, Guard g) {
    LockResult<Guard> r = cv.wait(static_cast<Guard&&>(g));
    if (r.is_ok()) return static_cast<LockResult<Guard>&&>(r).value();
    return static_cast<LockResult<Guard>&&>(r).error().into_inner();
  }
  // The caller wakes a waiting receiver.
  static u64 push(State<T>& s, T v) {
    s.queue.push(static_cast<T&&>(v));
    return s.sent++;
  }
  // One slot freed wakes one sender waiting for room (`wake_sender`: the
  // caller does it); a hand-over wakes every rendezvous sender, as each
  // waits for its own value.
  // An unbounded channel's receiver takes every queued value at once into
  // its own batch, and then receives them without the lock.
  Option<T> take(State<T>& s, bool& wake_sender) const {
    if (bound_.is_none()) return s.queue.refill(batch_) ? batch_.pop() : Option<T>(None);
    Option<T> v = s.queue.pop();
    if (v.is_some()) {
      ++s.taken;
      if (bound_.is_some()) {
        wake_sender = s.wake_sender();
        if (*bound_ == 0) taken_.notify_all();
      }
    }
    return v;
  }

  Option<usize> bound_;
  Mutex<State<T>> state_;
  // Unbounded channels only: touched by the one receiver alone.
  mutable Batch<T> batch_;
  // Receivers wait on `not_empty_`, senders for room on `not_full_`, and
  // rendezvous senders for their value to be taken on `taken_`.
  Condvar not_empty_, not_full_, taken_;
};

// The counted handle both sender kinds share. Every method is const: a
// sender is a shared handle, used through `const&` or `Arc` by many threads.
template <class T>
class SenderHandle {
 public:
  SenderHandle(SenderHandle&&) noexcept = default;
  SenderHandle(const SenderHandle&) = delete;
  SenderHandle& operator=(const SenderHandle&) = delete;
  SenderHandle& operator=(SenderHandle&& o) noexcept {
    if (this != &o) {
      release();
      shared_ = static_cast<Arc<Shared<T>>&&>(o.shared_);
    }
    return *this;
  }
  ~SenderHandle() { release(); }

 protected:
  explicit SenderHandle(Arc<Shared<T>> s) : shared_(static_cast<Arc<Shared<T>>&&>(s)) {}
  Arc<Shared<T>> share() const {
    shared_->add_sender();
    return shared_.clone();
  }
  const Shared<T>& shared() const { return *shared_; }

 private:
  void release() {
    if (shared_.inner() != nullptr) {
      shared_->drop_sender();
      Arc<Shared<T>> gone(static_cast<Arc<Shared<T>>&&>(shared_));
    }
  }
  Arc<Shared<T>> shared_;
};

}  // namespace channel_detail

template <class T>
class Receiver;

/// The sending end of `channel`: a shared handle, used through a const
/// reference or an `Arc` by many threads; `clone()` makes another. The
/// receiver sees the end of the channel once every sender is gone.
template <class T>
class Sender : public channel_detail::SenderHandle<T> {
 public:
  /// Another sender of the same channel.
  Sender clone() const { return Sender(this->share()); }
  /// Queues `v`; never blocks. `Err` with the value when the receiver is gone.
  Result<Unit, SendError<T>> send(T v) const { return this->shared().send(static_cast<T&&>(v)); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Sender { .. }"); }

 private:
  template <class U>
  friend struct Channel;
  using channel_detail::SenderHandle<T>::SenderHandle;
};

/// The sending end of `sync_channel`, whose buffer holds `bound` values.
template <class T>
class SyncSender : public channel_detail::SenderHandle<T> {
 public:
  /// Another sender of the same channel.
  SyncSender clone() const { return SyncSender(this->share()); }
  /// Blocks while the channel is full; with bound 0 until a receiver took the
  /// value. `Err` with the value when the receiver is gone.
  Result<Unit, SendError<T>> send(T v) const { return this->shared().send(static_cast<T&&>(v)); }
  /// Sends without blocking; `Full` when there is no room (with bound 0 it
  /// succeeds only when a receiver is already waiting).
  Result<Unit, TrySendError<T>> try_send(T v) const { return this->shared().try_send(static_cast<T&&>(v)); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("SyncSender { .. }"); }

 private:
  template <class U>
  friend struct SyncChannel;
  using channel_detail::SenderHandle<T>::SenderHandle;
};

/// The receiving end of a channel; one per channel, move-only. Range-for
/// receives until every sender is gone.
/// @snippet sync.cpp channel
template <class T>
class Receiver {
 public:
  /// Takes the receiver over.
  Receiver(Receiver&&) noexcept = default;
  /// One receiver per channel.
  Receiver(const Receiver&) = delete;
  /// One receiver per channel.
  Receiver& operator=(const Receiver&) = delete;
  /// Takes `o`'s channel, dropping this one's.
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      release();
      shared_ = static_cast<Arc<channel_detail::Shared<T>>&&>(o.shared_);
    }
    return *this;
  }
  /// Closes the channel for the senders: their sends fail from now on,
  /// handing the value back. Values still queued are dropped here (a
  /// rendezvous sender still inside `send` gets its value back instead).
  ~Receiver() { release(); }

  /// Blocks until a value arrives; `Err` once the channel is empty and every
  /// sender is gone.
  Result<T, RecvError> recv() { return shared_->recv(); }
  /// A value if one is queued, else `Empty` (or `Disconnected`) at once.
  Result<T, TryRecvError> try_recv() { return shared_->try_recv(); }
  /// `recv`, waiting at most `d` (`Timeout` after it).
  Result<T, RecvTimeoutError> recv_timeout(core::time::Duration d) { return shared_->recv_timeout(d); }

  /// The values as they arrive: `iter()` waits for each, `try_iter()` takes
  /// only those already queued. `for (T v : rx)` receives until every sender
  /// is gone.
  template <bool Wait>
  class Values : public core::iter::Iterator<Values<Wait>> {
   public:
    /// Reads from `r`, which must outlive it.
    explicit Values(Receiver* r) : rx_(r) {}
    /// The next value; `None` once the channel is empty and every sender is
    /// gone (`iter`) or once nothing is queued (`try_iter`).
    Option<T> next() {
      auto r = [&] {
        if constexpr (Wait)
          return rx_->recv();
        else
          return rx_->try_recv();
      }();
      if (r.is_err()) return None;
      return Some(static_cast<T&&>(r.value()));
    }

   private:
    Receiver* rx_;
  };
  /// The waiting iterator, from `iter()`.
  using Iter = Values<true>;
  /// The iterator over what is queued, from `try_iter()`.
  using TryIter = Values<false>;
  /// The values as they arrive, each a `recv`; ends once every sender is gone.
  Iter iter() { return Iter(this); }
  /// The values already queued, each a `try_recv`; never blocks.
  TryIter try_iter() { return TryIter(this); }
  /// `for (T v : rx)` receives until every sender is gone.
  core::iter::Cursor<Iter> begin() { return iter().begin(); }
  /// The end of a range-for loop.
  core::iter::End end() { return {}; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Receiver { .. }"); }

 private:
  template <class U>
  friend struct Channel;
  template <class U>
  friend struct SyncChannel;
  explicit Receiver(Arc<channel_detail::Shared<T>> s) : shared_(static_cast<Arc<channel_detail::Shared<T>>&&>(s)) {}
  void release() {
    if (shared_.inner() != nullptr) {
      shared_->drop_receiver();
      Arc<channel_detail::Shared<T>> gone(static_cast<Arc<channel_detail::Shared<T>>&&>(shared_));
    }
  }
  Arc<channel_detail::Shared<T>> shared_;
};

/// The two ends of `channel`, for `auto [tx, rx] = channel<T>();`.
template <class T>
struct Channel {
  /// The sending end.
  Sender<T> sender;
  /// The receiving end.
  Receiver<T> receiver;
  /// Internal: a new channel.
  static Channel make(Option<usize> bound) {
    auto s = Arc<channel_detail::Shared<T>>::new_(bound);
    Sender<T> tx(s.clone());
    return Channel{static_cast<Sender<T>&&>(tx), Receiver<T>(static_cast<decltype(s)&&>(s))};
  }
};

/// The two ends of `sync_channel`.
template <class T>
struct SyncChannel {
  /// The sending end.
  SyncSender<T> sender;
  /// The receiving end.
  Receiver<T> receiver;
  /// Internal: a new channel.
  static SyncChannel make(usize bound) {
    auto s = Arc<channel_detail::Shared<T>>::new_(Some(bound));
    SyncSender<T> tx(s.clone());
    return SyncChannel{static_cast<SyncSender<T>&&>(tx), Receiver<T>(static_cast<decltype(s)&&>(s))};
  }
};

/// A channel with an unbounded queue: `send` never blocks.
/// `auto [tx, rx] = tarn::sync::mpsc::channel<int>();`
template <class T>
Channel<T> channel() {
  return Channel<T>::make(None);
}

/// A channel whose queue holds `bound` values: `send` blocks while it is
/// full; with 0, until a receiver takes the value (a rendezvous).
template <class T>
SyncChannel<T> sync_channel(usize bound) {
  return SyncChannel<T>::make(bound);
}

}  // namespace tarn::std::sync::mpsc
