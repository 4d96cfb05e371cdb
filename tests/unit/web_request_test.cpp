// Parsing of CGI requests: variables, url-encoded and multipart bodies, cookies, body reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "web/Cgi.h"
#include "web/Request.h"

using namespace tarvex::web;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Variables = std::map<std::string, std::string>;

// The map is moved into the lambda, so the lookup owns its variables; a name not in the map gives
// nullopt, which the code under test can tell apart from a variable present but empty.
EnvironmentLookup Lookup(Variables vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Keeps order and duplicates, so each test compares the whole list in sequence.
Pairs ToPairs(const FieldList& fields) {
  Pairs pairs;
  for (const Field& f : fields.Items()) pairs.emplace_back(f.name, f.value);
  return pairs;
}

// Status of the BadRequest that `action` throws; 0 when it throws none.
template <typename Action>
int BadRequestStatus(Action&& action) {
  // Only BadRequest is caught; any other exception escapes and fails the test.
  try {
    action();
  } catch (const BadRequest& error) {
    return error.Status();
  }
  return 0;
}

// Only the method and content type are set; the body goes straight to ParseRequest, so no
// CONTENT_LENGTH is needed.
Request Post(const std::string& contentType, std::string body) {
  return ParseRequest(Lookup({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", contentType}}), std::move(body));
}

}  // namespace

// '+' decodes to a space and escapes decode to bytes in names and values, with hex digits of
// either case; a pair without '=' has an empty value, an empty pair between two '&' is dropped,
// only the first '=' splits, and repeated names stay separate entries in order.
TEST(WebRequest, DecodesUrlEncodedFields) {
  struct Case {
    std::string text;
    Pairs expected;
  };
  const std::vector<Case> cases = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"nome=Jo%C3%A3o+da+Silva", {{"nome", "João da Silva"}}},
      {"x=a%20b%2Bc%26d%3De", {{"x", "a b+c&d=e"}}},
      {"%41%6a=a%C3%A7%c3%a3o", {{"Aj", "ação"}}},
      {"flag&=v&&k=&x==y", {{"flag", ""}, {"", "v"}, {"k", ""}, {"x", "=y"}}},
      {"a=1&a=2&A=3", {{"a", "1"}, {"a", "2"}, {"A", "3"}}},
      {"v=+%20+", {{"v", "   "}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToPairs(ParseUrlEncoded(c.text)), c.expected) << c.text;
}

// The second argument decides whether '+' becomes a space; an escaped %2B is a plus either way.
TEST(WebRequest, PercentDecodeKeepsPlusUnlessAskedForBlanks) {
  EXPECT_EQ(PercentDecode("a+b%2B", false), "a+b+");
  EXPECT_EQ(PercentDecode("a+b%2B", true), "a b+");
}

TEST(WebRequest, MalformedPercentEncodingIsBadRequest) {
  // Each text has an escape with fewer than two hex digits or a non-hex digit, in a value or a
  // name, and must give 400 both when parsed directly and as the query string.
  for (std::string text : {"a=%4", "a=%zz", "a=%", "a=%%41", "%g1=x", "a=%4g&b=1"}) {
    EXPECT_EQ(BadRequestStatus([&] { ParseUrlEncoded(text); }), 400) << text;
    EXPECT_EQ(BadRequestStatus([&] { ParseRequest(Lookup({{"QUERY_STRING", text}}), ""); }), 400) << text;
  }
}

// Each CGI variable lands in its own member, and query string, body and cookie header are parsed
// into three separate lists.
TEST(WebRequest, ReadsCgiVariables) {
  Request request = ParseRequest(Lookup({{"REQUEST_METHOD", "POST"},
                                         {"PATH_INFO", "/MenuPrincipal"},
                                         {"SCRIPT_NAME", "/cgi-bin/tarvex"},
                                         {"QUERY_STRING", "ORIGEM=BOTOES"},
                                         {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                         {"SERVER_PROTOCOL", "HTTP/1.0"},
                                         {"REMOTE_ADDR", "192.168.0.10"},
                                         {"HTTP_USER_AGENT", "Mozilla/5.0"},
                                         {"HTTP_REFERER", "http://loja/"},
                                         {"HTTP_HOST", "loja"},
                                         {"HTTP_ACCEPT", "text/html"},
                                         {"HTTP_CONNECTION", "keep-alive"},
                                         {"HTTP_COOKIE", "MenuRapido=1"}}),
                                 "VALIDADOR=abc");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.pathInfo, "/MenuPrincipal");
  EXPECT_EQ(request.scriptName, "/cgi-bin/tarvex");
  EXPECT_EQ(request.queryString, "ORIGEM=BOTOES");
  EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.protocol, "HTTP/1.0");
  EXPECT_EQ(request.remoteAddr, "192.168.0.10");
  EXPECT_EQ(request.userAgent, "Mozilla/5.0");
  EXPECT_EQ(request.referer, "http://loja/");
  EXPECT_EQ(request.host, "loja");
  EXPECT_EQ(request.accept, "text/html");
  EXPECT_EQ(request.connection, "keep-alive");
  EXPECT_EQ(request.content, "VALIDADOR=abc");
  EXPECT_EQ(ToPairs(request.queryFields), (Pairs{{"ORIGEM", "BOTOES"}}));
  EXPECT_EQ(ToPairs(request.contentFields), (Pairs{{"VALIDADOR", "abc"}}));
  EXPECT_EQ(ToPairs(request.cookieFields), (Pairs{{"MenuRapido", "1"}}));

  // With no variables at all, the method defaults to GET and the protocol to HTTP/1.1.
  Request bare = ParseRequest(Lookup({}), "");
  EXPECT_EQ(bare.method, "GET");
  EXPECT_EQ(bare.protocol, "HTTP/1.1");
  EXPECT_TRUE(bare.queryFields.Empty());
  EXPECT_TRUE(bare.contentFields.Empty());
  EXPECT_TRUE(bare.cookieFields.Empty());
}

TEST(WebRequest, BodyIsParsedByContentType) {
  struct Case {
    std::string contentType;
    std::string body;
    int status;  // 0: accepted
    Pairs fields;
  };
  // The type is compared without case and with parameters after ';' ignored, but the bare type
  // must match exactly, so a longer name is refused; a non-empty body of a refused type gives 400,
  // yet an empty body is accepted under any type, even multipart without a boundary.
  const std::vector<Case> cases = {
      {"application/x-www-form-urlencoded", "a=%20x%20&b=2", 0, {{"a", " x "}, {"b", "2"}}},
      {"Application/X-WWW-Form-URLEncoded ; charset=UTF-8", "a=1", 0, {{"a", "1"}}},
      {"application/json", "{\"a\":1}", 400, {}},
      {"text/plain", "a=1", 400, {}},
      {"", "a=1", 400, {}},
      {"application/x-www-form-urlencoded-evil", "a=1", 400, {}},
      {"application/json", "", 0, {}},
      {"", "", 0, {}},
      {"multipart/form-data", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType + " | " + c.body);
    if (c.status != 0) {
      EXPECT_EQ(BadRequestStatus([&] { Post(c.contentType, c.body); }), c.status);
      continue;
    }
    Request request = Post(c.contentType, c.body);
    EXPECT_EQ(ToPairs(request.contentFields), c.fields);
    EXPECT_TRUE(request.files.empty());
  }
  try {
    // The refusal for an unsupported type carries this message.
    Post("application/json", "{}");
  } catch (const BadRequest& error) {
    EXPECT_STREQ(error.what(), "Unsupported content type");
  }
}

namespace {

// File content holding a line that starts like the boundary but is not it.
std::string Photo(const std::string& eol) {
  // Starts with three bytes including a NUL, then a line that begins with dashes and the
  // boundary's prefix but is shorter than the delimiter, so the parser must match the whole
  // delimiter and keep binary bytes.
  return std::string("\xff\xd8\0", 3) + eol + "------WebKitFormBoundary" + eol + "x";
}

// A browser-like multipart body with two fields and one file, its lines ended by `eol`.
std::string MultipartBody(const std::string& eol) {
  // A preamble and epilogue outside the delimiters are skipped, a delimiter followed by blanks
  // still counts, header names are matched without case, an empty part gives an empty value, a
  // quoted filename may hold ';' and backslashes, and the line end before each delimiter belongs
  // to the delimiter, not to the content.
  const std::string b = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
  return "preamble to ignore" + eol +
         "--" + b + eol +
         "Content-Disposition: form-data; name=\"NOME\"" + eol + eol +
         "José" + eol + "da Silva" + eol +
         "--" + b + "  " + eol +
         "content-disposition: form-data; name=\"OBS\"" + eol + eol +
         eol +
         "--" + b + eol +
         "Content-Disposition: form-data; name=\"FOTO\"; filename=\"C:\\fotos\\a; b.jpg\"" + eol +
         "Content-Type: image/jpeg" + eol + eol +
         Photo(eol) + eol +
         "--" + b + "--" + eol +
         "epilogue";
}

}  // namespace

TEST(WebRequest, MultipartFieldsAndFiles) {
  // CRLF and bare LF line ends must give the same fields and file.
  for (std::string eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
    // The boundary parameter may be quoted.
    Request request = Post("multipart/form-data; boundary=\"----WebKitFormBoundary7MA4YWxkTrZu0gW\"",
                           MultipartBody(eol));
    // The line end inside the NOME value is kept, since only the one right before the delimiter is
    // removed.
    EXPECT_EQ(ToPairs(request.contentFields), (Pairs{{"NOME", "José" + eol + "da Silva"}, {"OBS", ""}}));
    ASSERT_EQ(request.files.size(), 1u);
    const UploadedFile& file = request.files[0];
    EXPECT_EQ(file.fieldName, "FOTO");
    EXPECT_EQ(file.fileName, "C:\\fotos\\a; b.jpg");
    EXPECT_EQ(file.contentType, "image/jpeg");
    EXPECT_EQ(file.content, Photo(eol));
  }
}

TEST(WebRequest, MalformedMultipartIsBadRequest) {
  // One well-formed part, so each case below fails only for what its label names.
  const std::string part = "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n";
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  };
  // Each body must give 400: no boundary parameter, a boundary absent from the body, no closing
  // "--" delimiter, a delimiter followed by other characters, or a part lacking
  // Content-Disposition or its name.
  const std::vector<Case> cases = {
      {"no boundary parameter", "multipart/form-data", "--xyz\r\n" + part + "--xyz--\r\n"},
      {"boundary not in body", "multipart/form-data; boundary=xyz", "--abc\r\n" + part + "--abc--\r\n"},
      {"no closing boundary", "multipart/form-data; boundary=xyz", "--xyz\r\n" + part},
      {"body ends at a boundary", "multipart/form-data; boundary=xyz", "--xyz\r\n" + part + "--xyz"},
      {"junk after boundary", "multipart/form-data; boundary=xyz", "--xyzjunk\r\n" + part + "--xyz--\r\n"},
      {"no Content-Disposition", "multipart/form-data; boundary=xyz",
       "--xyz\r\nContent-Type: text/plain\r\n\r\n1\r\n--xyz--\r\n"},
      {"no name", "multipart/form-data; boundary=xyz",
       "--xyz\r\nContent-Disposition: form-data; filename=\"a.txt\"\r\n\r\n1\r\n--xyz--\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BadRequestStatus([&] { Post(c.contentType, c.body); }), 400) << c.what;
}

TEST(WebRequest, ParsesCookies) {
  struct Case {
    std::string header;
    Pairs expected;
  };
  // Pairs split on ';' before quotes are considered, so "quoted; no" is cut at its semicolon;
  // names and values are trimmed, a value wrapped in a pair of double quotes loses them while a
  // lone quote stays, nothing is percent- or plus-decoded, only the first '=' splits, entries
  // without '=' or with an empty name are dropped, and repeated names are kept.
  const std::vector<Case> cases = {
      {"a=1; b=2", {{"a", "1"}, {"b", "2"}}},
      {"  Usuario = JOAO SILVA ;\tx=\"quoted; no\"", {{"Usuario", "JOAO SILVA"}, {"x", "\"quoted"}}},
      {"x=\"ab\"; y=\"", {{"x", "ab"}, {"y", "\""}}},
      {"enc=a%20b+c; tok=YWJj==", {{"enc", "a%20b+c"}, {"tok", "YWJj=="}}},
      {"novalue; =x; c=;;", {{"c", ""}}},
      {"a=1; a=2", {{"a", "1"}, {"a", "2"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToPairs(ParseRequest(Lookup({{"HTTP_COOKIE", c.header}}), "").cookieFields), c.expected) << c.header;
}

// Query, url-encoded and multipart fields and cookies reach the program as valid UTF-8 without NUL, names and
// values alike; an uploaded file keeps its bytes.
TEST(WebRequest, PostedTextBecomesValidUtf8WithoutNul) {
  // Traced: 0xFF and 0xFE are each invalid, and 0xC3 followed by '(' is a cut sequence, so each
  // becomes U+FFFD; the NUL is dropped and the valid ç is kept.
  const std::string bruto("\xFF\xFE\xC3(a\0b\xC3\xA7", 9), limpo = "\uFFFD\uFFFD\uFFFD(abç";
  const std::string codificado = "%FF%FE%C3%28a%00b%C3%A7";
  Request request = ParseRequest(Lookup({{"REQUEST_METHOD", "POST"},
                                         {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                         {"QUERY_STRING", "Q=" + codificado},
                                         {"HTTP_COOKIE", "Usuario=" + bruto}}),
                                 "OBS=" + codificado + "&N%FF%00=1");
  EXPECT_EQ(ToPairs(request.queryFields), (Pairs{{"Q", limpo}}));
  // The name is cleaned too: %FF becomes U+FFFD and %00 disappears.
  EXPECT_EQ(ToPairs(request.contentFields), (Pairs{{"OBS", limpo}, {"N\uFFFD", "1"}}));
  EXPECT_EQ(ToPairs(request.cookieFields), (Pairs{{"Usuario", limpo}}));

  const std::string parte = "--xyz\r\nContent-Disposition: form-data; name=\"";
  Request multipart = Post("multipart/form-data; boundary=xyz",
                           parte + "OBS\"\r\n\r\n" + bruto + "\r\n" + parte + "FOTO\"; filename=\"a.jpg\"\r\n\r\n" +
                               bruto + "\r\n--xyz--\r\n");
  EXPECT_EQ(ToPairs(multipart.contentFields), (Pairs{{"OBS", limpo}}));
  ASSERT_EQ(multipart.files.size(), 1u);
  // File content is not cleaned and keeps every byte, NUL included.
  EXPECT_EQ(multipart.files[0].content, bruto);
}

// Lookup folds ASCII case only and returns the first match, so "nome" finds "Ana"; Set replaces
// the first match's value, keeping its spelling, and appends a new field when none matches; Text
// lists the fields in order as name=value lines ended by CRLF.
TEST(WebFields, LookupIgnoresAsciiCase) {
  FieldList fields;
  fields.Add("Nome", "Ana");
  fields.Add("NOME", "Bia");
  fields.Add("ação", "1");
  EXPECT_EQ(fields.Value("nome"), "Ana");
  EXPECT_EQ(fields.Value("NoMe"), "Ana");
  EXPECT_EQ(fields.Value("AçãO"), "1");
  EXPECT_EQ(fields.Value("AÇÃO"), "");  // only ASCII letters fold
  EXPECT_EQ(fields.Value("Nom"), "");
  EXPECT_FALSE(fields.Has("missing"));
  EXPECT_EQ(fields.Find("missing"), nullptr);

  fields.Set("nome", "Carla");
  fields.Set("Novo", "x");
  EXPECT_EQ(ToPairs(fields), (Pairs{{"Nome", "Carla"}, {"NOME", "Bia"}, {"ação", "1"}, {"Novo", "x"}}));
  EXPECT_EQ(fields.Text(), "Nome=Carla\r\nNOME=Bia\r\nação=1\r\nNovo=x\r\n");

  EXPECT_TRUE(EqualsNoCase("/MenuPrincipal", "/menuprincipal"));
  EXPECT_FALSE(EqualsNoCase("/Menu", "/MenuPrincipal"));
  EXPECT_FALSE(EqualsNoCase("[", "{"));  // 0x5B and 0x7B differ by the case bit but are not letters
}

// ReadCgiRequest reads exactly CONTENT_LENGTH bytes and leaves the rest of the stream; with no
// length or an empty one it reads nothing. A length that is not plain decimal digits gives 400
// before reading, one above kMaxContentLength or too big to parse gives 413, and input shorter
// than announced gives 400 after consuming it.
TEST(WebCgi, ReadsTheAnnouncedBody) {
  struct Case {
    std::optional<std::string> contentLength;
    std::string input;
    int status;  // 0: accepted
    std::string body;
    std::string rest;  // what is left unread
  };
  const std::string overCap = std::to_string(kMaxContentLength + 1);
  const std::vector<Case> cases = {
      {std::nullopt, "a=1", 0, "", "a=1"},
      {"", "a=1", 0, "", "a=1"},
      {"3", "a=1&b=2", 0, "a=1", "&b=2"},
      {"7", "a=1&b=2", 0, "a=1&b=2", ""},
      {"10", "a=1", 400, "", ""},
      {"-1", "a=1", 400, "", "a=1"},
      {"abc", "a=1", 400, "", "a=1"},
      {"1.5", "a=1", 400, "", "a=1"},
      {" 3", "a=1", 400, "", "a=1"},
      {overCap, "a=1", 413, "", "a=1"},
      {"99999999999999999999999", "a=1", 413, "", "a=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentLength.value_or("(none)"));
    Variables vars = {{"CONTENT_TYPE", "application/x-www-form-urlencoded"}};
    if (c.contentLength) vars["CONTENT_LENGTH"] = *c.contentLength;
    std::istringstream in(c.input);
    std::optional<Request> request;
    EXPECT_EQ(BadRequestStatus([&] { request = ReadCgiRequest(Lookup(vars), in); }), c.status);
    if (c.status == 0) {
      ASSERT_TRUE(request);
      EXPECT_EQ(request->content, c.body);
    }
    // A short read leaves the stream in a failed state; clearing it lets the remainder be read.
    in.clear();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
  }
}

TEST(WebCgi, ErrorMessagesOfTheBody) {
  // Returns the message of the BadRequest thrown, or an empty string when none is thrown.
  auto message = [](const char* length, const char* input) {
    std::istringstream in(input);
    try {
      ReadCgiRequest(Lookup({{"CONTENT_LENGTH", length}}), in);
    } catch (const BadRequest& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(message("5", "ab"), "Request body shorter than its length");
  EXPECT_EQ(message(std::to_string(kMaxContentLength + 1).c_str(), ""), "Request body too large");
}

TEST(WebCgi, ProcessEnvironmentReadsVariables) {
  ::setenv("TARVEX_WEB_TEST_VARIABLE", "valor", 1);
  ::unsetenv("TARVEX_WEB_TEST_MISSING");
  // The lookup reads the process's own environment, so the variable set just before is found and
  // the removed one gives nullopt.
  EnvironmentLookup env = ProcessEnvironment();
  EXPECT_EQ(env("TARVEX_WEB_TEST_VARIABLE"), "valor");
  EXPECT_EQ(env("TARVEX_WEB_TEST_MISSING"), std::nullopt);
  ::unsetenv("TARVEX_WEB_TEST_VARIABLE");
}
