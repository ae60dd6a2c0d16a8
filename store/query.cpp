// TGarageQuery: a forward-only result set read by column name.
#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

#include "store/garage_db.h"
#include "store/statement.h"

// The length passed includes the NUL terminator. The constructor steps to the first row, so eof_
// already tells whether any row exists.
TGarageQuery::TGarageQuery(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt_, nullptr) !=
        SQLITE_OK) {
        // Freeing the statement and nulling the pointer before throwing leaves nothing for the
        // destructor to free twice.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        ThrowSqlite(db, "query");
    }
    try {
        Next();
    } catch (...) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw;
    }
}

TGarageQuery::~TGarageQuery() { sqlite3_finalize(stmt_); }

// eof_ is set before an error throws, so later reads return empty defaults.
void TGarageQuery::Next() {
    if (!stmt_) {
        eof_ = true;
        return;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        eof_ = false;
    } else if (rc == SQLITE_DONE) {
        eof_ = true;
    } else {
        eof_ = true;
        ThrowSqlite(db_, "query");
    }
}

// A linear scan over result names, which are the SQL aliases such as cnt. An unknown name throws
// even at end of results.
int TGarageQuery::ColumnIndex(const std::string& column) const {
    if (stmt_) {
        const int count = sqlite3_column_count(stmt_);
        for (int i = 0; i < count; ++i)
            if (column == sqlite3_column_name(stmt_, i)) return i;
    }
    throw std::out_of_range("no result column " + column);
}

std::string TGarageQuery::Text(const std::string& column) const {
    const int i = ColumnIndex(column);
    // At end of results, and for NULL values, an empty string is returned. The length comes from
    // the byte count, so embedded NUL bytes are kept.
    if (eof_) return {};
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

double TGarageQuery::Float(const std::string& column) const {
    const int i = ColumnIndex(column);
    return eof_ ? 0.0 : sqlite3_column_double(stmt_, i);
}

long long TGarageQuery::Int(const std::string& column) const {
    const int i = ColumnIndex(column);
    return eof_ ? 0 : sqlite3_column_int64(stmt_, i);
}

// Reports true at end of results as well as for SQL NULL.
bool TGarageQuery::IsNull(const std::string& column) const {
    const int i = ColumnIndex(column);
    return eof_ || sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}
