/*
 * Tests for the platform helpers. RunProcess must capture both streams, succeed only on exit 0,
 * pass arguments literally and kill on time-out; the LAN prefix rule and Terminate interrupting a
 * thread's SleepFor are checked as well.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/lan_address.h"
#include "platform/process_runner.h"
#include "platform/thread.h"

using namespace morvek_platform;
using Clock = std::chrono::steady_clock;

TEST(TProcessRunner, CapturesBothStreamsAndExitCode) {
    std::string out;
    EXPECT_TRUE(RunProcess("sh", {"-c", "echo out; echo err >&2"}, 5000, out));
    // Both streams are merged and the trailing newline is dropped; a nonzero exit and a missing
    // program both give false, and the missing program leaves the output empty.
    EXPECT_EQ(out, "out\nerr");
    EXPECT_FALSE(RunProcess("sh", {"-c", "echo failing; exit 3"}, 5000, out));
    EXPECT_EQ(out, "failing");
    EXPECT_FALSE(RunProcess("/no/such/program", {}, 1000, out));
    EXPECT_EQ(out, "");
}

TEST(TProcessRunner, ArgumentsAreNeverInterpreted) {
    std::string out;
    // Each argument reaches printf unchanged, so "$(id)" and ";" come back literally.
    EXPECT_TRUE(RunProcess("printf", {"%s|", "a b", "$(id)", "x;y"}, 5000, out));
    EXPECT_EQ(out, "a b|$(id)|x;y|");
}

TEST(TProcessRunner, TimeOutKillsProgramAndItsChildren) {
    std::string out;
    auto start = Clock::now();
    // With a 300 ms limit, the call must return in under 2 s despite the 30 s sleep, and the
    // output written before the kill is kept.
    EXPECT_FALSE(RunProcess("sh", {"-c", "echo started; sleep 30; echo never"}, 300, out));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(out, "started");
}

TEST(TLanAddress, PrefixRule) {
    for (const char* yes : {"192.168.0.5", "10.1.2.3", "172.99.0.1"}) EXPECT_TRUE(IsLanCandidate(yes));
    for (const char* no : {"127.0.0.1", "169.254.1.1", "8.8.8.8", "1.10.0.1"})
        EXPECT_FALSE(IsLanCandidate(no));
    std::string lan = DetectLanAddress();
    EXPECT_TRUE(lan == "127.0.0.1" || IsLanCandidate(lan)) << lan;
}

namespace {
class TSleeper : public TPlatformThread {
public:
    ~TSleeper() override {
        Terminate();
        WaitFor();
    }
    bool woke = false;

protected:
    // The test expects SleepFor to return false when Terminate cuts the sleep short, which sets
    // woke.
    void Execute() override { woke = !SleepFor(60000); }
};
}  // namespace

TEST(TPlatformThread, TerminateWakesALongSleep) {
    TSleeper t;
    ASSERT_TRUE(t.Start());
    auto start = Clock::now();
    t.Terminate();
    t.WaitFor();
    EXPECT_TRUE(t.woke);
    // A Terminate right after Start must end the 60 s sleep in under a second.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
}
