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

    // Like FindPaymentRef, but a reference held by the job card `excludeJobId`
    // itself does not count (releasing a card with the code it was opened with).
    bool FindPaymentRefExcept(const std::string& reference, int excludeJobId,
                              std::string& documentNo);

    // ---- entity operations (vehicles, staff, parts, job cards, wash tickets) ----
    // Operations returning bool with `error` refuse by returning false with the
    // user-facing sentence, writing nothing. Those marked "commits" run as one
    // transaction; the others join the caller's.

    // vehicles and staff
    bool LoadVehicle(int id, TVehicleRecord& out);
    bool FindVehicleByPlate(const std::string& plate, TVehicleRecord& out);
    // Upsert by plate (already normalised); returns the vehicle id, 0 for an empty plate.
    int SaveVehicle(const std::string& plate, const std::string& makeModel,
                    const std::string& vehicleClass, const std::string& ownerName,
                    const std::string& ownerPhone, int odometerKm, int nextServiceKm,
                    bool addVisit, double amountToAdd, const std::string& lastServiceDate,
                    const std::string& notes);
    // Commits.
    bool RegisterVehicle(const std::string& plate, const std::string& makeModel,
                         const std::string& vehicleClass, const std::string& ownerName,
                         const std::string& ownerPhone, int odometerKm, int nextServiceKm,
                         const std::string& notes, int& vehicleId, std::string& error);
    bool LoadMechanic(int id, TMechanicRecord& out);
    bool FindMechanicByName(const std::string& name, TMechanicRecord& out);
    // Commits. commissionPct < 0 takes the settings default.
    bool SaveMechanic(int id, const std::string& staffCode, const std::string& fullName,
                      const std::string& role, const std::string& phone,
                      const std::string& specialty, double commissionPct, int& mechanicId,
                      std::string& error);
    void AddMechanicStats(int mechanicId, int jobs, int washes, double revenue,
                          double commission);

    // parts
    bool LoadPart(int id, TPartRecord& out);
    // Commits. Creates the part or edits the one with the same SKU.
    bool SavePart(const std::string& sku, const std::string& partName,
                  const std::string& category, double buyingPrice, double sellingPrice,
                  double stockQty, double reorderLevel, int& partId, std::string& error);
    // Commits. newBuyingPrice <= 0 keeps the stored price.
    bool RestockPart(int partId, double quantity, double newBuyingPrice, double& newStockQty,
                     std::string& error);

    // job cards
    bool LoadJobCard(int id, TJobCardRecord& out);
    bool FindJobCardByNumber(const std::string& jobNo, TJobCardRecord& out);
    // Commits.
    bool OpenJobCard(const std::string& plate, const std::string& makeModel,
                     const std::string& vehicleClass, const std::string& ownerName,
                     const std::string& ownerPhone, int mileageKm, int nextServiceKm,
                     int mechanicId, const std::string& mechanicName, int partId,
                     double partQty, double customPartsKes, double laborFeeKes,
                     const std::string& diagnosticNotes, const std::string& status,
                     const std::string& paymentMode, const std::string& paymentRef,
                     TJobCardRecord& card, std::string& error);
    // Commits. laborFeeKes/customPartsKes < 0 keep the stored amounts;
    // mileageKm/nextServiceKm 0 keep the stored readings.
    bool CompleteJobCard(int jobId, const std::string& status, const std::string& paymentMode,
                         const std::string& paymentRef, double laborFeeKes,
                         double customPartsKes, int mileageKm, int nextServiceKm,
                         const std::string& notesToAppend, TJobCardRecord& card,
                         std::string& error);

    // wash tickets
    bool LoadWashTicket(int id, TWashTicketRecord& out);
    bool FindWashTicketByNumber(const std::string& ticketNo, TWashTicketRecord& out);
    // Commits.
    bool CreateWashTicket(const std::string& plate, const std::string& vehicleClass,
                          const std::string& packageName, int attendantId,
                          const std::string& attendantName, double priceKes,
                          const std::string& paymentMode, const std::string& paymentRef,
                          const std::string& ownerPhone, const std::string& notes,
                          TWashTicketRecord& ticket, std::string& error);

    sqlite3* Handle() const { return db_; }

    // Changes whenever the database content may have changed: a write on this
    // connection (even one rolled back) or a commit by another connection.
    // Lets readers reuse what they derived from an unchanged database.
    struct TChangeStamp {
        unsigned long long instance = 0;
        long long changes = 0;
        long long dataVersion = 0;
        bool operator==(const TChangeStamp&) const = default;
    };
    TChangeStamp ChangeStamp();

private:
    friend class TWriteTransaction;
    friend class TStatement;
    void CreateSchema();
    void SeedSettings();
    sqlite3_stmt* Prepared(const char* sql);  // cached, reset after each use
    void Exec(const char* sql);               // throws on failure
    void FinaliseStatements();
    sqlite3* db_ = nullptr;
    struct TStatementCache;
    std::unique_ptr<TStatementCache> cache_;
    int writeDepth_ = 0;  // nesting of TWriteTransaction guards
    const unsigned long long instanceId_;
};
