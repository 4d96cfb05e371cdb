// Glue between the process (environment, standard input and output) and the request objects.
#pragma once

#include <istream>
#include <ostream>

#include "web/Request.h"
#include "web/Response.h"

namespace tarvex::web {

// Reads CONTENT_LENGTH bytes of body from `in` and parses the request. Throws BadRequest (413 over the cap,
// 400 when the body is shorter than its length or malformed).
Request ReadCgiRequest(const EnvironmentLookup& env, std::istream& in);

// The process environment as an EnvironmentLookup.
EnvironmentLookup ProcessEnvironment();

// The answer, or, when its headers went out as the page was written, the rest of it.
void WriteCgiResponse(const Response& response, std::ostream& out);

}  // namespace tarvex::web
