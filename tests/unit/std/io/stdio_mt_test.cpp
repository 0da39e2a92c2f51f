// Per-thread redirection of printed output.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace io = tarn::std::io;
namespace stdio = tarn::std::io::stdio;

namespace {

// A sink appending to a shared string; clones write to the same string.
class Capture : public stdio::LocalOutput {
 public:
  explicit Capture(std::shared_ptr<std::string> s, bool reprint = false)
      : text(std::move(s)), reprint_(reprint) {}
  io::Result<usize> write(Bytes d) override {
    if (reprint_) tarn::print("{}", "");  // must reach the real stdout, not recurse
    text->append(d.begin(), d.end());
    return Ok(d.len());
  }
  io::Result<tarn::Unit> flush() override {
    ++flushes;
    return Ok();
  }
  // A clone shares the string but not the rest: its flush count starts at 0 and reprint_ falls
  // back to false, so a clone does not print from inside write.
  stdio::BoxLocalOutput clone_box() const override {
    return stdio::BoxLocalOutput::make<Capture>(text);
  }
  // Shared ownership keeps the string alive for as long as a sink in any thread holds it. Nothing
  // here locks it, so the tests join a writing thread before they read the text.
  std::shared_ptr<std::string> text;
  int flushes = 0;

 private:
  bool reprint_;
};

stdio::BoxLocalOutput capture(std::shared_ptr<std::string> s, bool reprint = false) {
  return stdio::BoxLocalOutput::make<Capture>(std::move(s), reprint);
}

TEST(Capture, PrintGoesToTheThreadsSink) {
  auto out = std::make_shared<std::string>();
  auto err = std::make_shared<std::string>();
  // set_print returns the sink it replaces. None is expected here because each test in this group
  // takes its sinks out again before it ends.
  EXPECT_TRUE(io::set_print(Some(capture(out))).is_none());
  EXPECT_TRUE(io::set_panic(Some(capture(err))).is_none());
  EXPECT_TRUE(stdio::testing::local_streams_used());
  tarn::println("x = {}", 5);
  tarn::print("{}{}", 'a', "b");
  tarn::eprintln("oops {}", -1);
  EXPECT_EQ(*out, "x = 5\nab");
  EXPECT_EQ(*err, "oops -1\n");

  // Other threads are untouched unless given clones.
  auto other = std::make_shared<std::string>();
  // The clones sit behind a shared_ptr so that the lambda can be copied and the child can still
  // move the two sinks out of the streams.
  auto handed = std::make_shared<stdio::LocalStreams>(stdio::clone_io());
  ASSERT_TRUE(handed->out.is_some());
  ASSERT_TRUE(handed->err.is_some());
  std::thread([handed] {
    (void)io::set_print(static_cast<Option<stdio::BoxLocalOutput>&&>(handed->out));
    (void)io::set_panic(static_cast<Option<stdio::BoxLocalOutput>&&>(handed->err));
    tarn::println("from child");
  }).join();
  // This thread was given no sink. It prints empty text, so the real stdout shows nothing, and the
  // check below proves that the string did not change either.
  std::thread([&] { tarn::print("{}", ""); }).join();
  EXPECT_EQ(*out, "x = 5\nabfrom child\n");

  auto prev = io::set_print(None);
  ASSERT_TRUE(prev.is_some());
  // The downcast holds because capture() built the sink as a Capture. The pointer is borrowed from
  // prev, which must outlive it.
  auto* c = static_cast<Capture*>(prev->get());
  EXPECT_EQ(c->flushes, 1);  // the replaced sink is flushed
  (void)io::set_panic(None);
}

TEST(Capture, SpawnedThreadsInheritTheSinks) {
  auto out = std::make_shared<std::string>();
  auto err = std::make_shared<std::string>();
  (void)io::set_print(Some(capture(out)));
  (void)io::set_panic(Some(capture(err)));
  auto child = tarn::std::thread::spawn([] {
    tarn::println("child out");
    tarn::eprintln("child err");
    // And on to a grandchild.
    (void)tarn::std::thread::spawn([] { tarn::println("grandchild out"); }).join();
  });
  EXPECT_TRUE(static_cast<decltype(child)&&>(child).join().is_ok());
  // The order is fixed because the child joins the grandchild before it returns, and the test
  // joins the child.
  EXPECT_EQ(*out, "child out\ngrandchild out\n");
  EXPECT_EQ(*err, "child err\n");
  (void)io::set_print(None);
  (void)io::set_panic(None);
}

TEST(Capture, ASinkThatPrintsDoesNotRecurse) {
  auto out = std::make_shared<std::string>();
  (void)io::set_print(Some(capture(out, true)));
  tarn::print("once");
  EXPECT_EQ(*out, "once");
  (void)io::set_print(None);
}

}  // namespace

namespace {

// Descriptor 1 becomes a pipe drained by a thread for the life of the value.
class CaptureFd1 {
 public:
  CaptureFd1() {
    (void)io::stdout().flush();
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) std::abort();
    saved_ = ::dup(1);
    ::dup2(p[1], 1);
    ::close(p[1]);
    // The thread takes the read end by value, since p is gone once the constructor returns. It
    // drains while others print, because a full pipe would block the writers. It also holds this,
    // so the object must stay in place until finish().
    reader_ = std::thread([this, r = p[0]] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(r, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
      ::close(r);
    });
  }
  // Restores descriptor 1 and waits for everything written.
  void finish() {
    (void)io::stdout().flush();
    ::dup2(saved_, 1);
    ::close(saved_);
    // The dup2 above closed the last write end, so read returns 0, the loop ends and text is
    // complete after the join.
    reader_.join();
  }
  std::string text;

 private:
  int saved_;
  // Destroying a joinable std::thread terminates the process, so finish() has to run once before
  // the value goes away.
  std::thread reader_;
};

TEST(StdoutThreads, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 4, kLines = 500;
  CaptureFd1 cap;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) tarn::println("thread {} line {} end", t, i);
    });
  for (auto& t : ts) t.join();
  cap.finish();
  int seen[kThreads] = {};
  size_t pos = 0, count = 0;
  while (pos < cap.text.size()) {
    size_t nl = cap.text.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    std::string line = cap.text.substr(pos, nl - pos);
    int t = -1, i = -1;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, tail), 3) << line;
    ASSERT_STREQ(tail, "end");
    // Checked before t is used as an index into seen.
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, seen[t]++);  // each thread's lines in its own order
    pos = nl + 1;
    ++count;
  }
  EXPECT_EQ(count, size_t(kThreads * kLines));
}

}  // namespace
