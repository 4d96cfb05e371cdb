// libcurl handles as owned objects, and the option setter that turns a refused option into an error.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvex::platform {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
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
  if (CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
    throw std::runtime_error(curl_easy_strerror(code));
}

// Checks the result of a mime call the same way.
void CheckCurl(CURLcode code);

// Runs the transfer; a failure throws std::runtime_error with libcurl's detailed text when it has one.
void PerformCurl(CURL* handle);

}  // namespace tarvex::platform
