// The texts the file list shows for an entry: its date and its size.
#include <cstdio>

#include "oxel/string_utils.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/file_facts.h"

namespace oxel::oglui {
namespace {

constexpr const char* size_units[] = {" kB", " MB", " GB", " TB"};
constexpr int last_size_unit = 3;

std::string two_digits(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02u", value);
  return text;
}

}  // namespace

date_time file_browser_entry::get_modified_time() const {
  return win32::file_time_to_date_time(modification_time);
}

std::string file_browser_entry::get_date_text() const {
  if (modification_time == 0) return std::string();
  const date_time t = get_modified_time();
  return std::to_string(t.year) + t.date_separator + two_digits(t.month) + t.date_separator +
         two_digits(t.day) + " " + two_digits(t.hour) + t.time_separator + two_digits(t.minute) +
         t.time_separator + two_digits(t.second);
}

std::string file_browser_entry::get_size_text() const {
  // Single precision, as the list has always shown sizes: the rounding only
  // shows far beyond the one decimal written.
  double value = static_cast<double>(static_cast<float>(size) * (1.0f / 1024.0f));
  int unit = 0;
  while (value > 1024.0 && unit < last_size_unit) {
    value /= 1024.0;
    ++unit;
  }
  return string_utils::to_fixed_string(value, 1) + size_units[unit];
}

}  // namespace oxel::oglui
