// libcurl set-up, owned lists and transfers that report failures as exceptions.
#include "platform/Curl.h"

#include "platform/Biblioteca.h"

namespace tarvex::platform {

void CurlList::Append(const std::string& text) {
  curl_slist* head = Curl().slist_append(list_.get(), text.c_str());
  if (!head) throw std::runtime_error("curl_slist_append: out of memory");
  // Once the list has items, slist_append returns the pointer already held, and reset on that same
  // pointer would free the list; releasing first keeps it alive. On the first append, list_ is
  // null and the call starts a new list.
  list_.release();  // the head stays the same once the list has an item
  list_.reset(head);
}

namespace {

// Each lookup throws on a missing function, so a table is only returned with every entry filled.
CurlApi CarregaCurl(const Biblioteca& biblioteca) {
  CurlApi api{};
  biblioteca.Carrega("curl_global_init", api.global_init);
  biblioteca.Carrega("curl_easy_init", api.easy_init);
  biblioteca.Carrega("curl_easy_cleanup", api.easy_cleanup);
  biblioteca.Carrega("curl_easy_setopt", api.easy_setopt);
  biblioteca.Carrega("curl_easy_perform", api.easy_perform);
  biblioteca.Carrega("curl_easy_getinfo", api.easy_getinfo);
  biblioteca.Carrega("curl_easy_strerror", api.easy_strerror);
  biblioteca.Carrega("curl_slist_append", api.slist_append);
  biblioteca.Carrega("curl_slist_free_all", api.slist_free_all);
  biblioteca.Carrega("curl_mime_init", api.mime_init);
  biblioteca.Carrega("curl_mime_free", api.mime_free);
  biblioteca.Carrega("curl_mime_addpart", api.mime_addpart);
  biblioteca.Carrega("curl_mime_data", api.mime_data);
  biblioteca.Carrega("curl_mime_filedata", api.mime_filedata);
  biblioteca.Carrega("curl_mime_type", api.mime_type);
  biblioteca.Carrega("curl_mime_encoder", api.mime_encoder);
  biblioteca.Carrega("curl_mime_headers", api.mime_headers);
  biblioteca.Carrega("curl_mime_subparts", api.mime_subparts);
  return api;
}

}  // namespace

const CurlApi& Curl() {
  // These are function-local statics: the library loads once and outlives the table. If loading
  // throws, initialisation is not complete, so the next call tries again.
  static const Biblioteca biblioteca("libcurl.so.4");
  static const CurlApi api = CarregaCurl(biblioteca);
  return api;
}

CurlEasy NewCurl() {
  // The result of the single global_init is kept and checked on every call, so a failed setup
  // makes every later NewCurl throw.
  static const CURLcode setup = Curl().global_init(CURL_GLOBAL_DEFAULT);
  CheckCurl(setup);
  CurlEasy handle(Curl().easy_init());
  if (!handle) throw std::runtime_error("curl_easy_init failed");
  // NOSIGNAL stops libcurl from using signals for its timeouts, which matters when transfers run
  // on several threads.
  SetCurlOption(handle.get(), CURLOPT_NOSIGNAL, 1L);
  return handle;
}

void CheckCurl(CURLcode code) {
  if (code != CURLE_OK) throw std::runtime_error(Curl().easy_strerror(code));
}

void PerformCurl(CURL* handle) {
  char detail[CURL_ERROR_SIZE] = {};
  // The buffer is local, so it is detached again after the transfer; otherwise the handle would
  // keep a pointer to a dead stack array. An empty buffer means libcurl gave no detail, and the
  // generic text is used.
  SetCurlOption(handle, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = Curl().easy_perform(handle);
  SetCurlOption(handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  if (code != CURLE_OK) throw std::runtime_error(detail[0] ? detail : Curl().easy_strerror(code));
}

}  // namespace tarvex::platform
