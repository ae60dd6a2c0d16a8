#include "api/state_cache.h"

#include <mutex>

#include "api/state_snapshot.h"
#include "store/garage_db.h"

namespace api {

std::string CachedStateJson(TGarageDB& db) {
    static std::mutex mutex;
    static TGarageDB::TChangeStamp stamp;
    static std::string document;

    TGarageDB::TChangeStamp now = db.ChangeStamp();
    {
        std::lock_guard lock(mutex);
        if (!document.empty() && now == stamp) return document;
    }
    std::string fresh = BuildStateJson(db);
    // Reading may not change the stamp; take it again in case it did, so a
    // stale document is never remembered under a newer stamp.
    if (db.ChangeStamp() == now) {
        std::lock_guard lock(mutex);
        stamp = now;
        document = fresh;
    }
    return fresh;
}

}  // namespace api
