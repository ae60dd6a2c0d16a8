// Spare-parts inventory: create or edit by SKU, restock.
#include "platform/clock.h"
#include "store/garage_db.h"
#include "store/statement.h"

// Returns false for non-positive ids or a missing row; out is written only when found.
bool TGarageDB::LoadPart(int id, TPartRecord& out) {
    if (id <= 0) return false;
    TStatement q(*this, "SELECT * FROM parts WHERE id = :id LIMIT 1;");
    q.Bind(":id", id);
    if (!q.Step()) return false;
    out.id = q.Int32("id");
    out.sku = q.Text("sku");
    out.part_name = q.Text("part_name");
    out.category = q.Text("category");
    out.buying_price_kes = q.Float("buying_price_kes");
    out.selling_price_kes = q.Float("selling_price_kes");
    // Quantities are floating point, so fractional stock and reorder levels are stored as-is.
    out.stock_qty = q.Float("stock_qty");
    out.reorder_level = q.Float("reorder_level");
    out.used_qty = q.Float("used_qty");
    out.created_at = q.Text("created_at");
    return true;
}

// The SKU is the key: a normalised SKU already on file updates that row, otherwise a new part is
// inserted.
bool TGarageDB::SavePart(const std::string& sku, const std::string& partName,
                         const std::string& category, double buyingPrice, double sellingPrice,
                         double stockQty, double reorderLevel, int& partId, std::string& error) {
    error.clear();
    partId = 0;
    const std::string code = NormaliseCode(sku, true);
    const std::string name = Trim(partName);
    // The first failing check sets the message. The SKU is measured after normalising, so "a-"
    // becomes "A" and fails. Selling price 0.01 passes and 0.009 fails, and buying price down to
    // -0.001 is accepted.
    if (code.size() < 2) error = "Please enter a valid Part SKU or Code (at least 2 characters).";
    else if (name.empty()) error = "Spare part or lubricant name cannot be empty.";
    else if (buyingPrice < -0.001) error = "Buying price cannot be negative.";
    else if (sellingPrice <= 0.009) error = "Selling price must be greater than KES 0.00.";
    else if (stockQty < -0.001) error = "Quantity on hand cannot be negative.";
    else if (reorderLevel < -0.001) error = "Reorder alert level cannot be negative.";
    if (!error.empty()) return false;

    // Negatives within the tolerance are stored as 0.
    auto nonNegative = [](double v) { return v < 0 ? 0.0 : RoundMoney(v); };
    const std::string createdAt = morvek_clock::NowText();

    // The SKU lookup and the insert or update run in one write transaction, committed at the end.
    TWriteTransaction tx(*this);
    int existing = 0;
    {
        TStatement q(*this, "SELECT id FROM parts WHERE sku = :sk LIMIT 1;");
        q.Bind(":sk", code);
        if (q.Step()) existing = q.Int32("id");
    }
    if (existing == 0) {
        // New parts start with used_qty 0 and a category mapped through the keyword classifier.
        TStatement(*this,
                   "INSERT INTO parts (sku, part_name, category, buying_price_kes, "
                   "selling_price_kes,   stock_qty, reorder_level, used_qty, created_at) VALUES "
                   "(:sk, :nm, :ct, :bp, :sp, :sq, :rl, 0, :ca);")
            .Bind(":sk", code)
            .Bind(":nm", name)
            .Bind(":ct", ClassifyPartCategory(category))
            .Bind(":bp", nonNegative(buyingPrice))
            .Bind(":sp", RoundMoney(sellingPrice))
            .Bind(":sq", nonNegative(stockQty))
            .Bind(":rl", nonNegative(reorderLevel))
            .Bind(":ca", createdAt)
            .Run();
        existing = static_cast<int>(sqlite3_last_insert_rowid(db_));
    } else {
        // stock_qty is overwritten with the given quantity, not added to; SKU, used_qty and
        // created_at stay as they were.
        TStatement(*this,
                   "UPDATE parts SET part_name = :nm, category = :ct, buying_price_kes = :bp,   "
                   "selling_price_kes = :sp, stock_qty = :sq, reorder_level = :rl WHERE id = :id;")
            .Bind(":nm", name)
            .Bind(":ct", ClassifyPartCategory(category))
            .Bind(":bp", nonNegative(buyingPrice))
            .Bind(":sp", RoundMoney(sellingPrice))
            .Bind(":sq", nonNegative(stockQty))
            .Bind(":rl", nonNegative(reorderLevel))
            .Bind(":id", existing)
            .Run();
    }
    tx.Commit();
    partId = existing;
    return true;
}

// Adds to the stored stock, unlike SavePart, which overwrites it.
bool TGarageDB::RestockPart(int partId, double quantity, double newBuyingPrice,
                            double& newStockQty, std::string& error) {
    error.clear();
    newStockQty = 0;
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(quantity > 0.0001)) {
        error = "Restock quantity must be greater than zero.";
        return false;
    }
    TWriteTransaction tx(*this);
    double stock = 0, buying = 0;
    {
        TStatement q(*this, "SELECT stock_qty, buying_price_kes FROM parts WHERE id = :id LIMIT 1;");
        q.Bind(":id", partId);
        // Returns before Commit, so nothing is written for a missing part.
        if (!q.Step()) {
            error = "Selected spare part was not found.";
            return false;
        }
        stock = q.Float("stock_qty");
        buying = q.Float("buying_price_kes");
    }
    // For example, stock 3.5 restocked with 2 gives 5.5, rounded to hundredths.
    const double quantityOnHand = RoundMoney(stock + quantity);
    // A new price of 0.009 or less, such as 0, keeps the stored buying price.
    if (newBuyingPrice > 0.009) buying = RoundMoney(newBuyingPrice);
    TStatement(*this, "UPDATE parts SET stock_qty = :sq, buying_price_kes = :bp WHERE id = :id;")
        .Bind(":sq", quantityOnHand)
        .Bind(":bp", buying)
        .Bind(":id", partId)
        .Run();
    tx.Commit();
    newStockQty = quantityOnHand;
    return true;
}
