#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::test {

// The log messages accepted after this object was made, read back from the
// log manager's history.
class log_capture {
 public:
  log_capture() {
    const auto all = log()->get_messages("", every_level, 0);
    first_id_ = all.empty() ? 0 : static_cast<std::int64_t>(all.back().id) + 1;
  }

  std::vector<log_manager::message> messages() const {
    return log()->get_messages("", every_level, first_id_);
  }

  // Messages of `level` whose text contains `part`.
  int count(int level, const std::string& part = "") const {
    const auto all = messages();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const auto& m) {
      return m.level == level && m.text.find(part) != std::string::npos;
    }));
  }

  std::vector<std::string> texts(int level) const {
    std::vector<std::string> result;
    for (const auto& m : messages())
      if (m.level == level) result.push_back(m.text);
    return result;
  }

 private:
  static constexpr std::uint32_t every_level = 1u << 5;
  static log_manager* log() { return singleton<log_manager>::get_instance(); }
  std::int64_t first_id_ = 0;
};

}  // namespace oxel::test
