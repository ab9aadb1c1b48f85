/*
 * Runs one HTTP GET without blocking: start() prepares a libcurl easy handle and attaches it to
 * the multi handle, and each pump() lets libcurl go as far as it can, then notes the end. Inside
 * curl_multi_perform the two static callbacks fill body_ and headers_ended_, on the thread that
 * called pump(). An empty error_ after the end means success. The body stays readable after
 * close(), until the next start() clears it.
 */
#include "oxel/io/dmx/http_request.h"

#include <curl/curl.h>

#include <mutex>
#include <string_view>

namespace oxel::io::dmx {

namespace {

// libcurl's global set-up is not thread-safe: done once, before the first handle.
void initialise_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

http_request::http_request() {
  initialise_curl();
  multi_ = curl_multi_init();
}

http_request::~http_request() {
  // The easy handle must leave the multi handle before that is cleaned up.
  close();
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::size_t http_request::take_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<http_request*>(self);
  const std::size_t bytes = size * count;
  // Checked before appending, so body_ never passes the limit: with 65000 bytes held, a piece of
  // 1000 is refused whole.
  if (request->body_.size() + bytes > body_limit) return 0;  // fails the transfer
  request->body_.append(data, bytes);
  return bytes;
}

std::size_t http_request::take_header(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t bytes = size * count;
  // libcurl hands over one complete header line per call, so comparing the whole piece is enough.
  const std::string_view line(data, bytes);
  // Each reply's headers end with an empty line (an interim "100 Continue" has its own).
  if (line == "\r\n" || line == "\n") static_cast<http_request*>(self)->headers_ended_ = true;
  return bytes;
}

bool http_request::start(const std::string& host, int port, const std::string& path) {
  // The old state goes before the arguments are checked, so a refused start leaves the request
  // neither open nor done.
  close();
  body_.clear();
  error_.clear();
  done_ = false;
  headers_ended_ = false;
  if (multi_ == nullptr || host.empty() || port <= 0 || port > 65535) return false;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  url_ = "http://" + host + ":" + std::to_string(port) + path;
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  // Straight to the camera: no proxy from the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, reply_timeout_ms);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  // A status of 400 or more ends as a libcurl error; others, such as 204, reach the status check
  // in pump().
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &http_request::take_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &http_request::take_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    // easy_ is not set yet, so close() would not free this handle.
    curl_easy_cleanup(easy);
    return false;
  }
  easy_ = easy;
  pump();
  return true;
}

void http_request::pump() {
  if (easy_ == nullptr || done_) return;
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
    done_ = true;
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
    if (message->data.result != CURLE_OK)
      error_ = curl_easy_strerror(message->data.result);
    else if (!headers_ended_)
      error_ = "the reply ended inside its headers";
    else if (status != 200)
      error_ = "the reply's status is " + std::to_string(status);
  }
}

void http_request::close() {
  if (easy_ == nullptr) return;
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
  curl_easy_cleanup(static_cast<CURL*>(easy_));
  easy_ = nullptr;
}

}  // namespace oxel::io::dmx
