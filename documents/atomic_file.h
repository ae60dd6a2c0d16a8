// A file written under a temporary name beside its target and renamed over
// it only once complete, so readers never see half a report or ledger.
// Output is buffered and handed to the file in chunks: callers can stream
// any number of rows with bounded memory.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace morvek_doc {

class TAtomicFile {
public:
    // Creates the target's folder (with parents) and the temporary file.
    explicit TAtomicFile(const std::string& targetPath);
    ~TAtomicFile();  // removes the temporary file unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(std::string_view text);
    // Flushes to disk and renames over the target. Throws on failure.
    void Commit();

private:
    void FlushBuffer();
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    bool committed_ = false;
};

// Text output going either to a string or to an atomic file.
class TDocOut {
public:
    explicit TDocOut(std::string& target) : text_(&target) {}
    explicit TDocOut(TAtomicFile& file) : file_(&file) {}
    TDocOut& operator<<(std::string_view s) {
        if (text_) text_->append(s);
        else file_->Write(s);
        return *this;
    }

private:
    std::string* text_ = nullptr;
    TAtomicFile* file_ = nullptr;
};

}  // namespace morvek_doc
