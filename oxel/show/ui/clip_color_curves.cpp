// The Clip Editor's Curves box: the tone curves of the selected clips'
// colour corrections in the colour-curves editor, and the editor's edits
// written back into those corrections.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/clip_editor_ids.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {

using namespace clip_editor_ids;

void layer_interface::update_color_curves_w() {
  if (!has_window() || shared_page_w_ == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  // The spline curve editor answers the same item type: checked by class.
  auto* editor = dynamic_cast<oglui::color_curves_editor_widget*>(
      shared_page_w_->find_item(ui_id_base + curves_editor_offset, oglui::type_color_curves_editor));
  if (editor == nullptr) return;
  const std::vector<std::shared_ptr<layer_container>> clips = seq->get_selected_containers();
  if (clips.empty()) return;
  const color_correction* correction = clips.front()->state.ccs.get();
  editor->set_enabled(correction != nullptr);
  if (correction == nullptr) return;
  // Giving the editor its curves drops its selection: only when they changed.
  if (correction == curves_shown_for_ && correction->curves.curves == curves_shown_) return;
  curves_shown_for_ = correction;
  curves_shown_ = correction->curves.curves;
  editor->set_curves(correction->curves);
}

void layer_interface::on_container_color_curves_event(const oglui::event& e) {
  if (e.event_type != oglui::event_type::value_changed) return;
  std::array<color_curves::curve, color_curves::count> curves;
  if (!oglui::detail::read_color_curves_text(e.s_value, curves)) {
    singleton<log_manager>::get_instance()->add_message(
        "layer_interface::on_container_color_curves_event : unreadable curves \"" + e.s_value.substr(0, 80) + "\"",
        WARNING, "");
    return;
  }
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  // The press that starts a gesture keeps the clips as they were; the drag
  // that follows it belongs to the same step.
  if (e.b_value) record_clip_edit(item, e);
  auto* corrections = singleton<color_correction_interface>::get_instance();
  for (const auto& clip : item.containers) {
    color_correction* correction = clip->state.ccs.get();
    if (correction == nullptr) continue;
    correction->curves.curves = curves;
    correction->curves.update_identity_flag();
    corrections->apply_correction(*correction);
  }
  // The editor holds these curves already; a repair of a short curve still
  // differs from them and is shown by the next refresh.
  if (const color_correction* first = item.containers.front()->state.ccs.get()) {
    curves_shown_for_ = first;
    curves_shown_ = curves;
  }
  corrections->update_oglui();
}

}  // namespace oxel::show
