// TReceiptFormatter: printable HTML documents with SVG art, 80 mm thermal
// slips, pickup messages, management statements and the CSV ledger.
// Every operation is static: documents depend only on what is passed in
// (records and settings) or, for statements and the ledger, on the store.
#pragma once
#include <string>
#include <vector>

#include "store/records.h"

class TGarageDB;

class TReceiptFormatter {
public:
    TReceiptFormatter() = delete;

    // ---- HTML documents ----
    // Replaces & (first), <, > and " with their entities; apostrophes stay.
    static std::string EscapeHtml(const std::string& text);
    // The <style> element shared by every document and statement.
    static std::string DocumentStyle(const std::string& brandColor);
    // The uploaded logo as <img>, or the drawn car emblem as inline SVG.
    static std::string CrestHtml(const TGarageSettings& settings, int sizePx);
    // Tilted circular rubber stamp: workshop name on the top arc, date below.
    static std::string StampSvg(const TGarageSettings& settings, const std::string& dateText,
                                const std::string& statusText);
    // Decorative bars derived from the document number (not a scannable code).
    static std::string BarcodeSvg(const std::string& documentNo);
    // Job card while the vehicle is in; tax invoice and gate pass once released.
    static std::string JobCardHtml(const TJobCardRecord& job, const TGarageSettings& settings);
    static std::string WashTicketHtml(const TWashTicketRecord& ticket,
                                      const TGarageSettings& settings);

    // ---- 80 mm thermal slips (42 characters a line) and pickup message ----
    static constexpr int SlipWidth = 42;
    static std::string CenterLine(const std::string& text);
    static std::string TwoColumnLine(const std::string& label, const std::string& value);
    static void WrapLines(std::vector<std::string>& lines, const std::string& text,
                          bool centred);
    static std::string JobSlipText(const TJobCardRecord& job, const TGarageSettings& settings);
    static std::string WashSlipText(const TWashTicketRecord& ticket,
                                    const TGarageSettings& settings);
    static std::string PickupMessage(const TJobCardRecord& job, const TGarageSettings& settings);

    // ---- management statements and ledger ----
    // Keys "mechanics", "parts_stock", "service_due"; anything else is the P&L.
    static std::string ReportHtml(TGarageDB& store, const std::string& reportKey);
    // Both write atomically (temporary file renamed over the target) and
    // throw on any database or file failure.
    static bool SaveReportPage(TGarageDB& store, const std::string& reportKey,
                               const std::string& filePath);
    static bool SaveLedgerCsv(TGarageDB& store, const std::string& filePath);
};
