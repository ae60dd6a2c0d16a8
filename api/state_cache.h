// The last state document, reused while the database is unchanged: several
// phones and the counter PC poll GET "/api/state", and between writes every
// one of them would otherwise rescan the document tables for the same answer.
#pragma once
#include <string>

class TGarageDB;

namespace api {
// The state document of `db`, rebuilt only when the database has changed
// since it was last built.
std::string CachedStateJson(TGarageDB& db);
}  // namespace api
