// TGarageDB: the records store. One SQLite connection, one open transaction,
// no lock of its own (the API thread's request lock serialises callers).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "store/records.h"

struct sqlite3;
struct sqlite3_stmt;

// A forward-only result set positioned on its first row. Columns are read by
// name. The caller owns it; destroying it finalises the statement.
class TGarageQuery {
public:
    TGarageQuery(sqlite3* db, const std::string& sql);
    ~TGarageQuery();
    TGarageQuery(const TGarageQuery&) = delete;
    TGarageQuery& operator=(const TGarageQuery&) = delete;

    bool Eof() const { return eof_; }
    void Next();
    std::string Text(const std::string& column) const;
    double Float(const std::string& column) const;
    long long Int(const std::string& column) const;
    bool IsNull(const std::string& column) const;

private:
    int ColumnIndex(const std::string& column) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
};

class TGarageDB {
public:
    explicit TGarageDB(const std::string& databasePath);
    ~TGarageDB();
    TGarageDB(const TGarageDB&) = delete;
    TGarageDB& operator=(const TGarageDB&) = delete;

    const std::string DatabasePath;

    // ---- connection, settings, KPIs, numbering ----
    std::unique_ptr<TGarageQuery> OpenQuery(const std::string& sql);
    void LoadSettings(TGarageSettings& out);
    bool SaveSettings(const TGarageSettings& settings, std::string& error);
    static void ApplyPreset(const std::string& key, TGarageSettings& settings);
    void LoadKpis(TWorkshopKpis& out);
    std::string NextDocumentNumber(const std::string& prefix, const std::string& table,
                                   const std::string& column);
    bool FindPaymentRef(const std::string& reference, std::string& documentNo);
    static double RoundMoney(double amount);
    static double NormaliseVatRate(double rate);

    // ---- value normalisers and display formats (pure, thread-safe) ----
    static std::string Trim(const std::string& text);
    static std::string UpperAscii(const std::string& text);
    static std::string LowerAscii(const std::string& text);
    static std::string NormaliseCode(const std::string& text, bool allowDashUnderscore);
    static std::string NormalisePlate(const std::string& text);
    static std::string NormalisePhone(const std::string& text);
    static std::string ClassifyPartCategory(const std::string& text);
    static std::string NormaliseJobStatus(const std::string& text);
    static std::string NormaliseVehicleClass(const std::string& text);
    static std::string NormalisePaymentMode(const std::string& text);
    static std::string FormatKes(double amount);
    static std::string FormatQuantity(double quantity);
    static std::string FormatKm(int km);
    static std::string AmountInWords(double amount);

    // ---- entity operations (vehicles, staff, parts, job cards, wash tickets) ----
    // (declared below by the entity files' section)

    sqlite3* Handle() const { return db_; }

private:
    void CreateSchema();
    void SeedSettings();
    sqlite3* db_ = nullptr;
};
