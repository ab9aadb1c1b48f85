#include "oxel/show/show_ids.h"

#include <climits>
#include <string>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::show {

int next_generate_sub_sequence_id = 1;
int next_generate_layer_id = 1;
int next_generate_container_id = 1;

int take_generated_id(int& counter, const char* counter_name,
                      const std::function<int()>& largest_in_use) {
  if (counter == INT_MIN || counter == INT_MAX) {
    const int largest = largest_in_use ? largest_in_use() : 0;
    // Ids are never negative; a largest id at the top of the range leaves
    // nothing above it, so the count starts again at 1.
    const int repaired = (largest >= 0 && largest < INT_MAX - 1) ? largest + 1 : 1;
    singleton<log_manager>::get_instance()->add_message(
        std::string("show : id counter ") + counter_name + " held " + std::to_string(counter) +
            ", which gives no valid id; it restarts at " + std::to_string(repaired),
        WARNING, "show");
    counter = repaired;
  }
  const int id = counter < 0 ? -counter : counter;
  ++counter;
  return id;
}

}  // namespace oxel::show
