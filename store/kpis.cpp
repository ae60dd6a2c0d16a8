// Dashboard figures, each money value rounded to whole cents.
#include "store/garage_db.h"
#include "store/statement.h"

void TGarageDB::LoadKpis(TWorkshopKpis& out) {
    // Starting from a default-constructed record means no figure from an earlier call survives
    // into this one.
    out = TWorkshopKpis{};
    {
        // COALESCE turns the NULL that SUM gives on an empty table into 0. A part counts as low
        // stock at or below its reorder level, so stock 5 with reorder level 5 counts. Valuations
        // sum quantity times price row by row.
        TStatement q(*this,
                     "SELECT COUNT(*) AS cnt,   COALESCE(SUM(CASE WHEN stock_qty <= reorder_level "
                     "THEN 1 ELSE 0 END), 0) AS low_cnt,   COALESCE(SUM(stock_qty * "
                     "buying_price_kes), 0) AS cost_val,   COALESCE(SUM(stock_qty * "
                     "selling_price_kes), 0) AS ret_val FROM parts;");
        // An aggregate query without GROUP BY yields exactly one row, so the result of Step is not
        // checked.
        q.Step();
        out.partsCount = q.Int32("cnt");
        out.lowStockPartsCount = q.Int32("low_cnt");
        out.partsCostValueKES = RoundMoney(q.Float("cost_val"));
        out.partsRetailValueKES = RoundMoney(q.Float("ret_val"));
    }
    {
        // A vehicle is due once its odometer is within 500 km of next_service_km: with 20000 set,
        // readings from 19500 upward count. Rows whose next_service_km is 0 or less never count.
        TStatement q(*this,
                     "SELECT COUNT(*) AS cnt,   COALESCE(SUM(CASE WHEN next_service_km > 0 AND "
                     "current_odometer_km >= (next_service_km - 500) THEN 1 ELSE 0 END), 0) AS "
                     "due_cnt FROM vehicles;");
        q.Step();
        out.vehiclesCount = q.Int32("cnt");
        out.serviceDueCount = q.Int32("due_cnt");
    }
    {
        // Only rows with active = 1 are counted, so deactivated staff stay in the table but drop
        // out of this figure.
        TStatement q(*this, "SELECT COUNT(*) AS cnt FROM mechanics WHERE active = 1;");
        q.Step();
        out.mechanicsCount = q.Int32("cnt");
    }
    {
        TStatement q(*this,
                     "SELECT COUNT(*) AS cnt, COALESCE(SUM(total_kes), 0) AS tot FROM job_cards "
                     "WHERE is_completed = 0;");
        q.Step();
        out.openJobsCount = q.Int32("cnt");
        out.openJobsValueKES = RoundMoney(q.Float("tot"));
    }
    // Commission and VAT are read per source but only reported as combined totals below.
    double jobCommission = 0, jobVat = 0;
    {
        // Completed job cards (is_completed = 1) supply revenue, parts cost of goods, commission
        // and VAT in one pass.
        TStatement q(*this,
                     "SELECT COUNT(*) AS cnt,   COALESCE(SUM(total_kes), 0) AS rev,   "
                     "COALESCE(SUM(part_cost_kes), 0) AS cogs,   "
                     "COALESCE(SUM(mechanic_commission_kes), 0) AS comm,   "
                     "COALESCE(SUM(vat_amount_kes), 0) AS vat FROM job_cards WHERE is_completed "
                     "= 1;");
        q.Step();
        out.releasedJobCount = q.Int32("cnt");
        out.releasedJobRevenueKES = RoundMoney(q.Float("rev"));
        out.totalPartsCogsKES = RoundMoney(q.Float("cogs"));
        jobCommission = RoundMoney(q.Float("comm"));
        jobVat = RoundMoney(q.Float("vat"));
    }
    double washCommission = 0, washVat = 0;
    {
        // Wash tickets have no completion filter, so every ticket in the table counts.
        TStatement q(*this,
                     "SELECT COUNT(*) AS cnt,   COALESCE(SUM(price_kes), 0) AS rev,   "
                     "COALESCE(SUM(commission_kes), 0) AS comm,   COALESCE(SUM(vat_amount_kes), "
                     "0) AS vat FROM wash_tickets;");
        q.Step();
        out.washTicketCount = q.Int32("cnt");
        out.washRevenueKES = RoundMoney(q.Float("rev"));
        washCommission = RoundMoney(q.Float("comm"));
        washVat = RoundMoney(q.Float("vat"));
    }
    // Each part was already rounded to cents; the sum is rounded again so double addition leaves
    // no stray fractions.
    out.workshopRevenueKES = RoundMoney(out.releasedJobRevenueKES + out.washRevenueKES);
    out.totalCommissionsKES = RoundMoney(jobCommission + washCommission);
    out.totalVatKES = RoundMoney(jobVat + washVat);
    // VAT is not subtracted here, only parts cost and commissions: revenue 10000, cost 3000 and
    // commissions 1500 give 5500.
    out.netWorkshopProfitKES =
        RoundMoney(out.workshopRevenueKES - out.totalPartsCogsKES - out.totalCommissionsKES);
}
