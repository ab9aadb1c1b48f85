#pragma once

#include <cstdint>
#include <string>

namespace oxel::io::dmx {

// One HTTP GET at a time through libcurl, moved on by pump() without ever
// waiting: a request that cannot connect within the connect time-out, or
// whose reply has not ended within the reply time-out, fails. A reply counts
// only when it came whole, well formed and with status 200.
class http_request {
 public:
  static constexpr long connect_timeout_ms = 1000;
  static constexpr long reply_timeout_ms = 2000;
  // A longer body fails the request.
  static constexpr std::size_t body_limit = 65536;

  http_request();
  http_request(const http_request&) = delete;
  http_request& operator=(const http_request&) = delete;
  ~http_request();

  // Starts a GET of http://host:port/path, abandoning one still under way;
  // false when it could not be started.
  bool start(const std::string& host, int port, const std::string& path);
  // Moves the request on as far as it goes now.
  void pump();
  // A request was started and not closed since.
  bool is_open() const { return easy_ != nullptr; }
  // The request ended, whole or failed.
  bool is_done() const { return done_; }
  // It ended with a complete reply of status 200.
  bool succeeded() const { return done_ && error_.empty(); }
  // Why it failed (empty while under way or after success).
  const std::string& error() const { return error_; }
  // The body received so far.
  const std::string& body() const { return body_; }
  void close();

 private:
  static std::size_t take_body(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t take_header(char* data, std::size_t size, std::size_t count, void* self);

  void* multi_ = nullptr;  // CURLM
  void* easy_ = nullptr;   // CURL
  bool done_ = false;
  bool headers_ended_ = false;
  std::string url_;
  std::string body_;
  std::string error_;
};

}  // namespace oxel::io::dmx
