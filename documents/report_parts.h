// Internal pieces of the management statements.
#pragma once
#include <string>

#include "documents/atomic_file.h"
#include "store/records.h"

class TGarageDB;

namespace morvek_doc {

enum class TReportKind { ProfitLoss, Mechanics, PartsStock, ServiceDue };

// Trimmed, lower-cased key; anything unknown is the profit and loss statement.
TReportKind ReportKindOf(const std::string& key);
// The statement title, already HTML-escaped.
const char* ReportTitleHtml(TReportKind kind);
// Streams the statement's table (and panel) row by row from the store.
void WriteReportBody(TGarageDB& store, TReportKind kind, const TWorkshopKpis& kpis,
                     TDocOut& out);
// The whole statement fragment: style, header, KPI panel, body, signatures, stamp.
void WriteReport(TGarageDB& store, const std::string& key, TDocOut& out);

}  // namespace morvek_doc
