// libcurl set-up, owned lists and transfers that report failures as exceptions.
#include "platform/Curl.h"

namespace tarvex::platform {

void CurlList::Append(const std::string& text) {
  curl_slist* head = curl_slist_append(list_.get(), text.c_str());
  if (!head) throw std::runtime_error("curl_slist_append: out of memory");
  list_.release();  // the head stays the same once the list has an item
  list_.reset(head);
}

CurlEasy NewCurl() {
  static const CURLcode setup = curl_global_init(CURL_GLOBAL_DEFAULT);
  CheckCurl(setup);
  CurlEasy handle(curl_easy_init());
  if (!handle) throw std::runtime_error("curl_easy_init failed");
  SetCurlOption(handle.get(), CURLOPT_NOSIGNAL, 1L);
  return handle;
}

void CheckCurl(CURLcode code) {
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
}

void PerformCurl(CURL* handle) {
  char detail[CURL_ERROR_SIZE] = {};
  SetCurlOption(handle, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = curl_easy_perform(handle);
  SetCurlOption(handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  if (code != CURLE_OK) throw std::runtime_error(detail[0] ? detail : curl_easy_strerror(code));
}

}  // namespace tarvex::platform
