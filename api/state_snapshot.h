// The workshop state snapshot behind GET "/api/state": settings, dashboard
// figures, setup progress and the lists the interface shows, as one JSON
// document written straight into a string.
#pragma once
#include <string>

#include "api/json_writer.h"
#include "store/records.h"

class TGarageDB;

namespace api {

// The whole document. SQL errors throw; nothing partial is returned.
std::string BuildStateJson(TGarageDB& db);

// The "settings" object (value only; the caller writes the key).
void SettingsToJson(TJsonWriter& out, const TGarageSettings& settings);

// One milestone object appended to the open milestones array.
void AddMilestone(TJsonWriter& out, const char* code, const char* title, const char* desc,
                  const char* icon, bool unlocked);

}  // namespace api
