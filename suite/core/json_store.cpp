/*
 * Reads and writes whole JSON documents as files. Load returns a caller-supplied fallback when the
 * file is absent, unreadable or of the wrong top-level kind. A file that fails to parse is first
 * moved aside under a timestamped name so a later save cannot overwrite it. Save writes indented
 * JSON with CRLF line ends to a uniquely named temporary file, flushes it and renames it over the
 * target, so a reader sees either the old file or the new one whole. A hook, swapped under a
 * mutex, is called with the temporary path just before that rename.
 */
#include "suite/core/json_store.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"

namespace morvek_store_file {
namespace {

std::mutex g_hookMutex;
std::function<void(const std::string&)> g_beforeRename;
// Together with the process id, this counter keeps temporary names unique across threads and
// processes.
std::atomic<unsigned long> g_tempCounter{0};

bool ReadWholeFile(const std::string& path, std::string& text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    // EINTR is retried. Any other read error returns false, leaving partial text appended to the
    // caller's string.
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

bool FileExists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

std::string StampText() {
    std::string t = morvek_clock::LocalDateTime(morvek_clock::Now());  // yyyy-mm-dd hh:nn:ss
    std::string out;
    for (char c : t)
        if (c >= '0' && c <= '9') out += c;
    // The digits yyyymmddhhnnss become yyyymmdd-hhnnss.
    return out.substr(0, 8) + "-" + out.substr(8);
}

void MoveAside(const std::string& path) {
    std::string target = path + ".corrupt-" + StampText();
    std::string candidate = target;
    // Suffixes -1 to -999 are tried in turn. If all of them exist, the last one is used anyway.
    for (int i = 1; FileExists(candidate) && i < 1000; ++i) candidate = target + "-" + std::to_string(i);
    // ENOENT means the file has already gone. Any other failure is only logged, and Load still
    // returns the fallback.
    if (std::rename(path.c_str(), candidate.c_str()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "could not move aside unreadable store %s: %s\n", path.c_str(),
                     std::strerror(errno));
}

std::string FolderOf(const std::string& path) {
    auto p = path.find_last_of('/');
    // For example, "a.json" gives ".", "/a.json" gives "/" and "data/a.json" gives "data".
    return p == std::string::npos ? "." : (p == 0 ? "/" : path.substr(0, p));
}

void WriteAll(int fd, const std::string& data, const std::string& path) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Could not write " + path + ": " + std::strerror(errno));
        }
        // write may accept fewer bytes than asked, so the loop continues from where it stopped.
        done += static_cast<size_t>(n);
    }
}

}  // namespace

TJson Load(const std::string& path, TKind kind, const TJson& fallback) {
    std::string text;
    // A missing or unreadable file returns the fallback without being moved aside.
    if (!FileExists(path) || !ReadWholeFile(path, text)) return fallback;
    TJson parsed = TJson::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        MoveAside(path);
        return fallback;
    }
    bool fits = kind == TKind::Object ? parsed.is_object() : parsed.is_array();
    // A document of the wrong kind returns the fallback but is left in place.
    return fits ? parsed : fallback;
}

void Save(const std::string& path, const TJson& content) {
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    std::string lf = content.dump(2, ' ', false, TJson::error_handler_t::replace);
    std::string text;
    // An extra sixteenth is reserved as room for the inserted carriage returns.
    text.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') text += '\r';
        text += c;
    }
    std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" +
                       std::to_string(g_tempCounter.fetch_add(1));
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("Could not write " + path + ": " + std::strerror(errno));
    try {
        WriteAll(fd, text, path);
        if (fsync(fd) != 0)
            throw std::runtime_error("Could not flush " + path + ": " + std::strerror(errno));
        close(fd);
        fd = -1;
        // The hook is copied under the lock and called without it, so a hook can call
        // SetBeforeRenameHook without deadlocking.
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(g_hookMutex);
            hook = g_beforeRename;
        }
        if (hook) hook(temp);
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            throw std::runtime_error("Could not replace " + path + ": " + std::strerror(errno));
    } catch (...) {
        // On any failure the temporary file is closed and removed, and the target file is left
        // untouched.
        if (fd >= 0) close(fd);
        unlink(temp.c_str());
        throw;
    }
    int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The directory is flushed so the rename itself is on disk. Failure here is ignored.
        fsync(dir);
        close(dir);
    }
}

void SetBeforeRenameHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_beforeRename = std::move(hook);
}

}  // namespace morvek_store_file
