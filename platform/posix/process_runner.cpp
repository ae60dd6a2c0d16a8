/*
 * Runs external programs with posix_spawnp. RunProcess waits for the program, collecting its
 * combined stdout and stderr through a pipe under an optional time-out. SpawnDetached starts a
 * program with its output discarded and reaps it on a background thread. Both build their
 * arguments with ArgVector and their child setup with TSpawnSetup, which must stay alive until
 * posix_spawnp returns, since the call reads the actions and attributes it holds.
 */
#include "platform/process_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace morvek_platform {
namespace {

// The pointers refer into `program` and `args`, so the vector is valid only while those strings
// live. The trailing nullptr ends argv.
std::vector<char*> ArgVector(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::string TrimControl(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    // Strips bytes 0 to 32 from both ends, such as spaces, tabs and newlines. Input made only of
    // such bytes becomes empty.
    return s.substr(b, e - b);
}

// Reads what is available now without blocking; false once the pipe is closed.
bool DrainPipe(int fd, std::string& buffer) {
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // EAGAIN means nothing more is ready yet, so the pipe counts as still open. Any other
        // error counts as closed.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// The child gets stdin from /dev/null, the given fd as stdout and stderr, its
// own process group (so a time-out kills its children too) and no other
// descriptors of ours.
struct TSpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    TSpawnSetup(int outFd) {
        posix_spawn_file_actions_init(&actions);
        // With stdin on /dev/null, a child that reads input sees end of file at once.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (outFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, outFd, 1);
            posix_spawn_file_actions_adddup2(&actions, outFd, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            // /dev/null is opened as stdout and then duplicated onto stderr, so both outputs are
            // discarded.
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Descriptors 3 and up are closed in the child only where this glibc call exists.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);
        // Group id 0 makes the child leader of a new group whose id is its pid, which is what
        // kill(-pid) targets later.
        posix_spawnattr_setpgroup(&attr, 0);
        sigset_t none, defaults;
        sigemptyset(&none);
        // main blocks SIGINT, SIGTERM and SIGHUP and ignores SIGPIPE. Those settings would pass to
        // the child, so the mask is emptied and SIGPIPE is reset to its default.
        posix_spawnattr_setsigmask(&attr, &none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
    }
    ~TSpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

bool RunProcess(const std::string& program, const std::vector<std::string>& args,
                long timeoutMs, std::string& output) {
    output.clear();
    if (program.empty()) return false;
    try {
        int fds[2];
        // The write end reaches the child only through the dup2 onto its stdout and stderr,
        // because both ends are O_CLOEXEC.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid_t pid = -1;
        int rc;
        {
            TSpawnSetup setup(fds[1]);
            auto argv = ArgVector(program, args);
            rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(),
                              environ);
        }
        // The parent closes its copy of the write end. Otherwise read would never return end of
        // file after the child exits.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return false;
        }
        // Non-blocking reads let DrainPipe return when the pipe is momentarily empty.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

        std::string buffer;
        auto start = std::chrono::steady_clock::now();
        bool pipeOpen = true, timedOut = false;
        int status = 0;
        bool reaped = false;
        // Each pass drains output, checks without blocking whether the child has exited, enforces
        // the time-out, then waits up to 25 ms for more output.
        for (;;) {
            if (pipeOpen) pipeOpen = DrainPipe(fds[0], buffer);
            pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                reaped = true;
                break;
            }
            if (w < 0 && errno != EINTR) break;
            // A timeoutMs of 0 or less means no limit.
            if (timeoutMs > 0) {
                auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
                if (elapsed > timeoutMs) {
                    // The whole process group is killed first, then the pid itself.
                    kill(-pid, SIGKILL);
                    kill(pid, SIGKILL);
                    timedOut = true;
                    break;
                }
            }
            if (pipeOpen) {
                pollfd p{fds[0], POLLIN, 0};
                poll(&p, 1, 25);
            } else {
                // Output is closed, so the program is about to end: check often.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (!reaped) {
            // After a kill or a failed check, the child is reaped here with a blocking wait.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        // What is still buffered; a grandchild holding the pipe open cannot block us.
        if (pipeOpen) DrainPipe(fds[0], buffer);
        close(fds[0]);
        // The output is returned even when the run fails or times out.
        output = TrimControl(buffer);
        if (timedOut) return false;
        // Only a normal exit with code 0 counts as success; death by a signal is a failure.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } catch (...) {
        // Exceptions from building strings and vectors end as false instead of escaping to the
        // caller.
        return false;
    }
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty()) return false;
    try {
        pid_t pid = -1;
        int rc;
        {
            // Passing -1 sends both outputs to /dev/null.
            TSpawnSetup setup(-1);
            auto argv = ArgVector(program, args);
            rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(),
                              environ);
        }
        if (rc != 0) return false;
        // The detached thread holds only the pid and blocks in waitpid, so the child is reaped
        // once it ends.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace morvek_platform
