// Parsing of the CGI request: variables, query, url-encoded and multipart bodies, cookies.
#include "web/Request.h"

#include "platform/Text.h"

#include <string_view>
#include <utility>

namespace tarvex::web {
namespace {

// Only space and tab are trimmed; CR and LF are left to the multipart code, which checks for them
// itself.
constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) { return platform::Trim(text, kBlanks); }

// Returns -1 for anything but a hex digit, so PercentDecode can reject a bad escape by a negative
// result alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A header value such as `multipart/form-data; boundary=x` or `form-data; name="a"; filename="b.txt"`:
// the leading token, lower-cased, and its parameters. A quoted value runs to the next double quote, so a
// Windows path in a file name keeps its backslashes. (Lengths past the end are cut by substr.)
struct HeaderValue {
  std::string token;
  FieldList params;
};

// For `form-data; name="a"; filename="b.txt"` the token is `form-data` and the parameters are
// name=a and filename=b.txt. With no ';' at all, find gives npos, the whole text becomes the token
// and the loop never runs.
HeaderValue ParseHeaderValue(std::string_view text) {
  HeaderValue result;
  std::size_t pos = text.find(';');
  result.token = platform::AsciiLower(Trim(text.substr(0, pos)));
  while (pos < text.size()) {
    ++pos;  // past the ';'
    std::size_t equals = text.find_first_of("=;", pos);
    // A name with no '=' before the next ';' is dropped. pos moves to that ';', which the next
    // round steps past, or to npos, which ends the loop.
    if (equals == std::string_view::npos || text[equals] == ';') {  // a parameter without value
      pos = equals;
      continue;
    }
    std::string_view name = Trim(text.substr(pos, equals - pos));
    // Blanks after '=' are skipped. If nothing follows, pos is npos, the value stays empty and the
    // loop ends after adding the name.
    pos = text.find_first_not_of(kBlanks, equals + 1);
    std::string_view value;
    if (pos != std::string_view::npos && text[pos] == '"') {
      // An unclosed quote takes the rest of the text as the value and ends the loop. After a
      // closing quote, anything up to the next ';' is ignored.
      std::size_t close = text.find('"', pos + 1);
      value = text.substr(pos + 1, close - pos - 1);
      pos = close == std::string_view::npos ? close : text.find(';', close);
    } else if (pos != std::string_view::npos) {
      std::size_t end = text.find(';', pos);
      value = Trim(text.substr(pos, end - pos));
      pos = end;
    }
    result.params.Add(std::string(name), std::string(value));
  }
  return result;
}

// One part of a multipart body (its text between two delimiters): header lines, a blank line, content.
void AddMultipartPart(std::string_view part, Request& request) {
  HeaderValue disposition;
  std::string contentType;
  std::size_t pos = 0;
  while (pos < part.size()) {
    // The part's headers end at the first empty line. If there is none, pos reaches the end and
    // the content is empty.
    std::size_t eol = part.find('\n', pos);
    std::string_view line = part.substr(pos, eol - pos);
    pos = eol == std::string_view::npos ? part.size() : eol + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = Trim(line.substr(0, colon));
    std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Disposition"))
      disposition = ParseHeaderValue(value);
    else if (EqualsNoCase(name, "Content-Type"))
      contentType = value;
  }
  // Only Content-Disposition supplies the field name. A part with an empty name fails the whole
  // request with 400.
  std::string fieldName = disposition.params.Value("name");
  if (fieldName.empty()) throw BadRequest(400, "Multipart part without a field name");
  std::string content(part.substr(pos));
  // A filename parameter, even an empty one, makes the part a file. Files never pass through
  // CleanFields, so their bytes stay as sent.
  if (const std::string* fileName = disposition.params.Find("filename"))
    request.files.push_back({std::move(fieldName), *fileName, std::move(contentType), std::move(content)});
  else
    request.contentFields.Add(std::move(fieldName), std::move(content));
}

// Splits a multipart/form-data body at its delimiters. Lines may end in CRLF or a bare LF.
void ParseMultipart(std::string_view body, std::string_view boundary, Request& request) {
  if (boundary.empty()) throw BadRequest(400, "Multipart body without boundary");
  // With boundary `xyz` the delimiter is `\n--xyz`. The first delimiter may open the body with no
  // newline before it, so it is also tried without the leading `\n`. Text before the first
  // delimiter is skipped.
  const std::string delimiter = "\n--" + std::string(boundary);
  const std::string_view firstDelimiter = std::string_view(delimiter).substr(1);
  std::size_t pos;
  if (body.starts_with(firstDelimiter))
    pos = firstDelimiter.size();
  else if (std::size_t at = body.find(delimiter); at != std::string_view::npos)
    pos = at + delimiter.size();
  else
    throw BadRequest(400, "Multipart boundary not found in body");

  // A delimiter followed by `--` is the closing one. Trace of `--b\r\nX\r\n--b--`: pos starts at 3
  // and passes the CRLF. The next `\n--b` is found at 7, the part `X\r` is cut to `X`, and pos 11
  // sees `--`.
  while (!body.substr(pos).starts_with("--")) {
    pos = body.find_first_not_of(kBlanks, pos);  // padding after a delimiter, then its line end
    if (pos != std::string_view::npos && body[pos] == '\r') ++pos;
    if (pos >= body.size()) throw BadRequest(400, "Multipart body without closing boundary");
    if (body[pos] != '\n') throw BadRequest(400, "Malformed multipart boundary line");
    std::size_t end = body.find(delimiter, ++pos);
    if (end == std::string_view::npos) throw BadRequest(400, "Multipart body without closing boundary");
    std::string_view part = body.substr(pos, end - pos);
    // The CR of a CRLF before the next delimiter belongs to that delimiter's line, not to the
    // part.
    if (part.ends_with('\r')) part.remove_suffix(1);
    AddMultipartPart(part, request);
    pos = end + delimiter.size();
  }
}

void ParseContent(std::string_view body, std::string_view contentTypeHeader, Request& request) {
  // An empty body is accepted under any Content-Type, even an unsupported one.
  if (body.empty()) return;
  HeaderValue contentType = ParseHeaderValue(contentTypeHeader);
  // ParseHeaderValue lower-cased the token, so `Multipart/Form-Data` matches too. A url-encoded
  // body replaces contentFields outright.
  if (contentType.token == "application/x-www-form-urlencoded")
    request.contentFields = ParseUrlEncoded(body);
  else if (contentType.token == "multipart/form-data")
    ParseMultipart(body, contentType.params.Value("boundary"), request);
  else
    throw BadRequest(400, "Unsupported content type");
}

// "a=1; b=2": names and values trimmed, values kept undecoded but without surrounding double quotes.
// A piece without "=" or with an empty name is ignored.
FieldList ParseCookies(std::string_view header) {
  FieldList cookies;
  // `a=1; b; =x; c="q v"` yields a=1 and c=q v: `b` has no '=' and `=x` has an empty name. Empty
  // pieces from `;;` are skipped the same way.
  while (!header.empty()) {
    std::size_t end = header.find(';');
    std::string_view piece = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = Trim(piece.substr(0, equals));
    std::string_view value = Trim(piece.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!name.empty()) cookies.Add(std::string(name), std::string(value));
  }
  return cookies;
}

std::string Variable(const EnvironmentLookup& env, const char* name) { return env(name).value_or(std::string()); }

// Posted text as the program may store and show it: valid UTF-8 (an ill-formed sequence becomes U+FFFD) without
// NUL characters. Uploaded files keep their bytes.
void CleanText(std::string& text) {
  // Validation comes first, then NUL removal. A NUL is itself valid UTF-8, so it survives
  // ValidUtf8 and only the erase removes it.
  text = platform::ValidUtf8(text);
  std::erase(text, '\0');
}

void CleanFields(FieldList& fields) {
  for (Field& field : fields.Items()) {
    CleanText(field.name);
    CleanText(field.value);
  }
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two characters after '%', so `%4` at the end, `%zz` and `%4g` all throw.
      // `%41` gives 16*4+1 = 65, the letter A, and `%00` gives a NUL byte.
      int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      int low = high >= 0 ? HexValue(text[i + 2]) : -1;
      if (low < 0) throw BadRequest(400, "Malformed percent-encoding");
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += (plusIsSpace && c == '+') ? ' ' : c;
    }
  }
  return decoded;
}

FieldList ParseUrlEncoded(std::string_view text) {
  FieldList fields;
  while (!text.empty()) {
    std::size_t end = text.find('&');
    std::string_view piece = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // In `a=1&&b=2` the empty piece between `&&` is dropped. A piece without '=' gives its name
    // with an empty value. Splitting before decoding keeps `%26` and `%3D` inside a name or value.
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    fields.Add(PercentDecode(piece.substr(0, equals), true), PercentDecode(value, true));
  }
  return fields;
}

Request ParseRequest(const EnvironmentLookup& env, std::string body) {
  Request request;
  // Method and protocol keep their defaults, GET and HTTP/1.1, when the variable is unset or
  // empty. The other fields simply take the empty string.
  if (std::string method = Variable(env, "REQUEST_METHOD"); !method.empty()) request.method = std::move(method);
  if (std::string protocol = Variable(env, "SERVER_PROTOCOL"); !protocol.empty())
    request.protocol = std::move(protocol);
  request.pathInfo = Variable(env, "PATH_INFO");
  request.scriptName = Variable(env, "SCRIPT_NAME");
  request.queryString = Variable(env, "QUERY_STRING");
  request.contentType = Variable(env, "CONTENT_TYPE");
  request.remoteAddr = Variable(env, "REMOTE_ADDR");
  request.userAgent = Variable(env, "HTTP_USER_AGENT");
  request.referer = Variable(env, "HTTP_REFERER");
  request.host = Variable(env, "HTTP_HOST");
  request.accept = Variable(env, "HTTP_ACCEPT");
  request.connection = Variable(env, "HTTP_CONNECTION");
  request.content = std::move(body);

  request.queryFields = ParseUrlEncoded(request.queryString);
  request.cookieFields = ParseCookies(Variable(env, "HTTP_COOKIE"));
  ParseContent(request.content, request.contentType, request);
  // Cleaning runs after decoding, so percent-encoded NULs and bad UTF-8 are caught too.
  // queryString, content and files keep their raw bytes.
  for (FieldList* fields : {&request.queryFields, &request.contentFields, &request.cookieFields}) CleanFields(*fields);
  return request;
}

}  // namespace tarvex::web
