// Runs a test program from tests/programs as a child process and reports how
// it ended and what it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace harness {

enum class Stdio {
  Pipe,        // stdin: fed from `input`; stdout/stderr: captured
  Closed,      // the descriptor is closed when the program starts
  DevNull,     // /dev/null
  DevFull,     // /dev/full: writes fail with ENOSPC
  BrokenPipe,  // a pipe whose other end is already closed
  Inherit,     // the test's own descriptor
};

struct Options {
  std::vector<std::string> args;                            // after argv[0]
  std::vector<std::pair<std::string, std::string>> env;     // added to the environment
  std::vector<std::string> unset_env;
  Stdio in = Stdio::Pipe, out = Stdio::Pipe, err = Stdio::Pipe;
  std::string input;
  int timeout_seconds = 60;
};

struct Outcome {
  bool exited = false;  // else killed by `signal`
  int code = -1;
  int signal = 0;
  std::string out, err;
};

// The path of a test program by name.
std::string program_path(const std::string& name);
Outcome run(const std::string& name, const Options& opts = {});
Outcome run_path(const std::string& path, const Options& opts);

}  // namespace harness
