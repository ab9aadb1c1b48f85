#include "oxel/sg/label_series.h"

#include "oxel/string_utils.h"

namespace oxel::sg {

label_series::label_series(const std::vector<std::string>& taken) : taken_(taken.begin(), taken.end()) {}

std::string label_series::take_next(const std::string& label) {
  // Every label between the start and the last one given was taken then and
  // still is: labels are only added while a batch runs.
  const auto resumed = last_given_.find(label);
  std::string next = resumed != last_given_.end() ? resumed->second : label;
  do next = string_utils::increment_trailing_number(next, ' ');
  while (taken_.count(next) != 0);
  taken_.insert(next);
  last_given_[label] = next;
  return next;
}

}  // namespace oxel::sg
