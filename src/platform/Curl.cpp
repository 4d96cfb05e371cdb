// libcurl set-up, owned lists and transfers that report failures as exceptions.
#include "platform/Curl.h"

#include <dlfcn.h>

namespace tarvex::platform {

void CurlList::Append(const std::string& text) {
  curl_slist* head = Curl().slist_append(list_.get(), text.c_str());
  if (!head) throw std::runtime_error("curl_slist_append: out of memory");
  list_.release();  // the head stays the same once the list has an item
  list_.reset(head);
}

namespace {

struct FechaBiblioteca {
  void operator()(void* biblioteca) const { dlclose(biblioteca); }
};

template <typename Funcao>
void Carrega(void* biblioteca, const char* nome, Funcao& destino) {
  destino = reinterpret_cast<Funcao>(dlsym(biblioteca, nome));
  if (!destino) throw std::runtime_error(std::string("libcurl sem a função ") + nome);
}

CurlApi CarregaCurl(void* biblioteca) {
  CurlApi api{};
  Carrega(biblioteca, "curl_global_init", api.global_init);
  Carrega(biblioteca, "curl_easy_init", api.easy_init);
  Carrega(biblioteca, "curl_easy_cleanup", api.easy_cleanup);
  Carrega(biblioteca, "curl_easy_setopt", api.easy_setopt);
  Carrega(biblioteca, "curl_easy_perform", api.easy_perform);
  Carrega(biblioteca, "curl_easy_getinfo", api.easy_getinfo);
  Carrega(biblioteca, "curl_easy_strerror", api.easy_strerror);
  Carrega(biblioteca, "curl_slist_append", api.slist_append);
  Carrega(biblioteca, "curl_slist_free_all", api.slist_free_all);
  Carrega(biblioteca, "curl_mime_init", api.mime_init);
  Carrega(biblioteca, "curl_mime_free", api.mime_free);
  Carrega(biblioteca, "curl_mime_addpart", api.mime_addpart);
  Carrega(biblioteca, "curl_mime_data", api.mime_data);
  Carrega(biblioteca, "curl_mime_filedata", api.mime_filedata);
  Carrega(biblioteca, "curl_mime_type", api.mime_type);
  Carrega(biblioteca, "curl_mime_encoder", api.mime_encoder);
  Carrega(biblioteca, "curl_mime_headers", api.mime_headers);
  Carrega(biblioteca, "curl_mime_subparts", api.mime_subparts);
  return api;
}

}  // namespace

const CurlApi& Curl() {
  static const std::unique_ptr<void, FechaBiblioteca> biblioteca(dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL));
  if (!biblioteca) throw std::runtime_error(std::string("Não foi possível carregar a libcurl: ") + dlerror());
  static const CurlApi api = CarregaCurl(biblioteca.get());
  return api;
}

CurlEasy NewCurl() {
  static const CURLcode setup = Curl().global_init(CURL_GLOBAL_DEFAULT);
  CheckCurl(setup);
  CurlEasy handle(Curl().easy_init());
  if (!handle) throw std::runtime_error("curl_easy_init failed");
  SetCurlOption(handle.get(), CURLOPT_NOSIGNAL, 1L);
  return handle;
}

void CheckCurl(CURLcode code) {
  if (code != CURLE_OK) throw std::runtime_error(Curl().easy_strerror(code));
}

void PerformCurl(CURL* handle) {
  char detail[CURL_ERROR_SIZE] = {};
  SetCurlOption(handle, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = Curl().easy_perform(handle);
  SetCurlOption(handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  if (code != CURLE_OK) throw std::runtime_error(detail[0] ? detail : Curl().easy_strerror(code));
}

}  // namespace tarvex::platform
