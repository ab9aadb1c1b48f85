// Which screens of a sequence match the timeline's filter words.
#include <string>
#include <vector>

#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/string_utils.h"

namespace oxel::show {

void apply_screen_filter(sequence& seq, const std::string& filter) {
  if (seq.sg_ == nullptr) return;
  const std::vector<std::string> words = string_utils::split(string_utils::to_lower(filter), ' ', false);
  for (const sub_sequence* part : seq.sub_sequences) {
    if (part == nullptr) continue;
    sg::primitive* screen = seq.sg_->get_primitive(part->screen_id);
    if (screen == nullptr) continue;
    // The words are looked for in the label and the model name.
    const std::string names =
        string_utils::to_lower(screen->get_label()) + " " + string_utils::to_lower(screen->get_model_name()) + " ";
    bool matches = true;
    for (const std::string& word : words)
      if (names.find(word) == std::string::npos) matches = false;
    screen->set_filter_flag(matches);
  }
}

}  // namespace oxel::show
