// Formatting of the CGI answer: status, headers, cookies and content.
#include "web/Response.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string_view>

namespace tarvex::web {
namespace {

std::string StatusLine(int status) {
  const char* reason = nullptr;
  switch (status) {
    case 200: reason = "OK"; break;
    case 302: reason = "Found"; break;
    case 400: reason = "Bad Request"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 413: reason = "Content Too Large"; break;
    case 500: reason = "Internal Server Error"; break;
  }
  std::string line = "Status: " + std::to_string(status);
  if (reason) line.append(" ").append(reason);
  return line;
}

// `text` without any of `unwanted`, so a value cannot end its header line or add an attribute.
std::string Without(std::string_view text, std::string_view unwanted) {
  std::string kept;
  std::ranges::copy_if(text, std::back_inserter(kept),
                       [unwanted](char c) { return unwanted.find(c) == std::string_view::npos; });
  return kept;
}

// Characters dropped from header text: line breaks and NUL everywhere, and what would split a name or
// start a cookie attribute.
constexpr std::string_view kLineBreaks{"\r\n\0", 3};
constexpr std::string_view kHeaderNameUnsafe{"\r\n\0:", 4};
constexpr std::string_view kCookieUnsafe{"\r\n\0;", 4};
constexpr std::string_view kCookieNameUnsafe{"\r\n\0;=", 5};

// The local date and time as an HTTP date in GMT: "Wed, 21 Oct 2015 07:28:00 GMT". Names are written
// from fixed tables so the locale cannot change them.
std::string HttpDate(const DateTime& local) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  tm.tm_year = local.date.year - 1900;
  tm.tm_mon = local.date.month - 1;
  tm.tm_mday = local.date.day;
  tm.tm_hour = local.time.hour;
  tm.tm_min = local.time.minute;
  tm.tm_sec = local.time.second;
  tm.tm_isdst = -1;  // let the time zone rules say whether summer time applies
  std::time_t seconds = std::mktime(&tm);
  std::tm gmt{};
  gmtime_r(&seconds, &gmt);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[gmt.tm_wday], gmt.tm_mday,
                kMonths[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
  return buffer;
}

// A cookie goes with requests from other sites' links, never with their posts, frames or scripts.
std::string SetCookieLine(const Cookie& cookie) {
  std::string line =
      "Set-Cookie: " + Without(cookie.name, kCookieNameUnsafe) + "=" + Without(cookie.value, kCookieUnsafe);
  if (cookie.expires) line.append("; expires=").append(HttpDate(*cookie.expires));
  if (!cookie.path.empty()) line.append("; path=").append(Without(cookie.path, kCookieUnsafe));
  return line.append("; SameSite=Lax");
}

// Every answer: no other site frames it, the browser takes its content type as sent, and a link to another site
// tells it nothing of the page it came from.
constexpr std::string_view kSecurityHeaders =
    "X-Frame-Options: DENY\r\n"
    "Content-Security-Policy: frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: same-origin\r\n";

}  // namespace

std::size_t Response::ContentSize() const {
  std::size_t size = content.size();
  for (const std::string& piece : pieces) size += piece.size() + 2;
  return size;
}

std::string Response::Text() const {
  std::string text;
  text.reserve(ContentSize());
  for (const std::string& piece : pieces) text.append(piece).append("\r\n");
  return text.append(content);
}

void Response::JoinPieces() {
  if (pieces.empty()) return;
  content = Text();
  pieces.clear();
}

std::string FormatCgiResponse(const Response& response) { return CgiHeaders(response) + response.Text(); }

std::string CgiHeaders(const Response& response, bool asWritten) {
  std::string text = StatusLine(response.status) + "\r\n";
  text.append("Content-Type: ").append(Without(response.contentType, kLineBreaks)).append("\r\n");
  text.append(kSecurityHeaders);
  for (const Cookie& cookie : response.cookies) text.append(SetCookieLine(cookie)).append("\r\n");
  for (const auto& [name, value] : response.headers) {
    std::string safeName = Without(name, kHeaderNameUnsafe);
    if (safeName.empty()) continue;
    text.append(safeName).append(": ").append(Without(value, kLineBreaks)).append("\r\n");
  }
  if (!asWritten) text.append("Content-Length: ").append(std::to_string(response.ContentSize())).append("\r\n");
  return text.append("\r\n");
}

Response PlainTextResponse(int status, const std::string& message) {
  Response response;
  response.status = status;
  response.contentType = "text/plain; charset=\"UTF-8\"";
  response.content = message + "\n";
  return response;
}

}  // namespace tarvex::web
