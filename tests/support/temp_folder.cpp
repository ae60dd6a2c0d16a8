/*
 * Makes a unique scratch folder under the system temp directory, used through relative paths and
 * deleted recursively on destruction; also sets or unsets an environment variable for a scope and
 * restores its earlier state afterwards.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvek_test {

TTempFolder::TTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "morvek-test-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so tmpl then names the folder it created.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
}

TTempFolder::~TTempFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TTempFolder::WriteFile(const std::string& relative, const std::string& content) const {
    std::filesystem::path p = path_ + relative;
    // Missing parent folders are created so nested paths such as a/b.txt can be written.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string TTempFolder::ReadFile(const std::string& relative) const {
    std::ifstream in(path_ + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TTempFolder::Exists(const std::string& relative) const {
    return std::filesystem::exists(path_ + relative);
}

TScopedEnv::TScopedEnv(const std::string& name, const std::optional<std::string>& value)
    : name_(name) {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name.c_str())) previous_ = old;
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

TScopedEnv::~TScopedEnv() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace morvek_test
