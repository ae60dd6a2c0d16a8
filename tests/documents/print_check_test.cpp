// A job card opened alone in a browser renders and prints on A4.
// Runs the system Chromium headless; skipped where it is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "documents/receipt_formatter.h"
#include "tests/documents/doc_fixtures.h"

namespace {
// The test skips itself when this path is not executable.
const char* const kChromium = "/usr/bin/chromium";

int RunChromium(const doc_test::TScratchDir& dir, const std::string& action) {
    // timeout 60 stops a hung browser, and the profile folder inside the scratch directory keeps
    // runs apart from any user profile. 794 x 1123 px is A4 at 96 px per inch.
    const std::string cmd =
        std::string("timeout 60 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --disable-background-networking"
        " --disable-component-update --disable-sync --no-first-run --user-data-dir=" +
        dir.File("profile") + " " + action + " --window-size=794,1123 file://" +
        dir.File("doc.html") + " >/dev/null 2>&1";
    // Callers ignore this exit status and judge success from the files Chromium writes.
    return std::system(cmd.c_str());
}
}  // namespace

TEST(PrintCheck, JobCardScreenshotAndA4Pdf) {
    if (::access(kChromium, X_OK) != 0) GTEST_SKIP() << "no " << kChromium;
    doc_test::TScratchDir dir;
    auto job = doc_test::MoneyExampleJob();
    // The literal is split after \xA9 because a following e would otherwise be read as part of
    // that hex escape. The multi-byte name exercises UTF-8 rendering.
    job.owner_name = "Ren\xC3\xA9" "e Mw\xC3\xA9ndwa";
    // The card fragment is wrapped in a doctype, a UTF-8 charset and a title, so the file opens on
    // its own as a page.
    std::ofstream(dir.File("doc.html"))
        << "<!DOCTYPE html><meta charset=\"utf-8\"><title>" << job.job_no << "</title>"
        << TReceiptFormatter::JobCardHtml(job, doc_test::Settings());

    RunChromium(dir, "--screenshot=" + dir.File("doc.png"));
    const std::string png = doc_test::ReadFile(dir.File("doc.png"));
    ASSERT_GT(png.size(), 20000u) << "screenshot missing or blank";
    // A PNG file starts with byte 0x89 followed by the letters PNG, so bytes 1 to 3 identify the
    // format.
    EXPECT_EQ(png.substr(1, 3), "PNG");

    RunChromium(dir, "--no-pdf-header-footer --print-to-pdf=" + dir.File("doc.pdf"));
    const std::string pdf = doc_test::ReadFile(dir.File("doc.pdf"));
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u) << "no PDF written";
    std::smatch m;
    // The first MediaBox gives the page size in points. A4 is about 595 x 842 points, and each
    // side is allowed 2 points either way.
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+))")));
    EXPECT_NEAR(std::stod(m[1]), 595.0, 2.0);
    EXPECT_NEAR(std::stod(m[2]), 842.0, 2.0);
    // The whole job card fits on one sheet.
    const std::regex page(R"(/Type\s*/Page[^s])");
    // [^s] keeps /Type /Pages, the page tree node, out of the count, so only page objects are
    // counted.
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 1);
    // When this variable names a folder, the screenshot and PDF are copied there for inspection,
    // replacing earlier copies.
    if (const char* keep = std::getenv("MORVEK_KEEP_PRINT_CHECK")) {
        std::filesystem::copy_file(dir.File("doc.png"), std::string(keep) + "/doc.png",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(dir.File("doc.pdf"), std::string(keep) + "/doc.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}
