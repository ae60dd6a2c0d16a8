// Handlers of the workshop route table and the small helpers they share.
// Only the route table (workshop_routes.cpp) and the handler files include it.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/workshop_routes.h"

namespace api {

// GET "/api/state"
void HandleState(TRouteContext& ctx);
// settings, staff, vehicles, parts
void HandlePreset(TRouteContext& ctx);
void HandleSettings(TRouteContext& ctx);
void HandleMechanic(TRouteContext& ctx);
void HandleVehicle(TRouteContext& ctx);
void HandlePart(TRouteContext& ctx);
void HandleRestock(TRouteContext& ctx);
// job cards
void HandleJobCard(TRouteContext& ctx);
void HandleJobComplete(TRouteContext& ctx);
void HandleJobView(TRouteContext& ctx);
// wash tickets
void HandleWashTicket(TRouteContext& ctx);
void HandleWashView(TRouteContext& ctx);
// reports and export
void HandleReportPreview(TRouteContext& ctx);
void HandleExportReports(TRouteContext& ctx);

// The request body as a JSON object; when there is none (empty, blank or
// another JSON value) answers 400 "Please check the entered details and try
// again." and returns nullopt. A syntax error throws.
std::optional<nlohmann::json> RequireBody(TRouteContext& ctx);

// 400 {"ok":false,"error":"<the store's sentence>"}
void SendRefusal(TRouteContext& ctx, const std::string& message);

// SendJson for a body built here, moved in rather than copied.
void SendJsonText(TRouteContext& ctx, int status, std::string&& body);

// A query parameter trimmed and read as a whole decimal integer; 0 when
// absent, not a number or out of the 32-bit range.
int QueryInt(const std::string& query, const std::string& name);

// A query parameter trimmed.
std::string QueryText(const std::string& query, const std::string& name);

}  // namespace api
