// The answer of one request: status, content type, cookies and content.
#pragma once

#include <cstddef>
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

// The content is `pieces`, each followed by CRLF, then `content`: a long page stays in the pieces it was written in
// and is written out from them, never copied into one text.
struct Response {
  int status = 200;
  std::string contentType = "text/html";
  std::vector<std::string> pieces;
  std::string content;
  std::vector<Cookie> cookies;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
  // The headers and the content so far went out while the page was written; what is here is the rest.
  bool headersSent = false;

  std::size_t ContentSize() const;
  // The whole content as one text.
  std::string Text() const;
  // The content put into `content` alone (for readers of one text: tests, logs).
  void JoinPieces();
};

// The CGI answer: "Status:", "Content-Type:", the headers every answer carries, "Set-Cookie:" and further header
// lines, a blank line, the content.
std::string FormatCgiResponse(const Response& response);
// The header lines of that answer and the blank line after them, without the content. A page sent as it is written
// has no Content-Length: the web server ends the answer when the program does.
std::string CgiHeaders(const Response& response, bool asWritten = false);

// A short plain-text answer for input that cannot be served (400, 413, 500).
Response PlainTextResponse(int status, const std::string& message);

}  // namespace tarvex::web
