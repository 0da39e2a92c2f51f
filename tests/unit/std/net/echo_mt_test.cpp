// A TCP echo server on loopback fed through `incoming`, with 64 concurrent
// clients sending 16 MiB each; every byte that comes back is checked.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace net = tarn::std::net;
namespace io = tarn::std::io;
using net::IpAddr;
using net::Ipv4Addr;
using net::Shutdown;
using net::SocketAddr;
using net::TcpListener;
using net::TcpStream;

namespace {

constexpr int CLIENTS = 64;
constexpr usize PER_CLIENT = 16u << 20;
constexpr usize CHUNK = 64 * 1024;

// Client k's stream repeats its own random table with a prime period, so a
// chunk lost, repeated, reordered or crossed with another client's shows,
// and any window of the stream is one contiguous run of the table.
constexpr usize PERIOD = 99991;
std::vector<u8> table_for(int k) {
  std::vector<u8> t(PERIOD + CHUNK);
  u64 x = 0x9E3779B97F4A7C15ull * static_cast<u64>(k + 1);
  for (usize i = 0; i < PERIOD; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    t[i] = static_cast<u8>(x);
  }
  for (usize i = PERIOD; i < t.size(); ++i) t[i] = t[i - PERIOD];
  return t;
}

TEST(TcpEcho, SixtyFourClientsThroughIncoming) {
  TcpListener listener = TcpListener::bind(SocketAddr(IpAddr(Ipv4Addr::LOCALHOST), 0)).unwrap();
  SocketAddr addr = listener.local_addr().unwrap();

  std::vector<std::thread> handlers;
  std::thread acceptor([&] {
    int accepted = 0;
    for (auto s : listener.incoming()) {
      ASSERT_TRUE(s.is_ok());
      handlers.emplace_back([stream = static_cast<TcpStream&&>(s.value())]() mutable {
        std::vector<u8> buf(CHUNK);
        for (;;) {
          usize n = stream.read(Slice<u8>(buf.data(), buf.size())).unwrap();
          if (n == 0) break;
          stream.write_all(Bytes(buf.data(), n)).unwrap();
        }
        stream.shutdown(Shutdown::Write).unwrap();
      });
      if (++accepted == CLIENTS) break;
    }
  });

  std::atomic<usize> verified{0};
  std::vector<std::thread> clients;
  for (int k = 0; k < CLIENTS; ++k) {
    clients.emplace_back([k, addr, &verified] {
      TcpStream s = TcpStream::connect(addr).unwrap();
      TcpStream reader = s.try_clone().unwrap();
      // Reading on its own thread, so neither side's buffers can fill up.
      std::vector<u8> table = table_for(k);
      std::thread rx([k, &reader, &verified, &table] {
        std::vector<u8> buf(CHUNK);
        usize got = 0;
        for (;;) {
          usize n = reader.read(Slice<u8>(buf.data(), buf.size())).unwrap();
          if (n == 0) break;
          ASSERT_EQ(std::memcmp(buf.data(), table.data() + got % PERIOD, n), 0)
              << "client " << k << " at " << got;
          got += n;
        }
        EXPECT_EQ(got, PER_CLIENT) << "client " << k;
        verified += got;
      });
      for (usize off = 0; off < PER_CLIENT; off += CHUNK)
        s.write_all(Bytes(table.data() + off % PERIOD, CHUNK)).unwrap();
      s.shutdown(Shutdown::Write).unwrap();
      rx.join();
    });
  }
  for (auto& c : clients) c.join();
  acceptor.join();
  for (auto& h : handlers) h.join();
  EXPECT_EQ(verified.load(), PER_CLIENT * CLIENTS);
}

}  // namespace
