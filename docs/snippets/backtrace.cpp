// The examples of backtraces and the panic hook in the reference. A wrong
// result exits non-zero.
#include <tarn/backtrace.hpp>
#include <tarn/main.hpp>
#include <tarn/panic.hpp>
#include <tarn/std.hpp>

static tarn::sync::Mutex<tarn::String> last_report;

static int run() {
  //! [hook]
  // A hook of our own: it keeps the report instead of printing it.
  tarn::set_hook([](const tarn::PanicInfo& info) {
    *last_report.lock().unwrap() = tarn::format("{}", info);  // "panicked at 'disk full', file:line:col"
  });
  auto r = tarn::catch_unwind([] { tarn::panic("disk full"); });
  auto ours = tarn::take_hook();  // the default hook is back
  //! [hook]
  if (!r.is_err() || ours.is_default()) return 1;
  tarn::String report = last_report.lock().unwrap()->clone();
  if (!tarn::str::starts_with(report.as_str(), "panicked at 'disk full', ")) return 2;

  //! [backtrace]
  namespace bt = tarn::backtrace;
  bt::Backtrace here = bt::Backtrace::force_capture();  // addresses only: cheap
  tarn::String shown = tarn::format("{}", here);         // resolved now: "   0: run\n             at ..."
  tarn::String full = tarn::format("{:#}", here);        // every frame, with addresses
  // capture() captures only when TARN_LIB_BACKTRACE or TARN_BACKTRACE asks.
  bt::Backtrace maybe = bt::Backtrace::capture();
  //! [backtrace]
  if (here.status() != bt::BacktraceStatus::Captured || here.frame_count() == 0 || full.len() < shown.len())
    return 3;
  if (maybe.status() != (bt::Backtrace::enabled() ? bt::BacktraceStatus::Captured : bt::BacktraceStatus::Disabled))
    return 4;
  if (tarn::format("{}", bt::Backtrace::disabled()) != "disabled backtrace") return 5;
  return 0;
}

TARN_MAIN(run)
