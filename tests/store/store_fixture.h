// A fresh store in a temporary folder, with the clock pinned.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "store/garage_db.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX suffix in place, so the array must be writable, and
        // afterwards pattern holds the path of the folder it created.
        char pattern[] = "/tmp/morvek-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::tm t{};
        t.tm_year = 2025 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 14;
        t.tm_hour = 10;
        // A tm_isdst of -1 lets mktime decide whether daylight saving applies, so the pinned
        // instant is the given local wall-clock hour.
        t.tm_isdst = -1;
        morvek_clock::SetFixedTime(std::mktime(&t));
        Reopen();
    }
    void TearDown() override {
        // The database is closed before the folder is removed, so no open handle points into
        // deleted files.
        db_.reset();
        morvek_clock::SetFixedTime(0);
        std::filesystem::remove_all(folder_);
    }

    std::string DbPath() const { return folder_ + "/data/garage_auto.sqlite3"; }
    void Reopen() {
        // Resetting first closes the old connection before a new one opens the same file.
        db_.reset();
        db_ = std::make_unique<TGarageDB>(DbPath());
    }
    TGarageDB& Db() { return *db_; }

    void Sql(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_->Handle(), sql.c_str(), nullptr, nullptr, &message);
        // The message is copied before sqlite3_free releases it, so the assertion can still print
        // it.
        const std::string text = message ? message : "";
        sqlite3_free(message);
        ASSERT_EQ(rc, SQLITE_OK) << text << " in " << sql;
    }

    // Every row of every table, and the id counters, as text: equal dumps
    // mean an untouched database.
    std::string Dump() {
        std::string out;
        for (const char* table : {"settings", "vehicles", "mechanics", "parts", "job_cards",
                                  "wash_tickets", "sqlite_sequence"}) {
            sqlite3_stmt* stmt = nullptr;
            // ORDER BY 1 sorts on the first column, so two dumps of the same rows compare equal
            // whatever order the rows are stored in.
            const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1;";
            if (sqlite3_prepare_v2(db_->Handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                continue;  // sqlite_sequence appears with the first AUTOINCREMENT insert
            out += std::string("\n[") + table + "]";
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                out += "\n";
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const unsigned char* v = sqlite3_column_text(stmt, i);
                    // sqlite3_column_text returns null for an SQL NULL, which is written as the
                    // word NULL. Every value is followed by a semicolon so neighbouring columns
                    // stay apart.
                    out += v ? reinterpret_cast<const char*>(v) : "NULL";
                    out += ";";
                }
            }
            sqlite3_finalize(stmt);
        }
        return out;
    }

    std::string folder_;
    std::unique_ptr<TGarageDB> db_;

};
