// Store-internal helpers: cached prepared statements with named parameters,
// and the write-transaction guard every store write runs under.
#pragma once
#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "store/garage_db.h"

// Prepared statements live for the life of the connection, keyed by the
// address of their (static) SQL text.
struct TGarageDB::TStatementCache {
    struct TEntry {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    std::unordered_map<const char*, TEntry> entries;
};

// Throws std::runtime_error carrying SQLite's message.
[[noreturn]] void ThrowSqlite(sqlite3* db, const char* what);

// One use of a statement: bind by name, step, read columns by name. A cached
// statement is reset and its bindings cleared when this object ends; a
// statement already in use (re-entrant call) or built from dynamic text is
// prepared for this use only and finalised.
class TStatement {
public:
    TStatement(TGarageDB& db, const char* staticSql);
    TStatement(TGarageDB& db, const std::string& dynamicSql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(const char* name, const std::string& value);
    TStatement& Bind(const char* name, const char* value) { return Bind(name, std::string(value)); }
    TStatement& Bind(const char* name, int value);
    TStatement& Bind(const char* name, long long value);
    TStatement& Bind(const char* name, double value);
    TStatement& Bind(const char* name, bool value) { return Bind(name, value ? 1 : 0); }

    bool Step();  // true while a row is available
    void Run();   // executes to completion, rows ignored

    std::string Text(const char* column) const;
    double Float(const char* column) const;
    long long Int(const char* column) const;
    int Int32(const char* column) const { return static_cast<int>(Int(column)); }

private:
    int Column(const char* column) const;
    int Param(const char* name) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    mutable int nextColumn_ = 0;
    TGarageDB::TStatementCache::TEntry* entry_ = nullptr;  // null: owned, finalise
};

// BEGIN IMMEDIATE on construction (outermost guard only), COMMIT on Commit(),
// ROLLBACK when destroyed uncommitted: a write either lands whole or not at all.
class TWriteTransaction {
public:
    explicit TWriteTransaction(TGarageDB& db);
    ~TWriteTransaction();
    TWriteTransaction(const TWriteTransaction&) = delete;
    TWriteTransaction& operator=(const TWriteTransaction&) = delete;
    void Commit();

private:
    TGarageDB& db_;
    bool outermost_;
    bool done_ = false;
};
