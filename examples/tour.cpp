// A short walk through the runtime, with the public names only: arguments,
// a growing vector, your own type in a template, a pool of threads summing
// under a Mutex, a file in the temporary directory written and read back,
// a caught panic and a backtrace.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

#ifndef TARN_TOUR_SOURCE
#define TARN_TOUR_SOURCE "examples/tour.cpp"
#endif

namespace {

void arguments() {
  tarn::println("arguments:");
  tarn::usize i = 0;
  for (auto arg : tarn::env::args_os()) tarn::println("  {}: {:?}", i++, arg);
}

void growing_a_vec() {
  tarn::print("growing a Vec<u64>, capacities:");
  tarn::Vec<tarn::u64> v;
  tarn::usize last_cap = v.capacity();
  for (tarn::u64 k = 0; k < 100; ++k) {
    v.push(k * k);
    if (v.capacity() != last_cap) {
      last_cap = v.capacity();
      tarn::print(" {}", last_cap);
    }
  }
  tarn::u64 sum = 0;
  for (tarn::u64 x : v) sum += x;
  tarn::println("\nsum of the squares below 100: {}", sum);
}

// Your own type: two member functions make it printable everywhere.
struct Celsius {
  double degrees;
  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const { return tarn::write(f, "{:.1}°C", degrees); }
  tarn::fmt::Result fmt_debug(tarn::fmt::Formatter& f) const {
    return f.debug_tuple("Celsius").field(degrees).finish();
  }
};

// Any T with a Display form, in one line.
template <class T>
void show_all(tarn::Str title, tarn::Slice<const T> items) {
  tarn::print("{}:", title);
  for (const T& x : items) tarn::print(" {}", x);
  tarn::println();
}

void your_type_in_a_template() {
  tarn::Vec<Celsius> week = {Celsius{21.5}, Celsius{19.0}, Celsius{23.4}};
  show_all<Celsius>("temperatures", week);
  show_all<int>("and plain ints", tarn::Vec<int>{1, 2, 3});
  tarn::println("the first, as Debug: {:?}", week[0]);
}

// Four workers take chunks of a range from a shared counter until it runs
// out, and add their partial sums into a shared total.
void a_thread_pool() {
  constexpr tarn::u64 N = 1'000'000, CHUNK = 1'000;
  struct Work {
    tarn::sync::Mutex<tarn::u64> next{1};
    tarn::sync::Mutex<tarn::u64> total{0};
  };
  auto work = tarn::Arc<Work>::new_();
  tarn::Vec<tarn::thread::JoinHandle<tarn::u64>> workers;
  for (int w = 0; w < 4; ++w) {
    auto mine = work.clone();
    workers.push(tarn::thread::spawn([mine] {
      tarn::u64 chunks = 0;
      for (;;) {
        tarn::u64 from;
        {
          auto next = mine->next.lock().unwrap();
          if (*next > N) return chunks;
          from = *next;
          *next += CHUNK;
        }
        tarn::u64 partial = 0;
        for (tarn::u64 k = from; k < from + CHUNK && k <= N; ++k) partial += k;
        *mine->total.lock().unwrap() += partial;
        ++chunks;
      }
    }));
  }
  tarn::u64 chunks = 0;
  for (auto& w : workers) chunks += w.join().unwrap();
  tarn::println("4 threads summed 1..={} in {} chunks: {}", N, chunks, *work->total.lock().unwrap());
}

tarn::io::Result<tarn::Unit> a_file() {
  // This program's own source, read in one call.
  tarn::String source = TARN_TRY(tarn::fs::read_to_string(TARN_TOUR_SOURCE));
  tarn::usize lines = 0;
  for (char c : source.as_str()) lines += c == '\n';
  tarn::println("this tour's source has {} lines", lines);

  // A table written through a BufWriter into the temporary directory.
  tarn::PathBuf path = tarn::env::temp_dir().join("tarn_tour_table.txt");
  {
    tarn::io::BufWriter<tarn::fs::File> w(TARN_TRY(tarn::fs::File::create(path)));
    for (tarn::u32 k = 1; k <= 5; ++k) TARN_TRY(tarn::write(w, "{:>2} squared is {:>3}\n", k, k * k));
    TARN_TRY(w.flush());
  }
  tarn::String text = TARN_TRY(tarn::fs::read_to_string(path));
  tarn::print("wrote {} bytes to {}:\n{}", text.len(), path.display(), text);
  TARN_TRY(tarn::fs::remove_file(path));
  return tarn::Ok();
}

// A panic unwinds to the nearest catcher, running destructors on the way;
// the hook has reported it on standard error by then.
void catching_a_panic() {
  tarn::println("catching a panic:");
  auto caught = tarn::catch_unwind([] {
    tarn::Vec<tarn::u64> small = {1};
    return small[7];
  });
  if (caught.is_err()) {
    const tarn::String* msg = caught.error().downcast_ref<tarn::String>();
    tarn::println("  caught: {}", msg ? msg->as_str() : tarn::Str("a payload of another type"));
  }
}

// The stack as it is here: names, files and lines from the debug information.
[[gnu::noinline]] void a_backtrace() {
  tarn::println("a backtrace of this point:");
  tarn::print("{}", tarn::backtrace::Backtrace::force_capture());
}

int tour() {
  arguments();
  growing_a_vec();
  your_type_in_a_template();
  a_thread_pool();
  auto files = a_file();
  if (files.is_err()) tarn::println("files: {}", files.error());
  tarn::eprintln("(this line went to standard error)");
  catching_a_panic();
  a_backtrace();
  return 0;
}

}  // namespace

TARN_MAIN(tour)
