// Internal (the platform layer): programs use the public modules, not this header.
// The platform side of child processes.
#pragma once

#include "tarn/std/sys/unix/process/process_common.hpp"
#include "tarn/std/sys/unix/process/process_inner.hpp"

namespace tarn::std::sys::unix_::process {
using process_common::ChildPipes;
using process_common::ChildStdio;
using process_common::Command;
using process_common::CommandArgs;
using process_common::CStringArray;
using process_common::Stdio;
using process_common::StdioPipes;
using process_inner::ExitCode;
using process_inner::ExitStatus;
using process_inner::Process;
}  // namespace tarn::std::sys::unix_::process
