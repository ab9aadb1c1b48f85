#pragma once

#include <iostream>
#include <istream>
#include <string>
#include <utility>

#include "oxel/log_stream.h"

// Helpers the model file readers share.
namespace oxel::sg::model_serializers::detail {

// A line as a text-mode read gives it: without the carriage return of a
// CR LF line end.
inline bool get_text_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// What the readers print when their file cannot be opened.
inline void print_missing_file(const std::string& path) {
  std::cout << "error: \nunable to find file : " << path << std::endl;
}

// The lines of one file that its reader skips: one WARNING each, naming the
// file and the line, for the first `shown`; the others are counted in one
// WARNING at the end, so a damaged cloud of millions of lines does not flood
// the log.
class skipped_lines {
 public:
  static constexpr int shown = 20;

  skipped_lines(const char* format, std::string path) : format_(format), path_(std::move(path)) {}
  ~skipped_lines() {
    if (count_ > shown)
      log_warning.begin_message("sg.models") << format_ << " file " << path_ << ": " << count_ - shown
                                             << " more lines cannot be read and are skipped" << log_end;
  }
  skipped_lines(const skipped_lines&) = delete;
  skipped_lines& operator=(const skipped_lines&) = delete;

  void skip(long long line, const char* why, const char* outcome = "it is skipped") {
    if (++count_ <= shown)
      log_warning.begin_message("sg.models") << format_ << " file " << path_ << ": line " << line
                                             << " cannot be read (" << why << "); " << outcome << log_end;
  }
  // A note on the file as a whole that loses nothing by itself.
  void note(const std::string& what) const {
    log_warning.begin_message("sg.models") << format_ << " file " << path_ << ": " << what << log_end;
  }
  // The one ERROR of a file that holds nothing usable; answers false.
  bool nothing_usable(const char* what) const {
    log_error.begin_message("sg.models") << format_ << " file " << path_ << " holds no " << what
                                         << " that can be read; not loaded" << log_end;
    return false;
  }

 private:
  const char* format_;
  std::string path_;
  long long count_ = 0;
};

}  // namespace oxel::sg::model_serializers::detail
