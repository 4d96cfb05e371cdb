// The answer of one request: status, content type, cookies and content.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DateTime.h"

namespace tarvex::web {

struct Cookie {
  std::string name;
  std::string value;
  std::string path;                 // empty: no Path attribute
  std::optional<DateTime> expires;  // local time; none: a session cookie
};

struct Response {
  int status = 200;
  std::string contentType = "text/html";
  std::string content;
  std::vector<Cookie> cookies;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
};

// The CGI answer: "Status:", "Content-Type:", "Set-Cookie:" and further header lines, a blank line, the content.
std::string FormatCgiResponse(const Response& response);
// The header lines of that answer and the blank line after them, without the content.
std::string CgiHeaders(const Response& response);

// A short plain-text answer for input that cannot be served (400, 413, 500).
Response PlainTextResponse(int status, const std::string& message);

}  // namespace tarvex::web
