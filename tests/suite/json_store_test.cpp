/*
 * Tests the JSON document stores kept under the data folder. It covers the defaults each store
 * gives when no file exists, round trips and file permissions, and replacement through a temporary
 * file that is renamed into place. It also covers setting a corrupt file aside before a default is
 * saved, reading the file again after it changes on disk, and typed getters that refuse to convert
 * between JSON kinds. Each store maps to one file under data/ whose path StorePath gives.
 */
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "platform/clock.h"
#include "suite/core/json_store.h"
#include "suite_fixture.h"

using TJsonStores = TSuiteFixture;

TEST_F(TJsonStores, DefaultsAndRoundTrip) {
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Tickets), TJson::array());
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business), TJson::object());
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Integrations)["paypalMode"], "live");
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::BackupConfig)["keepCount"], 30);

    TJson customers = TJson::array({{{"name", "Wanjiru"}, {"phone", "+254712345678"}}});
    manager->SaveJsonStore(TMorvekStore::Customers, customers);
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Customers), customers);
    std::string text = folder.ReadFile("data/morvek_customers.json");
    // The saved text is pretty-printed with a two-space indent and CRLF line ends, which this
    // substring checks.
    EXPECT_NE(text.find("[\r\n  {\r\n    \"name\""), std::string::npos);
    struct stat st{};
    ASSERT_EQ(stat(manager->StorePath(TMorvekStore::Customers).c_str(), &st), 0);
    // The store file is written with read and write permission for its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file whose top-level kind differs from the store's default (an array where an object is
// expected) reads as the default and is not overwritten.
TEST_F(TJsonStores, WrongKindReadsDefaultAndLeavesFile) {
    folder.WriteFile("data/morvek_business.json", "[1,2]");
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business), TJson::object());
    EXPECT_EQ(folder.ReadFile("data/morvek_business.json"), "[1,2]");
}

TEST_F(TJsonStores, InterruptedSaveKeepsPreviousStore) {
    TJson before{{"name", "Old Garage"}};
    manager->SaveJsonStore(TMorvekStore::Business, before);
    std::string tempSeen;
    // The hook runs after the temporary file is fully written and before it is renamed over the
    // store. Throwing there interrupts the save at exactly that point.
    morvek_store_file::SetBeforeRenameHook([&](const std::string& temp) {
        tempSeen = temp;
        EXPECT_TRUE(std::filesystem::exists(temp));  // fully written, not yet in place
        throw std::runtime_error("simulated crash");
    });
    EXPECT_THROW(manager->SaveJsonStore(TMorvekStore::Business, TJson{{"name", "New"}}),
                 std::runtime_error);
    // The hook is cleared so that later saves rename normally.
    morvek_store_file::SetBeforeRenameHook({});
    EXPECT_FALSE(tempSeen.empty());
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business), before);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder.Path() + "data")) {
        (void)e;
        ++files;
    }
    // Only the store file remains in the folder, so the interrupted save left no temporary file
    // behind.
    EXPECT_EQ(files, 1);
}

// The clock is pinned so the timestamp suffix of the set-aside name is fixed. By the end, the
// truncated JSON has been moved unchanged to a name that starts with .corrupt-, and the config
// read as the default, disabled. The store holds the audit entry written afterwards.
TEST_F(TJsonStores, CorruptStoreIsMovedAsideBeforeDefaultIsSaved) {
    morvek_clock::SetFixedTime(1'736'846'405);
    folder.WriteFile("data/morvek_rbac.json", "{\"enabled\": tru");
    auto config = Call("GET", "/api/morvek/rbac/config");
    EXPECT_EQ(config.json["enabled"], false);
    Post("/api/morvek/rbac/audit", {{"event", "after repair"}});
    morvek_clock::SetFixedTime(0);

    std::string aside;
    for (auto& e : std::filesystem::directory_iterator(folder.Path() + "data")) {
        std::string name = e.path().filename().string();
        if (name.rfind("morvek_rbac.json.corrupt-", 0) == 0) aside = name;
    }
    ASSERT_FALSE(aside.empty());
    // Only the length is compared: the suffix is a date and time of the shown shape.
    EXPECT_EQ(aside.size(), std::string("morvek_rbac.json.corrupt-yyyymmdd-hhnnss").size());
    EXPECT_EQ(folder.ReadFile("data/" + aside), "{\"enabled\": tru");
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Rbac)["auditLog"][0]["event"], "after repair");
}

// Getters return the fallback when the key holds another JSON kind. Reading a float as an int is
// the one conversion allowed: it truncates, so 2.5 gives 2. A non-object input reads as if the key
// were missing.
TEST(TJsonGetters, NoConversionBetweenTypes) {
    TJson o{{"n", 5}, {"s", "true"}, {"b", true}, {"f", 2.5}, {"o", TJson::object()}};
    EXPECT_EQ(JText(o, "n", "d"), "d");
    EXPECT_EQ(JBool(o, "s", false), false);
    EXPECT_EQ(JBool(o, "b", false), true);
    EXPECT_EQ(JInt(o, "s", 7), 7);
    EXPECT_EQ(JInt(o, "f", 0), 2);
    EXPECT_NE(JObject(o, "o"), nullptr);
    EXPECT_EQ(JArray(o, "o"), nullptr);
    EXPECT_EQ(JText(TJson::array(), "s", "d"), "d");
}

TEST_F(TJsonStores, FileChangedOnDiskIsReadAgain) {
    // Loads are served from memory while the file is unchanged; a hand edit
    // (or another program's write) must still be seen at the next load.
    manager->SaveJsonStore(TMorvekStore::Business, TJson{{"name", "First"}});
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business)["name"], "First");
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business)["name"], "First");
    folder.WriteFile("data/morvek_business.json", "{\"name\":\"Edited by hand\"}");
    // A write made outside the manager is seen at the next load. A deleted file reads as the
    // default again.
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business)["name"], "Edited by hand");
    std::filesystem::remove(folder.Path() + "data/morvek_business.json");
    EXPECT_EQ(manager->LoadJsonStore(TMorvekStore::Business), TJson::object());
}
