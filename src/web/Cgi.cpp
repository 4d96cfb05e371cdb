// Glue between the process and the request objects: environment, body on standard input, answer out.
#include "web/Cgi.h"

#include <charconv>
#include <cstdlib>

namespace tarvex::web {
namespace {

// The body length announced by CONTENT_LENGTH; 0 when it is missing or empty.
std::size_t ContentLength(const EnvironmentLookup& env) {
  std::string text = env("CONTENT_LENGTH").value_or(std::string());
  if (text.empty()) return 0;
  unsigned long long length = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (end != text.data() + text.size() || error == std::errc::invalid_argument)
    throw BadRequest(400, "Invalid content length");
  if (error == std::errc::result_out_of_range || length > kMaxContentLength)
    throw BadRequest(413, "Request body too large");
  return static_cast<std::size_t>(length);
}

}  // namespace

Request ReadCgiRequest(const EnvironmentLookup& env, std::istream& in) {
  std::string body(ContentLength(env), '\0');
  if (!body.empty()) {
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    if (static_cast<std::size_t>(in.gcount()) != body.size())
      throw BadRequest(400, "Request body shorter than its length");
  }
  return ParseRequest(env, std::move(body));
}

EnvironmentLookup ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

// The content is written from where it lies, never copied behind the headers.
void WriteCgiResponse(const Response& response, std::ostream& out) {
  if (!response.headersSent) out << CgiHeaders(response);
  for (const std::string& piece : response.pieces)
    out.write(piece.data(), static_cast<std::streamsize>(piece.size())).write("\r\n", 2);
  out.write(response.content.data(), static_cast<std::streamsize>(response.content.size()));
  out.flush();
}

}  // namespace tarvex::web
