#include "oxel/panels/cue_interface.h"

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"

namespace oxel {

namespace {

// The place by which log readers know the missing-widget report.
constexpr const char* panel_check_file = "oxel/cue_interface_impl";
constexpr unsigned panel_check_line = 3063;

}  // namespace

cue_interface::cue_interface() : notifier("CUE_INTERFACE") {}

std::unique_ptr<undo_action> cue_interface::make_inverse_action(const undo_action&) { return nullptr; }

void cue_interface::apply_action(const undo_action&) {}

void cue_interface::set_panel_visible(bool visible) {
  oglui::item* w_0 =
      singleton<oglui::oglui_interface>::get_instance()->get_item(base_id + widget_offset, oglui::type_widget);
  if (!report_assertion(w_0 != 0, "w_0 != 0", panel_check_file, panel_check_line, nullptr)) return;
  w_0->set_visible(visible);
}

bool cue_interface::select_playlist(int number) {
  if (playlists.get_playlist(number) == nullptr) return false;
  playlists.set_current_playlist(number);
  return true;
}

bool cue_interface::rename_playlist(int id, const std::string& name) {
  media_playlist* playlist = playlists.find_playlist(id);
  if (playlist == nullptr) return false;
  playlist->name = name;
  return true;
}

cue* cue_interface::find_cue(std::int32_t id) {
  for (cue& c : cues)
    if (c.id == id) return &c;
  return nullptr;
}

const cue* cue_interface::find_cue(std::int32_t id) const {
  return const_cast<cue_interface*>(this)->find_cue(id);
}

}  // namespace oxel
