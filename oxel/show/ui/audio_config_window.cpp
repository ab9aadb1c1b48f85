// The "Audio Config" window: the selected Media clip's file channels routed
// to the output channels of the playback device, one combo per output
// channel, or media channel n on output n when auto assign is on.
#include <memory>
#include <string>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// These are offsets: each is added to ui_id_base to give the id an item is created and found with.
constexpr int window_item = 3000001;
constexpr int ok_item = 3000003;
constexpr int auto_assign_item = 3000004;
constexpr int channel_combo_item = 3000006;
constexpr int rows_item = 3000007;
constexpr int no_channel_item = 3000008;
constexpr int device_label_item = 3000009;

// Null while no toolkit exists, which the window functions take as nothing to do.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

audio::audio_device_manager& audio_devices() { return *singleton<audio::audio_device_manager>::get_instance(); }

// The media channels of a file: its "A" property, 0 without it.
int media_channel_count(const std::string& name) {
  media::media_system* system = show_interface::get_media_system();
  if (system == nullptr) return 0;
  const media::media item = system->get_media_library().get_media(name);
  return item.has_property(media::media_property_audio) ? static_cast<int>(item.get_audio_channels()) : 0;
}

std::string output_channel_text(int u) { return "Output Channel " + std::to_string(u + 1) + " :"; }

}  // namespace

// The window is looked up by id on each call and no pointer to it is kept here, so a closed window
// cannot leave a stale one behind.
oglui::container* layer_interface::get_audio_config_window() const {
  oglui::oglui_interface* ui = toolkit();
  return ui != nullptr ? ui->get_container(ui_id_base + window_item, oglui::type_widget) : nullptr;
}

oglui::container* layer_interface::build_audio_config_w() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return nullptr;
  // An open or hidden window is reused; audio_config_builds therefore counts only windows really
  // made.
  if (oglui::container* existing = get_audio_config_window()) return existing;
  const int base = ui_id_base;
  auto* window = new oglui::widget("Audio Config", base + window_item, false, true, false);
  window->set_margin(8);
  window->set_spacing(4);
  window->add_item(new oglui::label("Playback Device : " + audio_devices().get_playback_device_name(),
                                    base + device_label_item));
  window->add_item(new oglui::line("", oglui::invalid_id));
  window->add_item(new oglui::toggle("Auto Assign Channels", base + auto_assign_item, true));
  window->add_item(new oglui::line("", oglui::invalid_id));
  auto* rows = new oglui::widget("", base + rows_item, true, false, true);
  rows->set_margin(0);
  // This label must stay the first item of `rows`: the refresh expects the row of output u at
  // index u + 1.
  auto* none = new oglui::label("This device has no output channel.", base + no_channel_item);
  none->set_visible(false);
  rows->add_item(none);
  window->add_item(rows);
  window->add_item(new oglui::line("", oglui::invalid_id));
  window->add_item(new oglui::button("OK", base + ok_item));
  ui->add_container(window);
  ++audio_config_builds;
  return window;
}

// Refills the window from the selected clip, building it first if needed. The refresh counter
// rises even when the function then returns early.
void layer_interface::update_audio_config_w() {
  ++audio_config_refreshes;
  oglui::container* window = build_audio_config_w();
  if (window == nullptr || data_ == nullptr) return;
  // 1. and 2.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip || clip->state.mm != clip_kind_media) {
    // Without a single selected Media clip the window is hidden, and nothing in this function
    // shows it again; show_audio_config_w does.
    window->set_visible(false);
    return;
  }
  if (!window->is_displayed()) return;
  // 3. to 5.
  const int sub_id = seq->get_current_sub_sequence_id();
  // This text names the clip the window was filled for. The event handlers decode it, so an edit
  // reaches that clip and does not depend on the selection at that moment.
  const std::string selection = encode_selection_item(seq->id, sub_id, clip->id, -1, -1, -1);
  const int base = ui_id_base;
  window->set_label("Audio Config - " + clip->state.mn2);
  audio::audio_device_manager& devices = audio_devices();
  if (auto* device = static_cast<oglui::label*>(window->find_item(base + device_label_item, oglui::type_label)))
    device->set_label("Playback Device : " + devices.get_playback_device_name());
  const ap_st& settings = clip->state.apst;
  if (auto* auto_assign = static_cast<oglui::toggle*>(window->find_item(base + auto_assign_item, oglui::type_toggle))) {
    auto_assign->set_value(settings.auto_chan);
    auto_assign->set_string_id(selection);
  }
  // 6. Every row hidden, one layout at the end.
  auto* rows = oglui::as_container(window->find_item(base + rows_item, oglui::type_widget));
  if (rows == nullptr) return;
  // Held until resume_updates at the end; no return may be added between the two, or the rows
  // would stay suspended.
  rows->suspend_updates();
  // Rows are kept for reuse: going from a device with 8 outputs to one with 2 leaves 6 of them
  // hidden.
  for (oglui::item* child : rows->get_items()) child->set_visible(false);
  // 7. One row per output channel, made when first needed.
  const int outputs = devices.get_playback_output_channel_count();
  const int channels = media_channel_count(clip->state.mn2);
  for (int u = 0; u < outputs; ++u) {
    oglui::container* row = oglui::as_container(rows->get_item_at_index(u + 1));
    oglui::combo* choice = nullptr;
    // A row is reused only when its second item is a combo; otherwise a new row is appended, which
    // lands at index u + 1 while rows are made in order.
    if (row != nullptr && row->get_item_count() > 1 && row->get_item_at_index(1)->get_type() == oglui::type_combo)
      choice = static_cast<oglui::combo*>(row->get_item_at_index(1));
    if (choice == nullptr) {
      auto* made = new oglui::widget("", oglui::invalid_id, true, false, true);
      made->set_layout_mode(1);
      auto* text = new oglui::label(output_channel_text(u), oglui::invalid_id);
      text->set_size(120, text->get_height());
      made->add_item(text);
      choice = new oglui::combo(output_channel_text(u), base + channel_combo_item);
      made->add_item(choice);
      rows->add_item(made);
      row = made;
    }
    row->set_visible(true);
    choice->clear();
    // The output index u travels in the id; on_audio_channel_event gets it back as parameter_id
    // and uses it as the key in map_it.
    choice->set_string_id(encode_selection_item(seq->id, sub_id, clip->id, clip->state.mm, u, -1));
    choice->add_item(oglui::combo_item("Empty", -1));
    for (int n = 0; n < channels; ++n) choice->add_item(oglui::combo_item("Media Channel " + std::to_string(n + 1), n));
    if (settings.auto_chan) {
      // With 2 media channels and 6 outputs, outputs 1 and 2 show media channels 1 and 2 and the
      // other four show "Empty".
      choice->set_selected_by_id(u < channels ? u : -1);
    } else {
      const auto mapped = settings.map_it.find(u);
      // An entry for a channel this file does not have is shown as "Empty", but stays in map_it
      // unchanged.
      choice->set_selected_by_id(mapped != settings.map_it.end() && mapped->second < channels ? mapped->second : -1);
    }
    // The combos still show the routing under auto assign, but cannot be edited.
    choice->set_enabled(!settings.auto_chan);
  }
  // 8.
  if (oglui::item* none = rows->find_item(base + no_channel_item, oglui::type_label)) none->set_visible(outputs == 0);
  // Ends the suspension, so that all the hiding and showing above costs one layout.
  rows->resume_updates(true);
}

void layer_interface::show_audio_config_w() {
  oglui::container* window = build_audio_config_w();
  if (window == nullptr) return;
  // The window goes to the pointer only when it was hidden; one already visible keeps its place.
  if (!window->is_visible()) {
    const oglui::vector2i pointer = toolkit()->get_mouse_position();
    window->set_position(pointer.x(), pointer.y());
    window->set_visible(true);
  }
  // Must follow set_visible, because the refresh fills nothing while the window is not displayed.
  // It may also hide the window again when no Media clip is selected.
  update_audio_config_w();
}

namespace {

// The Media clip an event of the window names; empty for another kind.
std::shared_ptr<layer_container> media_clip_of(const layer_interface& editor, const oglui::event& e) {
  const layer_interface::selection_item item = editor.decode_selection_item(e.string_id);
  // Clips are tested for being present before the first one is read; events with several clips act
  // on the first.
  if (item.seq == nullptr || item.containers.empty() || item.containers.front()->state.mm != clip_kind_media)
    return nullptr;
  return item.containers.front();
}

}  // namespace

void layer_interface::on_audio_auto_assign_event(const oglui::event& e) {
  const std::shared_ptr<layer_container> clip = media_clip_of(*this, e);
  if (!clip) return;
  ap_st& settings = clip->state.apst;
  settings.auto_chan = e.b_value;
  // The old routing is dropped in both directions, so manual choices do not survive switching auto
  // assign on and off.
  settings.map_it.clear();
  if (settings.auto_chan) {
    // Key -1 is no output index, so the combos never look this entry up.
    settings.map_it[-1] = 1;
  } else {
    const int channels = media_channel_count(clip->state.mn2);
    // Manual routing starts one to one: a file with 2 channels gives 0 to 0 and 1 to 1, and
    // further outputs have no entry and show "Empty".
    for (int n = 0; n < channels; ++n) settings.map_it[n] = n;
  }
}

void layer_interface::on_audio_channel_event(const oglui::event& e) {
  const std::shared_ptr<layer_container> clip = media_clip_of(*this, e);
  if (!clip) return;
  // Decoded a second time for the output index, as media_clip_of hands back only the clip.
  const selection_item item = decode_selection_item(e.string_id);
  // The value is stored as it comes; a stored -1 is shown as "Empty" by the next refresh.
  clip->state.apst.map_it[item.parameter_id] = e.i_value;
}

void layer_interface::on_audio_device_event(const oglui::event& e) {
  if (const std::shared_ptr<layer_container> clip = media_clip_of(*this, e)) clip->state.apst.device_idx = e.i_value;
}

void layer_interface::on_audio_config_close_event(const oglui::event&) {
  // The window is removed, not just hidden, so the next show builds a new one. Finding it proves
  // that the toolkit exists, so toolkit() is not null here.
  if (oglui::container* window = get_audio_config_window()) toolkit()->remove_container(window, true);
}

}  // namespace oxel::show
