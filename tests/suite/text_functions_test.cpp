/*
 * Checks the manager's static text helpers against a table of inputs and outputs. It then checks
 * how service addresses come from environment variables and settings, and how the machine id is
 * built. TScopedEnv sets a variable, or removes it when given nullopt, for the enclosing block, so
 * each block starts from a known environment.
 */
#include "platform/environment.h"
#include "suite_fixture.h"
#include "tests/support/temp_folder.h"
#include "suite/core/morvek_text.h"

static std::string Upper12(const std::string& s) { return morvek_text::Upper(s); }

using M = TMorvekManager;

// MaskSecret trims first and counts characters. A blank value gives an empty string, and eight
// characters or fewer become eight asterisks. Longer values keep their first five and last four
// characters around "...", so "abcdefghijkl" gives "abcde...ijkl".
TEST(TTextFunctions, Table) {
    struct {
        std::string (*fn)(const std::string&);
        std::string in, out;
    } cases[] = {
        {M::MaskSecret, "abc", "********"},
        {M::MaskSecret, "12345678", "********"},
        {M::MaskSecret, "abcdefghijkl", "abcde...ijkl"},
        {M::MaskSecret, "   ", ""},
        {M::MaskSecret, "  abcdefghi  ", "abcde...fghi"},
        // characters, not bytes: 8 two-byte letters stay fully hidden
        {M::MaskSecret, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "********"},
        {M::MaskSecret, "\xC3\xA9" "bcdefghi\xC3\xA9", "\xC3\xA9" "bcde...ghi\xC3\xA9"},
        {M::NormaliseSuitePhone, "0712 345 678", "+254712345678"},
        {M::NormaliseSuitePhone, "712345678", "+254712345678"},
        {M::NormaliseSuitePhone, "254712345678", "+254712345678"},
        {M::NormaliseSuitePhone, "44 20 7946 0000", "+442079460000"},
        {M::NormaliseSuitePhone, "n/a", ""},
        {M::UrlEncode, "a b&c", "a%20b%26c"},
        {M::UrlEncode, "~._-\xC3\xA9", "~._-%C3%A9"},
        {M::XmlEscape, "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
        {M::DigitsOnly, "+254-7x1", "25471"},
    };
    // Phone numbers with a leading 0, with nine digits or with a 254 prefix all come out as
    // +254712345678. Other numbers keep their digits behind a plus, and text with no digits gives
    // an empty string.
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
    EXPECT_EQ(M::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The API base variable wins over the suite base variable, and either value loses its surrounding
// spaces and a trailing slash or backslash.
TEST(TTextFunctions, ServiceAddressesAndOverrides) {
    using morvek_test::TScopedEnv;
    {
        TScopedEnv a("MORVEK_API_BASE", std::nullopt), b("MORVEK_SUITE_BASE", std::nullopt);
        EXPECT_EQ(M::SuiteServiceAddress(), "https://suite.morvek.co.ke");
    }
    {
        TScopedEnv a("MORVEK_API_BASE", " http://127.0.0.1:9/ ");
        EXPECT_EQ(M::SuiteServiceAddress(), "http://127.0.0.1:9");
    }
    {
        TScopedEnv a("MORVEK_API_BASE", std::nullopt), b("MORVEK_SUITE_BASE", "http://127.0.0.1:8\\");
        EXPECT_EQ(M::SuiteServiceAddress(), "http://127.0.0.1:8");
    }
    // The settings endpoint is trimmed the same way. A null settings pointer gives the built-in
    // default, and the URL variable overrides the settings.
    TScopedEnv u("MORVEK_MSPACE_URL", std::nullopt), base("MORVEK_MSPACE_BASE", std::nullopt);
    TJson settings{{"mspaceEndpoint", " https://sms.example/send/ "}};
    EXPECT_EQ(M::MSpaceAddress(&settings), "https://sms.example/send");
    EXPECT_EQ(M::MSpaceAddress(nullptr), "https://api.mspace.co.ke/smsapi/v2/sendtext");
    TScopedEnv url("MORVEK_MSPACE_URL", "http://127.0.0.1:7/x/");
    EXPECT_EQ(M::MSpaceAddress(&settings), "http://127.0.0.1:7/x");
}

TEST(TMachineIdentity, SeparatorsStayAndFolderMatters) {
    using morvek_test::TScopedEnv;
    TScopedEnv c("COMPUTERNAME", "PC1"), h("HOSTNAME", std::nullopt), u("USER", std::nullopt),
        n("USERNAME", std::nullopt);
    morvek_test::TTempFolder one, two;
    M a("morvek-garage-auto", "A", one.Path(), 1), b("morvek-garage-auto", "A", two.Path(), 1);
    // Empty fields for the unset variables keep their separators, and the folder path ends the
    // string, so two folders give two different ids.
    EXPECT_EQ(a.MachineIdSource(), "MORVEK-HW|PC1||||" + one.Path());
    // The id is a four-character prefix followed by the first 12 hex digits of that string's
    // SHA-256, upper-cased.
    EXPECT_EQ(a.MachineId(), "MVM-" + Upper12(M::Sha256Hex(a.MachineIdSource()).substr(0, 12)));
    EXPECT_NE(a.MachineId(), b.MachineId());
}
