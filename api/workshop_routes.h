// The workshop routes behind the request lock. Each handler reads the
// request, calls the store and the formatter, and fills the response through
// api::SendJson. A store refusal answers 400 with the store's sentence;
// anything thrown becomes a 500 in the dispatcher.
#pragma once
#include <string>

#include "api/api_types.h"

class TGarageDB;

namespace api {

struct TRouteContext {
    TGarageDB& db;
    const std::string& baseFolder;  // executable folder, ends with '/'
    const TApiRequest& request;
    TApiResponse& response;
};

using TRouteHandler = void (*)(TRouteContext&);

struct TRouteRow {
    const char* method;
    const char* path;
    TRouteHandler handler;
};

// The route table, in matching order; ends with a row whose path is null.
const TRouteRow* WorkshopRoutes();

// Runs the first route whose method and path match exactly, or answers 404
// "Route not found."; anything thrown becomes a 500 answer with its message.
// The caller holds the request lock.
void DispatchWorkshopRoute(TRouteContext& ctx, const std::string& path);

// Query parameter by name (case-insensitive), percent-decoded, or "".
std::string QueryValue(const std::string& query, const std::string& name);

}  // namespace api
