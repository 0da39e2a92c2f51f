// Internal: the waiter queue of `sync_channel`.
// The waiter queue of the synchronous channel: a FIFO of nodes that live on
// the waiting threads' stacks, each holding its thread's signal token.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/std/sync/mpsc/blocking.hpp"

namespace tarn::std::sync::mpsc::sync {

enum class Failure { Empty, Disconnected };

inline Str failure_name(Failure f) { return f == Failure::Empty ? Str("Empty") : Str("Disconnected"); }

struct Node {
  Option<blocking::SignalToken> token;
  Node* next = nullptr;
};

class Queue {
 public:
  // Queues `node` (which must outlive its time in the queue) with a fresh
  // token pair for this thread.
  blocking::WaitToken enqueue(Node* node) {
    blocking::TokenPair p = blocking::tokens();
    node->token = Some(static_cast<blocking::SignalToken&&>(p.signal));
    node->next = nullptr;
    if (tail_ == nullptr)
      head_ = node;
    else
      tail_->next = node;
    tail_ = node;
    return static_cast<blocking::WaitToken&&>(p.wait);
  }
  Option<blocking::SignalToken> dequeue() {
    if (head_ == nullptr) return None;
    Node* node = head_;
    head_ = node->next;
    if (head_ == nullptr) tail_ = nullptr;
    node->next = nullptr;
    return Some(node->token.take().unwrap());
  }
  bool is_empty() const { return head_ == nullptr; }
  Node* head() const { return head_; }
  Node* tail() const { return tail_; }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

}  // namespace tarn::std::sync::mpsc::sync
