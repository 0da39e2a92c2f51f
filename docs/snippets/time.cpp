// The examples of tarn::time in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [instant]
  auto start = tarn::time::Instant::now();
  tarn::thread::sleep(tarn::Duration::from_millis(5));
  tarn::Duration took = start.elapsed();  // at least 5 ms
  auto later = start + tarn::Duration::from_secs(1);
  bool ordered = later > start && (later - start) == tarn::Duration::from_secs(1);
  //! [instant]
  if (took < tarn::Duration::from_millis(5) || !ordered) return 1;

  //! [system_time]
  auto now = tarn::time::SystemTime::now();
  tarn::u64 secs = now.duration_since(tarn::time::UNIX_EPOCH).unwrap().as_secs();
  auto future = now + tarn::Duration::from_secs(60);
  auto backwards = now.duration_since(future);  // Err: future is later
  //! [system_time]
  if (secs < 1600000000 || !backwards.is_err() || backwards.error().duration() != tarn::Duration::from_secs(60))
    return 2;

  //! [duration]
  auto d = tarn::Duration::from_millis(1500);
  tarn::u64 whole = d.as_secs();                             // 1
  tarn::String shown = tarn::format("{:?}", d);              // "1.5s"
  auto none = tarn::Duration::zero().checked_sub(d);         // None; `zero() - d` panics
  tarn::Duration tripled = d * 3;                            // 4.5s
  //! [duration]
  if (whole != 1 || shown != "1.5s" || none.is_some() || tripled.as_millis() != 4500) return 3;
  return 0;
}

TARN_MAIN(run)
