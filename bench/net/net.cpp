// Networking: address parsing and printing against inet_pton/inet_ntop on the
// same 10^5 mixed texts and addresses, and loopback TCP (1 GiB in 64 KiB
// writes; connect+accept+close) against the same loops written with
// send/recv and the socket calls. Each pair records the same counter (bytes
// of addresses parsed, bytes of text printed, bytes moved, connections made).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tarn/std.hpp"

namespace net = tarn::std::net;
using tarn::usize;

namespace {

// Compares converting IP addresses to and from text, streaming over a loopback connection, and
// opening and closing short connections. The address data comes from seeded generators, so both
// members of a pair work on the same list. v6_addrs supplies both the texts for parsing and, after
// filtering, the addresses for printing. For TCP both ends live in this process: the throughput
// pair sends from the benchmark thread to a reader thread, while the connection pair does
// everything on one thread. Counters recorded after the loops let the two sides be compared.
constexpr int kTexts = 100'000;

// Built on the first call and shared by the IPv4 benchmarks, which fetch it before they start
// timing.
const std::vector<std::string>& v4_texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    std::mt19937_64 rng(7);
    char buf[INET_ADDRSTRLEN];
    for (int i = 0; i < kTexts; ++i) {
      // Short and long octets mixed: 0-9, 10-99, 100-255.
      in_addr a;
      // in_addr holds its bytes in network order, so o[0] is the first printed octet on any
      // machine.
      unsigned char* o = reinterpret_cast<unsigned char*>(&a);
      for (int k = 0; k < 4; ++k) {
        unsigned r = static_cast<unsigned>(rng());
        // The remainder by 3 picks the number of digits, and each range stays within a byte since
        // 100 + 155 = 255. For example r = 9 gives 9, r = 7 gives 10 + 7 = 17, and r = 200 gives
        // 100 + 44 = 144.
        o[k] = static_cast<unsigned char>(r % 3 == 0 ? r % 10 : r % 3 == 1 ? 10 + r % 90 : 100 + r % 156);
      }
      inet_ntop(AF_INET, &a, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }();
  return v;
}

// Builds the list anew on each call, but the fixed seed makes every call return the same addresses
// in the same order. Callers use it during setup, outside the timed loops.
std::vector<in6_addr> v6_addrs() {
  std::vector<in6_addr> out;
  std::mt19937_64 rng(8);
  for (int i = 0; i < kTexts; ++i) {
    in6_addr a{};
    // Chosen once per address, so one pattern applies to all eight groups.
    unsigned kind = static_cast<unsigned>(rng() % 4);
    for (int g = 0; g < 8; ++g) {
      // Drawn even for groups that are then overwritten, so each address takes nine draws whatever
      // its kind.
      tarn::u16 x = static_cast<tarn::u16>(rng());
      // Groups 2 to 5 become zero, which a printer can shorten to "::", as in 2a:1b::3:4.
      if (kind == 0 && g >= 2 && g < 6) x = 0;                 // a run in the middle
      // Group 0 is fe80, groups 1 to 3 are zero and groups 4 to 7 keep their random values.
      if (kind == 1 && g < 7) x = g == 0 ? 0xfe80 : (g < 4 ? 0 : x);  // link-local style
      // Groups 0 to 4 are zero and group 5 is ffff; the random groups 6 and 7 hold the IPv4 part,
      // so 0102 and 0304 stand for 1.2.3.4.
      if (kind == 2 && g < 6) x = g == 5 ? 0xffff : 0;        // IPv4-mapped
      // A zero in the two lowest bits happens for about a quarter of the groups: 0x1234 is cleared
      // and 0x1235 is kept.
      if (kind == 3 && (x & 3) == 0) x = 0;                   // scattered zeros, full forms
      // The high byte goes first, as network order requires: fe80 is stored as fe, then 80.
      a.s6_addr[2 * g] = static_cast<unsigned char>(x >> 8);
      a.s6_addr[2 * g + 1] = static_cast<unsigned char>(x);
    }
    out.push_back(a);
  }
  return out;
}

const std::vector<std::string>& v6_texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    char buf[INET6_ADDRSTRLEN];
    for (const in6_addr& a : v6_addrs()) {
      // Both parsers therefore read addresses in the spelling that inet_ntop produces.
      inet_ntop(AF_INET6, &a, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }();
  return v;
}

// Sum of every parsed address byte: the same on both sides.
template <usize N>
tarn::u64 sum_bytes(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  tarn::u64 s = 0;
  for (usize i = 0; i < N; ++i) s += b[i];
  return s;
}

void Tarn_ParseIpv4(benchmark::State& st) {
  const auto& v = v4_texts();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    // Restarted for each pass, so the counter does not depend on the number of iterations.
    sum = 0;
    for (const auto& s : v) {
      // The text is passed with its length, while inet_pton in the peer needs the terminated
      // c_str().
      auto r = net::Ipv4Addr::from_str(tarn::Str(s.data(), s.size()));
      sum += sum_bytes<4>(&r.value());
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["byte_sum"] = static_cast<double>(sum);
  // An iteration parses the whole table, so the item count is scaled to give a rate per address.
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void InetPton_ParseIpv4(benchmark::State& st) {
  const auto& v = v4_texts();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (const auto& s : v) {
      in_addr a;
      // The texts were all made by inet_ntop, so they parse and a is filled in. The returned
      // status is kept alive so that the call counts in full.
      benchmark::DoNotOptimize(inet_pton(AF_INET, s.c_str(), &a));
      sum += sum_bytes<4>(&a);
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["byte_sum"] = static_cast<double>(sum);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

void Tarn_ParseIpv6(benchmark::State& st) {
  const auto& v = v6_texts();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (const auto& s : v) {
      auto r = net::Ipv6Addr::from_str(tarn::Str(s.data(), s.size()));
      sum += sum_bytes<16>(&r.value());
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["byte_sum"] = static_cast<double>(sum);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void InetPton_ParseIpv6(benchmark::State& st) {
  const auto& v = v6_texts();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (const auto& s : v) {
      in6_addr a;
      benchmark::DoNotOptimize(inet_pton(AF_INET6, s.c_str(), &a));
      sum += sum_bytes<16>(&a);
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["byte_sum"] = static_cast<double>(sum);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

// A fixed text buffer as a formatting sink, like inet_ntop's destination.
struct TextBuf {
  // The caller must keep the total text within 64 bytes. The longest IPv6 form, with an embedded
  // IPv4 part, has 45 characters and fits.
  char buf[64];
  // Length so far and the position for the next piece, so text that arrives in several calls is
  // joined.
  usize n = 0;
  tarn::core::fmt::Result write_str(tarn::Str s) {
    std::memcpy(buf + n, s.data(), s.len());
    n += s.len();
    return tarn::core::fmt::OK;
  }
};

template <class A>
tarn::u64 tarn_print(const A& a) {
  // A new buffer for each address, so n ends up as the length of this one text.
  TextBuf out;
  (void)tarn::write(out, "{}", a);
  benchmark::DoNotOptimize(out.buf);
  return out.n;
}

void Tarn_PrintIpv4(benchmark::State& st) {
  std::vector<net::Ipv4Addr> v;
  // Parsing the addresses is setup and stays outside the timed loop.
  for (const auto& s : v4_texts()) v.push_back(net::Ipv4Addr::from_str(tarn::Str(s.data(), s.size())).unwrap());
  tarn::u64 bytes = 0;
  for (auto _ : st) {
    bytes = 0;
    for (const auto& a : v) bytes += tarn_print(a);
  }
  st.counters["text_bytes"] = static_cast<double>(bytes);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void InetNtop_PrintIpv4(benchmark::State& st) {
  std::vector<in_addr> v(v4_texts().size());
  for (usize i = 0; i < v.size(); ++i) inet_pton(AF_INET, v4_texts()[i].c_str(), &v[i]);
  tarn::u64 bytes = 0;
  for (auto _ : st) {
    bytes = 0;
    char buf[INET_ADDRSTRLEN];
    for (const auto& a : v) {
      inet_ntop(AF_INET, &a, buf, sizeof buf);
      benchmark::DoNotOptimize(buf);
      // inet_ntop does not return a length, so it has to be measured here, inside the timed loop;
      // the Tarn side gets it from its buffer's n.
      bytes += std::strlen(buf);
    }
  }
  st.counters["text_bytes"] = static_cast<double>(bytes);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

// Only addresses both print alike, so the bytes compare (the compression
// rules differ for a few forms such as ::0.0.0.2 and single zero groups).
std::vector<in6_addr> same_text_v6() {
  std::vector<in6_addr> out;
  char buf[INET6_ADDRSTRLEN];
  for (const in6_addr& a : v6_addrs()) {
    inet_ntop(AF_INET6, &a, buf, sizeof buf);
    tarn::String t = tarn::format("{}", net::Ipv6Addr::from(a.s6_addr));
    // An address stays in the list if the two texts are identical. Both printing benchmarks call
    // this function during setup and so get the same list.
    if (t.as_str() == tarn::Str::from_c(buf)) out.push_back(a);
  }
  return out;
}

void Tarn_PrintIpv6(benchmark::State& st) {
  std::vector<net::Ipv6Addr> v;
  for (const in6_addr& a : same_text_v6()) v.push_back(net::Ipv6Addr::from(a.s6_addr));
  tarn::u64 bytes = 0;
  for (auto _ : st) {
    bytes = 0;
    for (const auto& a : v) bytes += tarn_print(a);
  }
  st.counters["text_bytes"] = static_cast<double>(bytes);
  // Shows how many addresses passed the filter, which can be fewer than kTexts.
  st.counters["addresses"] = static_cast<double>(v.size());
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void InetNtop_PrintIpv6(benchmark::State& st) {
  std::vector<in6_addr> v = same_text_v6();
  tarn::u64 bytes = 0;
  for (auto _ : st) {
    bytes = 0;
    char buf[INET6_ADDRSTRLEN];
    for (const auto& a : v) {
      inet_ntop(AF_INET6, &a, buf, sizeof buf);
      benchmark::DoNotOptimize(buf);
      bytes += std::strlen(buf);
    }
  }
  st.counters["text_bytes"] = static_cast<double>(bytes);
  st.counters["addresses"] = static_cast<double>(v.size());
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

// ---------------------------------------------------------------------------
// Loopback TCP.

constexpr tarn::u64 kVolume = 1ull << 30;
// kVolume must stay a multiple of this, since the senders write whole chunks: 2^30 / 65536 is
// exactly 16384 writes. Otherwise they would send more than the goal accounts for.
constexpr usize kChunk = 64 * 1024;
constexpr int kConnections = 200;

// The port stays 0, which lets the system pick a free one at bind. The caller has to read it back
// with getsockname before connecting.
sockaddr_in loopback_any() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Closing with a reset leaves no TIME_WAIT behind, so the loops can run as
// long as the harness wants without using up ports. Same on both sides.
void reset_on_close(int fd) {
  // Lingering is switched on with a time of zero, which makes close drop the connection at once
  // instead of going through the normal shutdown exchange.
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void Tarn_TcpThroughput(benchmark::State& st) {
  auto l = net::TcpListener::bind(net::SocketAddr(net::IpAddr(net::Ipv4Addr::LOCALHOST), 0)).unwrap();
  // Connecting before accept works on a single thread because the system completes the handshake
  // for a listening socket and queues the connection.
  auto tx = net::TcpStream::connect(l.local_addr().unwrap()).unwrap();
  // The cast acts as std::move, so the stream is moved out of the returned pair; the peer address
  // is dropped.
  auto rx = static_cast<std::pair<net::TcpStream, net::SocketAddr>&&>(l.accept().unwrap()).first;
  // A running total over all iterations, never reset, because the reader thread does not know
  // where one iteration ends.
  std::atomic<tarn::u64> received{0};
  // The thread uses these locals by reference, so it has to be joined before they go out of scope.
  std::thread reader([&] {
    std::vector<tarn::u8> buf(kChunk);
    for (;;) {
      auto n = rx.read(tarn::Slice<tarn::u8>(buf.data(), buf.size()));
      // A read of 0 bytes means the sender has shut down its side, which is the normal way for
      // this thread to end.
      if (n.is_err() || n.value() == 0) return;
      // Relaxed order is enough because the counter is only compared with the goal; no other data
      // is read on the strength of it.
      received.fetch_add(n.value(), std::memory_order_relaxed);
    }
  });
  std::vector<tarn::u8> chunk(kChunk, 0x5A);
  tarn::u64 goal = 0;
  for (auto _ : st) {
    for (tarn::u64 sent = 0; sent < kVolume; sent += kChunk)
      tx.write_all(tarn::Bytes(chunk.data(), chunk.size())).unwrap();
    // The goal grows with the running total: 1 GiB after the first iteration, 2 GiB after the
    // second. The wait that follows keeps bytes still in socket buffers from being left out of the
    // timing.
    goal += kVolume;
    while (received.load(std::memory_order_relaxed) < goal) std::this_thread::yield();
  }
  // Must come before the join: without the end of stream the reader would stay blocked in read and
  // join would not return.
  tx.shutdown(net::Shutdown::Write).unwrap();
  reader.join();
  st.counters["bytes_per_iteration"] = static_cast<double>(kVolume);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kVolume));
}
void Send_TcpThroughput(benchmark::State& st) {
  int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback_any();
  bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(l, 128);
  socklen_t len = sizeof a;
  // Overwrites a with the bound address including the port the system chose, which the connect
  // below needs.
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  int tx = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connect(tx, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int rx = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
  std::atomic<tarn::u64> received{0};
  std::thread reader([&] {
    std::vector<char> buf(kChunk);
    for (;;) {
      ssize_t n = recv(rx, buf.data(), buf.size(), 0);
      if (n <= 0) return;
      received.fetch_add(static_cast<tarn::u64>(n), std::memory_order_relaxed);
    }
  });
  std::vector<char> chunk(kChunk, 0x5A);
  tarn::u64 goal = 0;
  for (auto _ : st) {
    for (tarn::u64 sent = 0; sent < kVolume; sent += kChunk) {
      // send may take less than it was given. If it accepts 40000 of 65536 bytes, the next call
      // offers the remaining 25536 from that offset.
      usize off = 0;
      while (off < kChunk) {
        // MSG_NOSIGNAL turns a broken connection into an error return, where SIGPIPE would by
        // default end the process.
        ssize_t n = send(tx, chunk.data() + off, kChunk - off, MSG_NOSIGNAL);
        if (n < 0) std::abort();
        off += static_cast<usize>(n);
      }
    }
    goal += kVolume;
    while (received.load(std::memory_order_relaxed) < goal) std::this_thread::yield();
  }
  shutdown(tx, SHUT_WR);
  reader.join();
  // The descriptors are closed after the join because the reader uses rx until it ends.
  close(tx);
  close(rx);
  close(l);
  st.counters["bytes_per_iteration"] = static_cast<double>(kVolume);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kVolume));
}

void Tarn_ConnectAccept(benchmark::State& st) {
  auto l = net::TcpListener::bind(net::SocketAddr(net::IpAddr(net::Ipv4Addr::LOCALHOST), 0)).unwrap();
  // The address is looked up once before timing, so the loop contains just the connection work.
  net::SocketAddr addr = l.local_addr().unwrap();
  for (auto _ : st) {
    for (int i = 0; i < kConnections; ++i) {
      auto c = net::TcpStream::connect(addr).unwrap();
      auto s = static_cast<std::pair<net::TcpStream, net::SocketAddr>&&>(l.accept().unwrap()).first;
      // s is declared after c and so destroyed first, which means the end set to reset goes before
      // the other, as in the C loop.
      reset_on_close(s.as_raw_fd());
    }
  }
  st.counters["connections_per_iteration"] = kConnections;
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kConnections));
}
void C_ConnectAccept(benchmark::State& st) {
  int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback_any();
  bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(l, 128);
  socklen_t len = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  for (auto _ : st) {
    for (int i = 0; i < kConnections; ++i) {
      int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      while (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EINTR) {
      }
      sockaddr_storage peer;
      // accept4 overwrites this with the actual address length, so it is set again for every
      // connection.
      socklen_t plen = sizeof peer;
      int s = accept4(l, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_CLOEXEC);
      reset_on_close(s);
      // The accepted end closes first because it carries the reset option.
      close(s);
      close(c);
    }
  }
  close(l);
  st.counters["connections_per_iteration"] = kConnections;
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kConnections));
}

}  // namespace

BENCHMARK(Tarn_ParseIpv4);
BENCHMARK(InetPton_ParseIpv4);
BENCHMARK(Tarn_ParseIpv6);
BENCHMARK(InetPton_ParseIpv6);
BENCHMARK(Tarn_PrintIpv4);
BENCHMARK(InetNtop_PrintIpv4);
BENCHMARK(Tarn_PrintIpv6);
BENCHMARK(InetNtop_PrintIpv6);
// Wall-clock time is used because part of the work happens in the reader thread, which the
// benchmark thread's CPU time would miss.
BENCHMARK(Tarn_TcpThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Send_TcpThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tarn_ConnectAccept)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(C_ConnectAccept)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
