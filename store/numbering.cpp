// Document numbers and the payment-reference lookup.
#include <cstdio>
#include <stdexcept>

#include "platform/clock.h"
#include "store/garage_db.h"
#include "store/statement.h"

namespace {
// countSql gives the first sequence to try; takenSql counts rows already holding a candidate bound
// as :cand.
struct TNumbering {
    const char* table;
    const char* column;
    const char* countSql;
    const char* takenSql;
};

// The numbered columns; table and column names never come from outside.
const TNumbering kNumberings[] = {
    {"job_cards", "job_no", "SELECT COUNT(*) + 1 AS nxt FROM job_cards;",
     "SELECT COUNT(*) AS cnt FROM job_cards WHERE job_no = :cand;"},
    {"wash_tickets", "ticket_no", "SELECT COUNT(*) + 1 AS nxt FROM wash_tickets;",
     "SELECT COUNT(*) AS cnt FROM wash_tickets WHERE ticket_no = :cand;"},
};
}  // namespace

std::string TGarageDB::NextDocumentNumber(const std::string& prefix, const std::string& table,
                                          const std::string& column) {
    const TNumbering* numbering = nullptr;
    // Only the listed table and column pairs are accepted; any other pair throws, so no SQL is
    // built from the arguments.
    for (const TNumbering& n : kNumberings)
        if (table == n.table && column == n.column) numbering = &n;
    if (!numbering) throw std::invalid_argument("no document numbering for " + table + "." + column);

    // The sequence starts at the table's row count plus one and climbs past numbers already taken.
    // The count covers all years, so sequences do not restart with a new year. With 41 job cards
    // and prefix JC, the first try is JC-<year>-0042.
    long long n = 1;
    {
        TStatement q(*this, numbering->countSql);
        if (q.Step()) n = q.Int("nxt");
    }
    // The year is the first four characters of today's text from the clock.
    const std::string year = morvek_clock::TodayText().substr(0, 4);
    for (;; ++n) {
        char sequence[32];
        std::snprintf(sequence, sizeof sequence, "%.4lld", n);
        std::string candidate = prefix + "-" + year + "-" + sequence;
        TStatement q(*this, numbering->takenSql);
        q.Bind(":cand", candidate);
        // A failed Step is treated as a free number.
        if (!q.Step() || q.Int("cnt") == 0) return candidate;
    }
}

bool TGarageDB::FindPaymentRef(const std::string& reference, std::string& documentNo) {
    return FindPaymentRefExcept(reference, 0, documentNo);
}

// Job cards are searched first, skipping excludeJobId so a card being edited does not clash with
// itself; wash tickets take no exclusion. Stored references are upper-cased before comparing but
// reference is not, so it matches only when passed in upper case.
bool TGarageDB::FindPaymentRefExcept(const std::string& reference, int excludeJobId,
                                     std::string& documentNo) {
    documentNo.clear();
    // An empty reference never matches anything.
    if (reference.empty()) return false;
    {
        // Row ids start at 1, so an exclusion of 0 excludes nothing.
        TStatement q(*this,
                     "SELECT job_no FROM job_cards WHERE UPPER(payment_ref) = :r AND id <> :x "
                     "LIMIT 1;");
        q.Bind(":r", reference).Bind(":x", excludeJobId);
        if (q.Step()) {
            documentNo = q.Text("job_no");
            return true;
        }
    }
    TStatement q(*this, "SELECT ticket_no FROM wash_tickets WHERE UPPER(payment_ref) = :r LIMIT 1;");
    q.Bind(":r", reference);
    if (q.Step()) {
        documentNo = q.Text("ticket_no");
        return true;
    }
    return false;
}
