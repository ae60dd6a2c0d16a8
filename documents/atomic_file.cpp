/*
 * Writes a document to a hidden temporary file beside the target, then on Commit flushes it to
 * disk, closes it and renames it over the target. Destroying the object without a successful
 * Commit deletes the temporary file, so a failed export leaves any earlier target untouched. Write
 * collects text in a string and passes it to the FILE only once 64 KiB have built up, so Commit
 * must write the remaining tail before syncing. After the rename the folder is synced too, so the
 * new directory entry is on disk as well.
 */
#include "documents/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace morvek_doc {

namespace {
constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}
// Splits off the folder part: "out/r.html" gives "out", "/r.html" gives "/", and a bare "r.html"
// gives an empty string, which callers treat as the current directory.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

TAtomicFile::TAtomicFile(const std::string& targetPath) : target_(targetPath) {
    const std::string folder = FolderOf(targetPath);
    if (!folder.empty()) std::filesystem::create_directories(folder);  // throws on failure
    // Hidden sibling of the target, so the rename stays on one file system.
    const std::size_t slash = targetPath.rfind('/');
    // Example: "out/r.html" becomes "out/.r.html.XXXXXX", and "r.html" becomes ".r.html.XXXXXX" in
    // the current directory.
    std::string name = (slash == std::string::npos ? std::string() : folder + "/") + "." +
                       targetPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    // mkstemp replaces the XXXXXX in `name` with the real unique suffix, so `name` holds the
    // actual path that is later stored in temp_.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) Fail("cannot create temporary file for", targetPath);
    // Exported reports are ordinary documents for the garage to open and
    // share: readable like any file the user saves (mkstemp makes 0600).
    ::fchmod(fd, 0644);
    temp_ = name;
    file_ = ::fdopen(fd, "wb");
    // No FILE owns the descriptor yet, so it is closed directly and the empty temporary file is
    // removed before throwing.
    if (!file_) {
        ::close(fd);
        ::unlink(temp_.c_str());
        Fail("cannot open", temp_);
    }
    buffer_.reserve(kChunk * 2);
}

TAtomicFile::~TAtomicFile() {
    if (file_) std::fclose(file_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TAtomicFile::Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kChunk) FlushBuffer();
}

void TAtomicFile::FlushBuffer() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        Fail("cannot write", temp_);
    buffer_.clear();
}

void TAtomicFile::Commit() {
    FlushBuffer();
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) Fail("cannot flush", temp_);
    // file_ is cleared before rc is checked, so the destructor does not call fclose a second time
    // after a failed close.
    const int rc = std::fclose(file_);
    file_ = nullptr;
    if (rc != 0) Fail("cannot close", temp_);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot replace", target_);
    committed_ = true;
    // Make the rename itself durable.
    const std::string folder = FolderOf(target_);
    // Failure to open or sync the folder is ignored; the rename has already succeeded and
    // committed_ is set.
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace morvek_doc
