// A loopback port that was free a moment ago, for servers started by tests.
#pragma once
#include <cstdint>

namespace testsupport {
// Asks the kernel for an unused port; with `span` > 1 the following ports are
// checked free as well (for servers that walk upward from a busy port).
uint16_t FreePort(int span = 1);
}  // namespace testsupport
