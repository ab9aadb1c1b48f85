#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace oxel::sg {

// The labels a batch of copies may not take: the scene's own when the batch
// starts, and each label given out since. A series (a label with its trailing
// number counted up) resumes where it last stopped, so thousands of copies of
// one primitive do not count up from the start again for each.
class label_series {
 public:
  explicit label_series(const std::vector<std::string>& taken);
  // The first label after `label` in its series that is not taken; taken now.
  std::string take_next(const std::string& label);

 private:
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::string> last_given_;  // a series' start -> its last label given
};

}  // namespace oxel::sg
