// Processes: `tarn::process::Command` describes a program to run (its
// arguments, environment, directory and standard streams), then runs it to
// its end or starts it and hands back a `Child`.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static tarn::io::Result<tarn::Unit> run_processes() {
  using tarn::process::Command;
  using tarn::process::Stdio;

  // Run to the end and collect what it printed and how it ended.
  auto out = TARN_TRY(Command("sh", {"-c", "echo to stdout; echo to stderr >&2; exit 3"}).output());
  tarn::println("{}, code {:?}", out.status, out.status.code());
  tarn::println("stdout {:?}, stderr {:?}", tarn::String::from_utf8_lossy(out.stdout.as_slice()).as_str(),
                tarn::String::from_utf8_lossy(out.stderr.as_slice()).as_str());

  // Arguments are passed as they are: no shell splits or expands them.
  auto echo = TARN_TRY(Command("printf").args({"[%s]", "two words", "$HOME"}).output());
  tarn::println("{}", tarn::String::from_utf8_lossy(echo.stdout.as_slice()).as_str());

  // The environment, changed for the child only.
  auto env = TARN_TRY(Command("sh", {"-c", "echo $GREETING"}).env("GREETING", "hello").output());
  tarn::print("child saw: {}", tarn::String::from_utf8_lossy(env.stdout.as_slice()).as_str());

  // A pipe into the child: write its input, then collect its output.
  auto child = TARN_TRY(Command("tr", {"a-z", "A-Z"}).stdin(Stdio::piped()).stdout(Stdio::piped()).spawn());
  TARN_TRY(tarn::write(*child.stdin, "shout this\n"));
  child.stdin.reset();  // closing our end ends the child's input
  auto shouted = TARN_TRY(child.wait_with_output());
  tarn::print("tr wrote: {}", tarn::String::from_utf8_lossy(shouted.stdout.as_slice()).as_str());

  // A program that is not there is an error value, not a crash.
  auto missing = Command("no-such-program-here").status();
  tarn::println("missing program: {:?}", missing.error().kind());
  return tarn::Ok();
}

static int run() {
  auto r = run_processes();
  if (r.is_err()) {
    tarn::eprintln("processes: {}", r.error());
    return 1;
  }
  return 0;
}

TARN_MAIN(run)
