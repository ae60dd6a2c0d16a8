/*
 * Table-driven tests for the host setup helpers. They cover which arguments or environment values
 * switch to headless mode, how a port is read from a URL with 19000 as the fallback, and the order
 * in which icon locations are preferred.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>

#include "host/host_setup.h"

namespace fs = std::filesystem;

TEST(HostSetup, HeadlessSwitches) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        bool headless;
    };
    // The cases show that arguments are trimmed and compared without regard to case, that only
    // arguments after index 0 count, and that the environment value switches only when it is
    // exactly "1".
    const Case cases[] = {
        {{"prog", "--server-only"}, nullptr, true},
        {{"prog", "x", " --HEADLESS "}, nullptr, true},
        {{"prog", "--headless-server"}, nullptr, true},
        {{"--headless"}, nullptr, false},  // the program name itself does not count
        {{"prog"}, "1", true},
        {{"prog"}, "yes", false},
        {{"prog"}, "true", false},
        {{"prog"}, " 1", false},
        {{"prog"}, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::IsHeadlessMode(c.args, c.env), c.headless)
            << (c.args.size() > 1 ? c.args[1] : "") << " env=" << (c.env ? c.env : "-");
}

TEST(HostSetup, PortFromUrl) {
    // A port of 0, above 65535, negative, non-numeric or missing falls back to 19000; the scheme
    // is optional and spaces around the digits are accepted.
    const std::pair<const char*, int> cases[] = {
        {"http://127.0.0.1:19025/", 19025}, {"http://127.0.0.1:0/", 19000},
        {"http://127.0.0.1:70000/", 19000}, {"http://127.0.0.1/", 19000},
        {"127.0.0.1:8080", 8080},           {"http://h: 8081 /x", 8081},
        {"http://h:abc/", 19000},           {"http://h:-5/", 19000},
    };
    for (const auto& [url, port] : cases) EXPECT_EQ(host::PortFromUrl(url, 19000), port) << url;
}

// The order proved here is ui/app-icon.ico first, then an .ico beside the folder, then any other
// .ico under ui/, and "" when there is none.
TEST(HostSetup, FindAppIconPrefersUiAppIcon) {
    fs::path dir = fs::temp_directory_path() / ("icons-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ui");
    std::string folder = dir.string() + "/";
    EXPECT_EQ(host::FindAppIcon(folder), "");
    std::ofstream(dir / "ui" / "brand.ico") << "x";
    EXPECT_EQ(host::FindAppIcon(folder), folder + "ui/brand.ico");
    std::ofstream(dir / "beside.ico") << "x";
    EXPECT_EQ(host::FindAppIcon(folder), folder + "beside.ico");
    std::ofstream(dir / "ui" / "app-icon.ico") << "x";
    EXPECT_EQ(host::FindAppIcon(folder), folder + "ui/app-icon.ico");
    fs::remove_all(dir);
}
