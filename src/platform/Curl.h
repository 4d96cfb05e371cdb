// libcurl handles as owned objects, and the option setter that turns a refused option into an error.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvex::platform {

// libcurl, loaded on first use: its dependencies (TLS, Kerberos, LDAP, ...) would otherwise be loaded and
// relocated by every request, when only the few that send e-mail or call a web service need them.
struct CurlApi {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_mime_init) mime_init;
  decltype(&::curl_mime_free) mime_free;
  decltype(&::curl_mime_addpart) mime_addpart;
  decltype(&::curl_mime_data) mime_data;
  decltype(&::curl_mime_filedata) mime_filedata;
  decltype(&::curl_mime_type) mime_type;
  decltype(&::curl_mime_encoder) mime_encoder;
  decltype(&::curl_mime_headers) mime_headers;
  decltype(&::curl_mime_subparts) mime_subparts;
};
// The loaded library; throws std::runtime_error when libcurl cannot be loaded.
const CurlApi& Curl();

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { Curl().easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};
struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const { Curl().mime_free(mime); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

// A list of texts for libcurl (headers, recipients).
class CurlList {
 public:
  void Append(const std::string& text);
  curl_slist* Get() const { return list_.get(); }
  // Hands the list to libcurl, which frees it (curl_mime_headers with ownership).
  curl_slist* Release() { return list_.release(); }

 private:
  std::unique_ptr<curl_slist, CurlSlistDeleter> list_;
};

// A new easy handle; libcurl is set up once per process. Throws std::runtime_error.
CurlEasy NewCurl();

// Sets an option; a refusal throws std::runtime_error with libcurl's text.
template <typename T>
void SetCurlOption(CURL* handle, CURLoption option, T value) {
  if (CURLcode code = Curl().easy_setopt(handle, option, value); code != CURLE_OK)
    throw std::runtime_error(Curl().easy_strerror(code));
}

// Checks the result of a mime call the same way.
void CheckCurl(CURLcode code);

// Runs the transfer; a failure throws std::runtime_error with libcurl's detailed text when it has one.
void PerformCurl(CURL* handle);

}  // namespace tarvex::platform
