// FileDesc over real descriptors: reads, writes, positioned I/O, the
// close-on-exec flag, and a blocking read interrupted by a real signal.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../../io/scripted.hpp"

namespace io = tarn::std::io;
using tarn::std::sys::unix_::FileDesc;
using scripted::bytes;
using scripted::str;

namespace {

// Each member owns its end, so both close when the Pipe goes out of scope. A failed pipe2 aborts,
// because a constructor cannot use the ASSERT macros that return early.
struct Pipe {
  FileDesc r{-1}, w{-1};
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    r = FileDesc(fds[0]);
    w = FileDesc(fds[1]);
  }
};

// Pass only an open descriptor: on failure fcntl gives -1, which has the FD_CLOEXEC bit set and
// would read as true.
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(FileDesc, ReadWriteOverAPipe) {
  Pipe p;
  EXPECT_EQ(p.w.write(bytes("hello")).unwrap(), 5u);
  std::string a = "ab", b = "cd";
  io::IoSlice s[2] = {io::IoSlice(bytes(a)), io::IoSlice(bytes(b))};
  EXPECT_EQ(p.w.write_vectored(tarn::Slice<const io::IoSlice>(s, 2)).unwrap(), 4u);
  EXPECT_TRUE(p.w.is_write_vectored());
  u8 buf[16];
  // The pipe holds "helloabcd". This read takes "hel"; of the six bytes left, "lo" fills x and
  // "abcd" goes to the front of y.
  EXPECT_EQ(p.r.read(tarn::Slice<u8>(buf, 3)).unwrap(), 3u);
  u8 x[2], y[16];
  io::IoSliceMut m[2] = {io::IoSliceMut(tarn::Slice<u8>(x, 2)),
                         io::IoSliceMut(tarn::Slice<u8>(y, 16))};
  EXPECT_EQ(p.r.read_vectored(tarn::Slice<io::IoSliceMut>(m, 2)).unwrap(), 6u);
  EXPECT_EQ(std::string(buf, buf + 3) + std::string(x, x + 2) + std::string(y, y + 4),
            "helloabcd");
  // Assigning over the only write end closes it, so read_to_end meets end of file and returns 0
  // instead of blocking.
  p.w = FileDesc(-1);
  Vec<u8> rest;
  EXPECT_EQ(p.r.read_to_end(rest).unwrap(), 0u);
}

TEST(FileDesc, ErrorsAreOsErrors) {
  FileDesc bad(-1);
  u8 buf[1];
  auto r = bad.read(tarn::Slice<u8>(buf, 1));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().raw_os_error(), EBADF);
  Pipe p;
  ASSERT_TRUE(p.r.set_nonblocking(true).is_ok());
  // The pipe is empty but its write end is still open in p, so the read fails with EAGAIN; with no
  // writer left it would return 0 instead.
  auto w = p.r.read(tarn::Slice<u8>(buf, 1));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.error().kind(), io::ErrorKind::WouldBlock);
  ASSERT_TRUE(p.r.set_nonblocking(false).is_ok());
  EXPECT_EQ(::fcntl(p.r.raw(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(FileDesc, PositionedIo) {
  std::string path = std::string(testing::TempDir()) + "tarn_fd_" + std::to_string(getpid());
  FileDesc f(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_GE(f.raw(), 0);
  // Writing at offset 6 first leaves a six-byte gap that the next write fills, for 11 bytes in
  // all.
  EXPECT_EQ(f.write_at(bytes("world"), 6).unwrap(), 5u);
  EXPECT_EQ(f.write_at(bytes("hello "), 0).unwrap(), 6u);
  u8 buf[5];
  EXPECT_EQ(f.read_at(tarn::Slice<u8>(buf, 5), 6).unwrap(), 5u);
  EXPECT_EQ(std::string(buf, buf + 5), "world");
  Vec<u8> all;
  EXPECT_EQ(f.read_to_end(all).unwrap(), 11u);  // the offset never moved
  EXPECT_EQ(str(all.as_slice()), "hello world");
  ::unlink(path.c_str());
}

TEST(FileDesc, CloseOnExec) {
  int raw[2];
  ASSERT_EQ(::pipe(raw), 0);  // deliberately without the flag
  FileDesc a(raw[0]), b(raw[1]);
  EXPECT_FALSE(a.get_cloexec().unwrap());
  ASSERT_TRUE(a.set_cloexec().is_ok());
  EXPECT_TRUE(a.get_cloexec().unwrap());
  ASSERT_TRUE(a.set_cloexec().is_ok());  // already set: stays set
  EXPECT_TRUE(cloexec(a.raw()));

  // The close-on-exec flag belongs to the descriptor, not the open file, so the copy can have it
  // while b stays without.
  FileDesc d = b.duplicate().unwrap();
  EXPECT_NE(d.raw(), b.raw());
  EXPECT_TRUE(cloexec(d.raw()));
  EXPECT_FALSE(cloexec(b.raw()));
  EXPECT_TRUE(d.get_cloexec().unwrap());
}

TEST(FileDesc, DropClosesAndIntoRawDoesNot) {
  int raw[2];
  ASSERT_EQ(::pipe2(raw, O_CLOEXEC), 0);
  { FileDesc a(raw[0]); }
  EXPECT_EQ(::fcntl(raw[0], F_GETFD), -1);
  FileDesc b(raw[1]);
  // Once into_raw has released the number, destroying b or anything moved from it must leave that
  // descriptor open.
  int kept = b.into_raw();
  { FileDesc gone = static_cast<FileDesc&&>(b); }
  EXPECT_NE(::fcntl(kept, F_GETFD), -1);
  ::close(kept);
}

// The empty body is enough: a caught signal interrupts the read, whereas the default action of
// SIGUSR1 would end the process.
void on_signal(int) {}

// Keeps signalling the reader thread until told to stop, so a signal always
// lands while the read is blocked whatever the scheduling.
class Interrupter {
 public:
  explicit Interrupter(pthread_t target) : target_(target) {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sa.sa_flags = 0;  // no SA_RESTART: the blocked read must fail with EINTR
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, &old_);
  }
  // Join the spawned thread before this runs, or a late SIGUSR1 would meet the restored action.
  ~Interrupter() { sigaction(SIGUSR1, &old_, nullptr); }
  // Sends signals until `stop` is set, running `between` every few rounds.
  template <class F>
  std::thread spawn(std::atomic<bool>& stop, F between) {
    // The thread keeps references to this object and to stop, so both must outlive it; between is
    // copied in.
    return std::thread([this, &stop, between]() mutable {
      for (int round = 0; !stop.load(); ++round) {
        pthread_kill(target_, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        between(round);
      }
    });
  }

 private:
  pthread_t target_;
  struct sigaction old_;
};

TEST(FileDescSignals, PlainReadReportsInterrupted) {
  Pipe p;
  Interrupter intr(pthread_self());
  std::atomic<bool> stop{false};
  auto t = intr.spawn(stop, [](int) {});
  u8 buf[4];
  // Nothing is written and the write end stays open, so only a signal can end this read.
  auto r = p.r.read(tarn::Slice<u8>(buf, 4));
  stop = true;
  t.join();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::Interrupted);
  EXPECT_EQ(*r.error().raw_os_error(), EINTR);
}

TEST(FileDescSignals, ReadExactAndReadToEndRetry) {
  Pipe p;
  Interrupter intr(pthread_self());
  std::atomic<bool> stop{false};
  // Data arrives in pieces between signals, then the writer closes.
  auto t = intr.spawn(stop, [&p](int round) {
    if (round == 5) (void)p.w.write(bytes("abc"));
    if (round == 10) (void)p.w.write(bytes("def"));
    if (round == 15) (void)p.w.write(bytes("tail"));
    if (round == 20) p.w = FileDesc(-1);
  });
  u8 buf[6];
  // The six bytes come as "abc" in round 5 and "def" in round 10, with signals in between, so
  // read_exact must both retry and continue a partial fill. read_to_end then gathers "tail" until
  // the close in round 20.
  auto exact = p.r.read_exact(tarn::Slice<u8>(buf, 6));
  Vec<u8> rest;
  auto all = p.r.read_to_end(rest);
  // Set only after both reads, since stopping earlier could end the rounds before the writer
  // closes.
  stop = true;
  t.join();
  ASSERT_TRUE(exact.is_ok());
  EXPECT_EQ(std::string(buf, buf + 6), "abcdef");
  ASSERT_TRUE(all.is_ok());
  EXPECT_EQ(str(rest.as_slice()), "tail");
}

}  // namespace
