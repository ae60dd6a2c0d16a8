// Starting outside programs without a shell: every argument travels as one
// value, so nothing in it is ever parsed by a command interpreter.
#pragma once
#include <string>
#include <vector>

namespace morvek_platform {

// Runs `program` (a path, or a name looked up in PATH) with `args`, standard
// output and standard error joined in one pipe. A time-out above 0 kills the
// program (and anything it started) once that many milliseconds have passed.
// `output` receives everything captured, trimmed of blanks and control
// characters. True only when the program ran to its end with exit code 0.
// Never throws.
bool RunProcess(const std::string& program, const std::vector<std::string>& args,
                long timeoutMs, std::string& output);

// Starts `program` without waiting for it; its output goes nowhere and it is
// reaped in the background. True when it could be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace morvek_platform
