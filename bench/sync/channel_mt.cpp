// One producer thread sends 10^6 numbers to the benchmark thread, through a
// channel and through the usual std::mutex + std::condition_variable +
// std::deque queue. The program's name ends in _mt, so bench/run gives it
// several cores and the two ends really run at once. The sum received is the
// checksum.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "tarn/std.hpp"

namespace {

namespace mpsc = tarn::std::sync::mpsc;

constexpr long VALUES = 1000000;
constexpr size_t BOUND = 1024;

template <class Tx>
void produce(const Tx& tx) {
  for (long i = 1; i <= VALUES; ++i) (void)tx.send(i);
}

void Tarn_ChannelUnbounded(benchmark::State& s) {
  long sum = 0;
  for (auto _ : s) {
    auto [tx, rx] = mpsc::channel<long>();
    std::thread producer([tx = static_cast<mpsc::Sender<long>&&>(tx)] { produce(tx); });
    for (long v : rx) sum += v;
    producer.join();
  }
  s.counters["sum"] = static_cast<double>(sum) / static_cast<double>(s.iterations());
}

void Tarn_ChannelBounded(benchmark::State& s) {
  long sum = 0;
  for (auto _ : s) {
    auto [tx, rx] = mpsc::sync_channel<long>(BOUND);
    std::thread producer([tx = static_cast<mpsc::SyncSender<long>&&>(tx)] { produce(tx); });
    for (long v : rx) sum += v;
    producer.join();
  }
  s.counters["sum"] = static_cast<double>(sum) / static_cast<double>(s.iterations());
}

// The peer: a deque under one mutex, a condition variable for each side,
// and a flag for the closed producer end.
class StdQueue {
 public:
  explicit StdQueue(size_t bound) : bound_(bound) {}
  void send(long v) {
    {
      std::unique_lock<std::mutex> g(m_);
      if (bound_ != 0) not_full_.wait(g, [&] { return q_.size() < bound_; });
      q_.push_back(v);
    }
    not_empty_.notify_one();
  }
  void close() {
    {
      std::lock_guard<std::mutex> g(m_);
      closed_ = true;
    }
    not_empty_.notify_one();
  }
  bool recv(long& v) {
    {
      std::unique_lock<std::mutex> g(m_);
      not_empty_.wait(g, [&] { return !q_.empty() || closed_; });
      if (q_.empty()) return false;
      v = q_.front();
      q_.pop_front();
    }
    if (bound_ != 0) not_full_.notify_one();
    return true;
  }

 private:
  size_t bound_;
  std::mutex m_;
  std::condition_variable not_empty_, not_full_;
  std::deque<long> q_;
  bool closed_ = false;
};

void std_channel(benchmark::State& s, size_t bound) {
  long sum = 0;
  for (auto _ : s) {
    StdQueue q(bound);
    std::thread producer([&] {
      for (long i = 1; i <= VALUES; ++i) q.send(i);
      q.close();
    });
    long v;
    while (q.recv(v)) sum += v;
    producer.join();
  }
  s.counters["sum"] = static_cast<double>(sum) / static_cast<double>(s.iterations());
}
void Std_ChannelUnbounded(benchmark::State& s) { std_channel(s, 0); }
void Std_ChannelBounded(benchmark::State& s) { std_channel(s, BOUND); }

BENCHMARK(Tarn_ChannelUnbounded)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Std_ChannelUnbounded)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ChannelBounded)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Std_ChannelBounded)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
