// Formatting of CGI answers: status line, cookies with GMT expiry, header sanitizing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "web/Cgi.h"
#include "web/Response.h"

using namespace tarvex;
using namespace tarvex::web;

namespace {

// Sets the TZ variable for the life of the object and restores the previous one.
class TimeZone {
 public:
  // Saves the current TZ before overwriting it, and calls tzset so local-time conversions in the
  // code under test use the new zone.
  explicit TimeZone(const char* zone) {
    // Copies the value into a std::string because setenv may invalidate the pointer getenv
    // returned; when TZ is unset, old_ stays empty.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts back the saved zone, or removes TZ if there was none, then calls tzset again so later
  // tests do not inherit this zone.
  ~TimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // Copying is deleted so two objects cannot both restore the same saved zone.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  // Empty means TZ was unset at construction, which the destructor tells apart from an empty
  // value.
  std::optional<std::string> old_;
};

// The header lines of a formatted answer, without their CRLF.
std::vector<std::string> HeaderLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Stops when the next CRLF starts at pos, the blank line ending the headers; for
  // "A\r\nB\r\n\r\nbody" it yields "A" and "B", then finds CRLF at 6 == pos, so the content is
  // never split.
  for (std::size_t end; (end = text.find("\r\n", pos)) != pos; pos = end + 2) {
    // With no blank line the test is failed but the lines found so far are still returned, so a
    // caller's at() may also throw.
    if (end == std::string::npos) {
      ADD_FAILURE() << "no blank line after the headers";
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
  }
  return lines;
}

// The lines every answer carries after its content type.
const std::string kSempre =
    "X-Frame-Options: DENY\r\n"
    "Content-Security-Policy: frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: same-origin\r\n";
// Number of lines in kSempre, used to find lines placed after them, such as the first Set-Cookie
// at index 2 + 4.
constexpr std::size_t kLinhasSempre = 4;

}  // namespace

TEST(WebResponse, StatusLineCarriesStandardReason) {
  // 403 expects the bare code with no reason phrase after it.
  const std::vector<std::pair<int, std::string>> cases = {
      {200, "Status: 200 OK"},          {302, "Status: 302 Found"},
      {400, "Status: 400 Bad Request"}, {404, "Status: 404 Not Found"},
      {405, "Status: 405 Method Not Allowed"},
      {413, "Status: 413 Content Too Large"}, {500, "Status: 500 Internal Server Error"},
      {403, "Status: 403"},
  };
  for (const auto& [status, line] : cases) {
    Response response;
    response.status = status;
    EXPECT_EQ(HeaderLines(FormatCgiResponse(response)).at(0), line);
  }
}

TEST(WebResponse, FormatsHeadersThenContent) {
  Response response;
  // Built with an explicit length to keep the embedded NUL; "<p>Olá</p>" is 11 bytes in UTF-8 (á
  // takes two), plus NUL and "!" gives 13, so Content-Length counts bytes, not characters.
  response.content = std::string("<p>Olá</p>\0!", 13);
  response.headers = {{"Location", "/cgi-bin/tarvex/MenuPrincipal"}};
  EXPECT_EQ(FormatCgiResponse(response),
            "Status: 200 OK\r\n"
            "Content-Type: text/html\r\n" +
                kSempre +
                "Location: /cgi-bin/tarvex/MenuPrincipal\r\n"
                "Content-Length: 13\r\n"
                "\r\n" +
                response.content);
}

// A page kept in pieces goes out as its text: each piece with its CRLF, then the content, counted in the length.
TEST(WebResponse, PiecesAreWrittenBeforeTheContent) {
  Response response;
  // Each piece, even the empty one, adds CRLF: 6+2+0+2+11+2 bytes of pieces plus 14 of content
  // gives 37.
  response.pieces = {"<HTML>", "", "<BODY>linha"};
  response.content = "</BODY></HTML>";
  const std::string texto = "<HTML>\r\n\r\n<BODY>linha\r\n</BODY></HTML>";
  EXPECT_EQ(response.ContentSize(), texto.size());
  std::ostringstream escrito;
  WriteCgiResponse(response, escrito);
  // Streaming, formatting to a string and headers plus joined text must all produce the same
  // bytes.
  EXPECT_EQ(escrito.str(), CgiHeaders(response) + texto);
  EXPECT_EQ(FormatCgiResponse(response), escrito.str());
  EXPECT_NE(CgiHeaders(response).find("Content-Length: " + std::to_string(texto.size()) + "\r\n"), std::string::npos);
  // JoinPieces folds the pieces into content and leaves pieces empty, with the same text.
  response.JoinPieces();
  EXPECT_TRUE(response.pieces.empty());
  EXPECT_EQ(response.content, texto);
}

TEST(WebResponse, CookieExpiryIsWrittenInGmt) {
  struct Case {
    const char* zone;  // POSIX rules, so no time zone database is needed
    DateTime local;
    std::string expires;
  };
  // BRT3 is 3 hours behind UTC, so 10:30 becomes 13:30 GMT and 22:00:05 on 31 Dec moves into the
  // next year; CET is UTC+2 in July and UTC+1 in January, so 00:30 on 1 Jan falls back to 2023.
  const std::vector<Case> cases = {
      {"BRT3", {{2024, 1, 15}, {10, 30, 0}}, "Mon, 15 Jan 2024 13:30:00 GMT"},
      {"BRT3", {{2024, 12, 31}, {22, 0, 5}}, "Wed, 01 Jan 2025 01:00:05 GMT"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {{2024, 7, 1}, {12, 0, 0}}, "Mon, 01 Jul 2024 10:00:00 GMT"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {{2024, 1, 1}, {0, 30, 0}}, "Sun, 31 Dec 2023 23:30:00 GMT"},
      {"UTC0", {{2000, 2, 29}, {23, 59, 59}}, "Tue, 29 Feb 2000 23:59:59 GMT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Destroyed at the end of each iteration, so every case starts from the zone that was set
    // before the loop.
    TimeZone zone(c.zone);
    Response response;
    response.cookies = {{"Usuario", "ADMIN", "/cgi-bin/tarvex", c.local}};
    EXPECT_EQ(HeaderLines(FormatCgiResponse(response)).at(2 + kLinhasSempre),
              "Set-Cookie: Usuario=ADMIN; expires=" + c.expires + "; path=/cgi-bin/tarvex; SameSite=Lax");
  }
}

TEST(WebResponse, OneSetCookieLinePerCookie) {
  Response response;
  // An empty path and no expiry leave out those attributes, while an empty value is still written
  // as "Usuario=".
  response.cookies = {{"MenuRapido", "1", "", std::nullopt}, {"Usuario", "", "/", std::nullopt}};
  EXPECT_EQ(HeaderLines(FormatCgiResponse(response)),
            (std::vector<std::string>{"Status: 200 OK", "Content-Type: text/html", "X-Frame-Options: DENY",
                                      "Content-Security-Policy: frame-ancestors 'none'",
                                      "X-Content-Type-Options: nosniff", "Referrer-Policy: same-origin",
                                      "Set-Cookie: MenuRapido=1; SameSite=Lax",
                                      "Set-Cookie: Usuario=; path=/; SameSite=Lax", "Content-Length: 0"}));
}

TEST(WebResponse, HostileTextCannotAddHeadersOrAttributes) {
  struct Case {
    const char* what;
    Response response;
    std::string line;  // the one line it must become
  };
  auto cookie = [](std::string name, std::string value, std::string path) {
    Response r;
    r.cookies = {{std::move(name), std::move(value), std::move(path), std::nullopt}};
    return r;
  };
  auto header = [](std::string name, std::string value) {
    Response r;
    r.headers = {{std::move(name), std::move(value)}};
    return r;
  };
  Response contentType;
  contentType.contentType = "text/html\r\nSet-Cookie: admin=1";
  // The expected lines show CR and LF removed everywhere, semicolons removed from values and
  // paths, "=" and ";" removed from cookie names, and ":" removed from header names.
  const std::vector<Case> cases = {
      {"cookie value", cookie("a", "x\r\nSet-Cookie: admin=1", ""),
       "Set-Cookie: a=xSet-Cookie: admin=1; SameSite=Lax"},
      {"cookie attribute", cookie("a", "1; path=/; domain=evil", ""), "Set-Cookie: a=1 path=/ domain=evil; SameSite=Lax"},
      {"cookie name", cookie("a=b;\nc", "1", ""), "Set-Cookie: abc=1; SameSite=Lax"},
      {"cookie path", cookie("a", "1", "/\r\n\r\n<script>; secure"),
       "Set-Cookie: a=1; path=/<script> secure; SameSite=Lax"},
      {"header value", header("X-A", "v\r\nLocation: http://evil\n"), "X-A: vLocation: http://evil"},
      {"header name", header("X-A: 1\r\nX-B", "v"), "X-A 1X-B: v"},
      {"content type", contentType, "Content-Type: text/htmlSet-Cookie: admin=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = HeaderLines(FormatCgiResponse(c.response));
    // Status, content type and length, plus the fixed lines, plus one per cookie and header; any
    // injected line would raise this count.
    EXPECT_EQ(lines.size(), 3 + kLinhasSempre + c.response.cookies.size() + c.response.headers.size());
    EXPECT_NE(std::ranges::find(lines, c.line), lines.end());
  }
}

TEST(WebResponse, PlainTextAnswer) {
  std::ostringstream out;
  // The text is 22 bytes and the helper ends it with a newline, giving a Content-Length of 23.
  WriteCgiResponse(PlainTextResponse(413, "Request body too large"), out);
  EXPECT_EQ(out.str(),
            "Status: 413 Content Too Large\r\n"
            "Content-Type: text/plain; charset=\"UTF-8\"\r\n" +
                kSempre +
                "Content-Length: 23\r\n"
                "\r\n"
                "Request body too large\n");
}
