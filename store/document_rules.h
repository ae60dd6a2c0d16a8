// Rules shared by job cards and wash tickets.
#pragma once
#include <string>

#include "store/garage_db.h"

// VAT contained in a VAT-inclusive amount; the rate is already 16 or 0.
inline double VatIncluded(double total, double vatRate) {
    if (vatRate <= 0.01) return 0.0;
    const double net = TGarageDB::RoundMoney(total / (1.0 + vatRate / 100.0));
    return TGarageDB::RoundMoney(total - net);
}

inline std::string DuplicatePaymentRefMessage(const std::string& reference,
                                              const std::string& documentNo) {
    return "DUPLICATE PAYMENT REF: Code " + reference + " was already recorded on " + documentNo +
           ".";
}
