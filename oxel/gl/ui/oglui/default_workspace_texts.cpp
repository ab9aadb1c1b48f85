#include "oxel/gl/ui/oglui/default_workspace_texts.h"

namespace oxel::oglui {

const std::array<std::string, 5>& default_workspace_texts() {
  // The application's standard panels do not exist yet, so every built-in
  // layout is the empty one: applying it leaves the windows as they are.
  static const std::array<std::string, 5> texts = {
      "<oglui_workspace> </oglui_workspace>", "<oglui_workspace> </oglui_workspace>",
      "<oglui_workspace> </oglui_workspace>", "<oglui_workspace> </oglui_workspace>",
      "<oglui_workspace> </oglui_workspace>"};
  return texts;
}

}  // namespace oxel::oglui
