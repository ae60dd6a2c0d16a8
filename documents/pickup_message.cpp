// The one-paragraph message sent to the owner by WhatsApp or SMS.
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

std::string TReceiptFormatter::PickupMessage(const TJobCardRecord& job,
                                             const TGarageSettings& settings) {
    using DB = TGarageDB;
    const std::string owner =
        DB::Trim(job.owner_name).empty() ? std::string("Valued Client") : job.owner_name;
    std::string state;
    if (job.is_completed) state = "has been completed and released";
    else if (job.status == "Ready") state = "is READY for pickup";
    else state = "is currently in workshop (" + job.status + ")";
    const std::string nextService =
        job.next_service_km > 0 ? " Next service due at " + DB::FormatKm(job.next_service_km) + "."
                                : std::string();
    // Values are spliced in, never used as a format: a "%" in a name stays text.
    return "Hello " + owner + ", your vehicle " + job.plate_no + " (" + job.make_model +
           ") under Job Card " + job.job_no + " " + state + " at " + settings.workshop_name +
           ". Total Invoice: " + DB::FormatKes(job.total_kes) +
           " (Parts: " + DB::FormatKes(job.parts_total_kes) +
           ", Labor: " + DB::FormatKes(job.labor_fee_kes) + ")." + nextService +
           " Payment: " + settings.paybill_till + ". Thank you!";
}
