// Reading the process environment.
#pragma once
#include <string>

namespace morvek_platform {
// Value of the variable `name`; empty when unset.
std::string GetEnv(const std::string& name);
// As GetEnv, but the name is matched without regard to ASCII letter case
// (the first match in the environment wins).
std::string GetEnvAnyCase(const std::string& name);
}  // namespace morvek_platform
