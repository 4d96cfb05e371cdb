// The HTTP request as a CGI server hands it over, parsed once and read by the module.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "web/Fields.h"

namespace tarvex::web {

struct UploadedFile {
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  std::string content;
};

struct Request {
  std::string method = "GET";
  std::string pathInfo;      // "/MenuPrincipal"; empty or "/" for the script itself
  std::string scriptName;    // "/cgi-bin/tarvex"
  std::string queryString;
  std::string contentType;
  std::string protocol = "HTTP/1.1";
  std::string remoteAddr;
  std::string userAgent;
  std::string referer;
  std::string host;
  std::string accept;
  std::string connection;
  std::string content;       // the raw body

  FieldList queryFields;
  FieldList contentFields;   // url-encoded or multipart form fields (files not included)
  FieldList cookieFields;
  std::vector<UploadedFile> files;
};

// Input the request cannot be served from; status is 400 or 413, the message a short plain text.
class BadRequest : public std::runtime_error {
 public:
  BadRequest(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

// Largest body accepted; larger ones are refused with 413.
inline constexpr std::size_t kMaxContentLength = 32 * 1024 * 1024;

using EnvironmentLookup = std::function<std::optional<std::string>(const char*)>;

// Builds the request from CGI variables and the body already read; parses query, form and cookies, whose names
// and values it makes valid UTF-8 without NUL (file uploads keep their bytes).
// Throws BadRequest on malformed percent-encoding, an unknown content type or a bad multipart body.
Request ParseRequest(const EnvironmentLookup& env, std::string body);

// Decodes application/x-www-form-urlencoded text ("+" is a blank); throws BadRequest on bad "%" escapes.
FieldList ParseUrlEncoded(std::string_view text);
std::string PercentDecode(std::string_view text, bool plusIsSpace);

}  // namespace tarvex::web
