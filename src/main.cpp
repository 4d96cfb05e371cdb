// The CGI program: one request in, one answer out.
#include <iostream>

#include "core/TwMain.h"
#include "platform/Folders.h"
#include "web/Cgi.h"

int main() {
  using namespace tarvex;
  // Unties the C++ streams from C stdio; the request is read only through std::cin and the answer
  // written only through std::cout.
  std::ios::sync_with_stdio(false);
  web::Response response;
  try {
    web::Request request = web::ReadCgiRequest(web::ProcessEnvironment(), std::cin);
    response = TwMain::Executar(request, Instalacao{platform::ExecutablePath()}, &std::cout);
  } catch (const web::BadRequest& erro) {
    response = web::PlainTextResponse(erro.Status(), erro.what());
  } catch (const std::exception& erro) {
    // Any other failure becomes a bare 500, and its message is kept from the client.
    response = web::PlainTextResponse(500, "Internal Server Error");
  }
  web::WriteCgiResponse(response, std::cout);
  return 0;
}
