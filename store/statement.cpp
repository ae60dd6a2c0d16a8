/*
 * Wraps the SQLite C API for the store. Each statement is prepared once and cached in the
 * connection's TStatementCache, keyed by the address of its SQL text. A TStatement borrows the
 * cached statement for one bind, step and read cycle and hands it back reset when it is destroyed.
 * If the cached statement is already borrowed, as when one store call nests another that uses the
 * same SQL, a private copy is prepared and then finalised. Failures in prepare, bind or step throw
 * std::runtime_error carrying SQLite's message, and unknown parameter or column names throw
 * std::logic_error. TWriteTransaction counts nesting on the connection, so only the outermost
 * guard issues BEGIN IMMEDIATE, COMMIT or ROLLBACK.
 */
#include "store/statement.h"

#include <cstring>
#include <stdexcept>

// With no handle there is no message to fetch, so fixed text is used instead.
void ThrowSqlite(sqlite3* db, const char* what) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    throw std::runtime_error(std::string(what) + ": " + message);
}

namespace {
sqlite3_stmt* PrepareOrThrow(sqlite3* db, const char* sql, int length, unsigned flags) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, length, flags, &stmt, nullptr) != SQLITE_OK) {
        // The statement is finalised before throwing so a partly prepared one is not leaked.
        // SQLite treats finalising a null statement as a no-op.
        sqlite3_finalize(stmt);
        ThrowSqlite(db, "prepare");
    }
    return stmt;
}
}  // namespace

sqlite3_stmt* TGarageDB::Prepared(const char* sql) {
    // The key is the pointer, not the text: identical SQL stored at two different addresses gets
    // two entries. operator[] creates an empty entry on first use.
    TStatementCache::TEntry& entry = cache_->entries[sql];
    if (!entry.stmt) entry.stmt = PrepareOrThrow(db_, sql, -1, SQLITE_PREPARE_PERSISTENT);
    return entry.stmt;
}

// Finalises every cached statement and then empties the map, so a second call finalises nothing
// twice. A null cache_ is tolerated.
void TGarageDB::FinaliseStatements() {
    if (!cache_) return;
    for (auto& [sql, entry] : cache_->entries) sqlite3_finalize(entry.stmt);
    cache_->entries.clear();
}

void TGarageDB::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

TStatement::TStatement(TGarageDB& db, const char* staticSql) : db_(db.db_) {
    TGarageDB::TStatementCache::TEntry& entry = db.cache_->entries[staticSql];
    // When free, the cached statement is borrowed, and prepared on first use. Setting entry_ tells
    // the destructor to reset the statement instead of finalising it.
    if (!entry.inUse) {
        if (!entry.stmt) entry.stmt = PrepareOrThrow(db_, staticSql, -1, SQLITE_PREPARE_PERSISTENT);
        entry.inUse = true;
        entry_ = &entry;
        stmt_ = entry.stmt;
    } else {
        // When the statement is already borrowed, a private statement is prepared for this use.
        // entry_ stays null, so the destructor finalises it.
        stmt_ = PrepareOrThrow(db_, staticSql, -1, 0);
    }
}

TStatement::TStatement(TGarageDB& db, const std::string& dynamicSql) : db_(db.db_) {
    // The length includes the terminating NUL, which tells SQLite where the text ends. Dynamic
    // text has no stable address to key on, so these statements are never cached.
    stmt_ = PrepareOrThrow(db_, dynamicSql.c_str(), static_cast<int>(dynamicSql.size()) + 1, 0);
}

TStatement::~TStatement() {
    if (entry_) {
        // The statement is reset and its bindings cleared so the next borrower starts with no
        // half-run step and no leftover values.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        entry_->inUse = false;
    } else {
        sqlite3_finalize(stmt_);
    }
}

int TStatement::Param(const char* name) const {
    const int index = sqlite3_bind_parameter_index(stmt_, name);
    // SQLite returns 0 for an unknown name. Names are passed with their colon, as in ":id".
    if (index == 0) throw std::logic_error(std::string("no SQL parameter ") + name);
    return index;
}

TStatement& TStatement::Bind(const char* name, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as a Trim result may be
    // destroyed once Bind returns.
    if (sqlite3_bind_text(stmt_, Param(name), value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        ThrowSqlite(db_, "bind");
    return *this;
}

TStatement& TStatement::Bind(const char* name, int value) {
    if (sqlite3_bind_int(stmt_, Param(name), value) != SQLITE_OK) ThrowSqlite(db_, "bind");
    return *this;
}

TStatement& TStatement::Bind(const char* name, long long value) {
    if (sqlite3_bind_int64(stmt_, Param(name), value) != SQLITE_OK) ThrowSqlite(db_, "bind");
    return *this;
}

TStatement& TStatement::Bind(const char* name, double value) {
    if (sqlite3_bind_double(stmt_, Param(name), value) != SQLITE_OK) ThrowSqlite(db_, "bind");
    return *this;
}

bool TStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other result code, such as busy or a constraint failure, throws; ThrowSqlite never
    // returns.
    ThrowSqlite(db_, "step");
}

void TStatement::Run() {
    while (Step()) {
    }
}

int TStatement::Column(const char* column) const {
    // Readers ask for columns in table order, so the search starts just
    // after the last hit and usually matches at once.
    const int count = sqlite3_column_count(stmt_);
    for (int k = 0; k < count; ++k) {
        // For example, with 5 columns and the last hit at index 4, nextColumn_ is 5 and the next
        // search starts at (5+0)%5 = 0.
        const int i = (nextColumn_ + k) % count;
        if (std::strcmp(sqlite3_column_name(stmt_, i), column) == 0) {
            nextColumn_ = i + 1;
            return i;
        }
    }
    throw std::logic_error(std::string("no result column ") + column);
}

std::string TStatement::Text(const char* column) const {
    const int i = Column(column);
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    // A NULL column reads as an empty string.
    if (!text) return {};
    // The length comes from sqlite3_column_bytes, so text containing NUL bytes is kept whole.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

double TStatement::Float(const char* column) const {
    return sqlite3_column_double(stmt_, Column(column));
}

long long TStatement::Int(const char* column) const {
    return sqlite3_column_int64(stmt_, Column(column));
}

// outermost_ is decided before the depth is incremented: only a guard created at depth 0 owns the
// transaction. IMMEDIATE takes the write lock at the start rather than at the first write.
TWriteTransaction::TWriteTransaction(TGarageDB& db) : db_(db), outermost_(db.writeDepth_ == 0) {
    if (outermost_) db_.Exec("BEGIN IMMEDIATE;");
    ++db_.writeDepth_;
}

TWriteTransaction::~TWriteTransaction() {
    // The depth is restored on every path, committed or not.
    --db_.writeDepth_;
    if (outermost_ && !done_) {
        // Never throws from here: a failed rollback leaves SQLite's own
        // automatic rollback to undo the statement.
        sqlite3_exec(db_.db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
}

void TWriteTransaction::Commit() {
    // An inner guard's Commit only marks itself done. The outer guard's commit or rollback decides
    // the fate of every write made under it.
    if (outermost_) db_.Exec("COMMIT;");
    done_ = true;
}
