// Test helpers: a temporary folder removed afterwards, and a scoped
// environment variable.
#pragma once
#include <optional>
#include <string>

namespace morvek_test {

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    // Path with a trailing "/".
    const std::string& Path() const { return path_; }
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
};

class TScopedEnv {
public:
    TScopedEnv(const std::string& name, const std::optional<std::string>& value);
    ~TScopedEnv();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace morvek_test
