// A short walk through the runtime: arguments, growth of a vector, printing
// with templates, buffered reading and writing of files, a caught panic.
#include <fcntl.h>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

using namespace tarn;
namespace io = tarn::std::io;
using tarn::std::sys::unix_::FileDesc;

namespace {

#ifndef TARN_TOUR_SOURCE
#define TARN_TOUR_SOURCE "examples/tour.cpp"
#endif

io::Result<FileDesc> open_file(const char* path, int flags) {
  auto c = tarn::std::ffi::CString::new_(Str::from_c(path));
  if (c.is_err()) return Err(io::Error::from(static_cast<decltype(c)&&>(c).unwrap_err()));
  int fd = ::open(c.value().as_ptr(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return Err(io::Error::last_os_error());
  return Ok(FileDesc(fd));
}

// Counts the lines of this program's source and finds the longest one.
void read_own_source() {
  auto f = open_file(TARN_TOUR_SOURCE, O_RDONLY);
  if (f.is_err()) {
    println("could not open {}: {}", Str::from_c(TARN_TOUR_SOURCE), f.error());
    return;
  }
  io::BufReader<FileDesc> r(static_cast<decltype(f)&&>(f).value());
  String line;
  usize lines = 0, longest = 0;
  for (;;) {
    line.clear();
    auto n = r.read_line(line);
    if (n.is_err()) {
      println("read failed: {}", n.error());
      return;
    }
    if (n.value() == 0) break;
    ++lines;
    if (line.len() > longest) longest = line.len();
  }
  println("this tour is {} lines long; the longest has {} bytes", lines, longest);
}

// Writes a small table through a BufWriter and reads it back.
void write_a_file() {
  const char* path = "/tmp/tarn_tour_table.txt";
  {
    auto f = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (f.is_err()) {
      println("could not create {}: {}", Str::from_c(path), f.error());
      return;
    }
    io::BufWriter<FileDesc> w(static_cast<decltype(f)&&>(f).value());
    for (u32 k = 1; k <= 5; ++k) {
      auto r = w.write_fmt(format_args("{:>2} squared is {:>3}\n", k, k * k));
      if (r.is_err()) println("write failed: {}", r.error());
    }
    if (w.flush().is_err()) println("flush failed");
  }
  auto f = open_file(path, O_RDONLY);
  if (f.is_err()) return;
  String text;
  auto n = io::BufReader<FileDesc>(static_cast<decltype(f)&&>(f).value()).read_to_string(text);
  println("wrote {} bytes to {}:\n{}", n.is_ok() ? n.value() : 0, Str::from_c(path), text.as_str());
  ::unlink(path);
}

// A panic unwinds to the nearest catcher, running destructors on the way;
// the hook has reported it on standard error by then.
void catching_a_panic() {
  println("catching a panic:");
  auto caught = tarn::std::panic::catch_unwind([] {
    Vec<u64> small;
    small.push(1);
    return small[7];
  });
  if (caught.is_err()) {
    const String* msg = caught.error().downcast_ref<String>();
    println("  caught: {}", msg ? msg->as_str() : Str("a payload of another type"));
  }
}

int tour() {
  println("arguments:");
  auto args = tarn::std::sys::unix_::args::args();
  usize i = 0;
  while (auto a = args.next()) {
    println("  {}: {:?}", i++, tarn::std::ffi::OsStr::from_bytes(a->as_bytes()));
  }

  print("growing a Vec<u64>:");
  Vec<u64> v;
  usize last_cap = v.capacity();
  for (u64 k = 0; k < 100; ++k) {
    v.push(k * k);
    if (v.capacity() != last_cap) {
      last_cap = v.capacity();
      print(" {}", last_cap);
    }
  }
  u64 sum = 0;
  for (u64 x : v) sum += x;
  println("\nsum of squares below 100: {}", sum);

  read_own_source();
  write_a_file();
  eprintln("(this line went to standard error)");
  catching_a_panic();
  return 0;
}

}  // namespace

TARN_MAIN(tour)
