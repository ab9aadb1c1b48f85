/*
 * Builds a settings panel out of toolkit widgets, fills it from the media system's preferences and
 * turns widget events back into changed preferences. The build step gives widgets ids made of a
 * base id plus a fixed offset, and the edit handler subtracts the same base to find out which
 * setting was touched. Refreshing runs one way: preferences become a panel state, and the widgets
 * are then set from that state. Edits go the other way, either through a posted task or by a
 * direct write, and both ways end in the dirty flag being raised so that the widgets catch up. The
 * raw widget pointers are valid only between a build and the next unregister, which clears them
 * together.
 */
#include "oxel/media/media_view_system_preferences.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>

#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/singleton.h"
#include "oxel/video/wmf_mp4_encoder.h"

namespace oxel::media {
namespace {

constexpr int control_width = 180;
constexpr int control_height = 20;
constexpr int group_width = 260;

using panel = media_view_system_preferences;

// Gives null when the toolkit singleton does not exist, so teardown can run after the toolkit is
// gone. Callers have to test the result.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// An empty title also switches off the fourth constructor flag, which is how the bit rate group
// comes to have no caption.
oglui::widget* group(const std::string& title, int id) {
  auto* box = new oglui::widget(title, id, true, !title.empty(), true);
  box->set_layout_alignment(1, 1);
  box->set_margin(10);
  box->set_spacing(4);
  return box;
}

// Minimum and maximum width are both 260, which pins the width, while the height can grow from its
// current value up to 100000.
oglui::widget* settings_group(const std::string& title) {
  oglui::widget* box = group(title, oglui::invalid_id);
  box->set_min_size(group_width, box->get_size()[1]);
  box->set_max_size(group_width, 100000);
  return box;
}

// Returns the pointer with its own type, so a call can wrap a new expression and still be assigned
// to a check box, combo or slider member.
template <class Item>
Item* sized(Item* item, int width = control_width) {
  item->set_size(width, control_height);
  return item;
}

oglui::line* separator() { return new oglui::line(control_width, 8, 1.0f, false, oglui::invalid_id); }

// The entry ids matter beyond display: a selection event hands the chosen id back as the new value
// of the setting, so each entry must carry the value that is to be stored.
oglui::combo* choice(const std::string& name, int id, const std::vector<oglui::combo_item>& entries) {
  auto* box = sized(new oglui::combo(name, id));
  for (const oglui::combo_item& entry : entries) box->add_item(entry);
  return box;
}

// The starting value comes before the range: 8, 1, 100 means a slider from 1 to 100 that starts at
// 8.
oglui::slider* value_slider(const std::string& label, int id, double value, double low, double high,
                            const std::string& tooltip = "") {
  auto* s = sized(new oglui::slider(label, id, value, low, high));
  if (!tooltip.empty()) s->set_tooltip(tooltip);
  return s;
}

// The conversion parameter an edit of the widget changes, with the value the
// event carries in the setting's unit.
struct conversion_edit {
  // Relative to the panel's base id, so the table holds for whatever base the panel is built with.
  int offset;
  conversion_setting setting;
};

// Edits that are not plain flags are looked up here by offset. An offset that is neither in this
// table nor a case in post_change is dropped without a task, so a new conversion widget needs a
// row here.
constexpr conversion_edit conversion_edits[] = {
    {panel::codec_offset, conversion_setting::codec},
    {panel::frame_rate_offset, conversion_setting::default_frame_rate},
    {panel::max_mega_pixels_offset, conversion_setting::max_mega_pixels},
    {panel::preview_max_mega_pixels_offset, conversion_setting::preview_max_mega_pixels},
    {panel::gpu_conversion_offset, conversion_setting::gpu_conversion},
    {panel::vc4_mipmap_levels_offset, conversion_setting::vc4_mipmap_levels},
    {panel::vc4_block_size_offset, conversion_setting::vc4_block_size},
    {panel::vc4_pixel_format_offset, conversion_setting::vc4_pixel_format},
    {panel::pixel_format_offset, conversion_setting::vci_pixel_format},
    {panel::h264_codec_offset, conversion_setting::h264_codec},
    {panel::key_frame_interval_offset, conversion_setting::h264_key_frame_interval},
    {panel::quality_offset, conversion_setting::h264_quality},
    {panel::alpha_resolution_offset, conversion_setting::h264_alpha_resolution},
    {panel::mp4_mbps_offset, conversion_setting::mp4_mbps},
    {panel::mp4_quality_offset, conversion_setting::mp4_quality},
    {panel::mp4_gop_offset, conversion_setting::mp4_gop},
};

// The value of a widget's event: a check box or toggle its state, a combo the
// chosen entry's id, a slider its real value.
double event_value(const oglui::event& e) {
  // The event type is tested before the widget type, because a combo reports its choice as an
  // integer while the checks below look only at check boxes and toggles.
  if (e.event_type == oglui::event_type::selection_changed) return e.i_value;
  if (e.type == oglui::type_check_box || e.type == oglui::type_toggle) return e.b_value ? 1.0 : 0.0;
  return e.d_value;
}

// Lists the offsets whose events are ignored while the pointer is still dragging. Without this,
// pulling a slider from 8 to 20 would post a preferences task for each step on the way.
bool is_dragged_value(int offset) {
  switch (offset) {
    case panel::max_mega_pixels_offset:
    case panel::preview_max_mega_pixels_offset:
    case panel::gpu_conversion_offset:
    case panel::key_frame_interval_offset:
    case panel::quality_offset:
    case panel::mp4_mbps_offset:
    case panel::mp4_quality_offset:
    case panel::mp4_gop_offset:
      return true;
    default:
      return false;
  }
}

// When no entry has the id, the selection is cleared instead of leaving the previous one standing.
// For example, codec 2 on a machine without the H.264 encoder has no entry in the codec combo, so
// the combo shows nothing chosen rather than "VCI".
void select_by_id(oglui::combo* box, std::int64_t id) {
  if (box && !box->set_selected_by_id(static_cast<int>(id))) box->set_selected_index(-1);
}

}  // namespace

media_view_system_preferences::~media_view_system_preferences() { unregister(); }

// Can be called repeatedly: with no root it only clears pointers that are already null. The base
// id and the last panel state are kept.
void media_view_system_preferences::unregister() {
  oglui::oglui_interface* ui = toolkit();
  if (root_ && ui) {
    // The root is removed only if the toolkit still lists it, since the toolkit may have dropped
    // the container by itself and the stored pointer would then be stale.
    const auto& tops = ui->get_top_containers();
    if (std::find(tops.begin(), tops.end(), root_) != tops.end()) ui->remove_container(root_, true);
  }
  root_ = nullptr;
  // These widgets hang below the root, so their pointers must not outlive it. A new widget member
  // has to be cleared here too.
  import_group_ = conversion_group_ = vci_group_ = compressed_group_ = bit_rate_group_ = server_group_ = nullptr;
  image_sequence_ = auto_load_models_ = auto_convert_ = auto_delete_ = nullptr;
  codec_ = frame_rate_ = split_object_ = pixel_format_ = h264_codec_ = alpha_resolution_ = nullptr;
  max_mega_pixels_[0] = max_mega_pixels_[1] = preview_max_mega_pixels_[0] = preview_max_mega_pixels_[1] = nullptr;
  gpu_conversion_ = nullptr;
  key_frame_interval_ = quality_ = mp4_mbps_ = mp4_quality_ = mp4_gop_ = nullptr;
  server_boxes_.clear();
}

void media_view_system_preferences::forget_widgets() { unregister(); }

// A second call first takes the earlier panel out of the toolkit. With a base id of 1000 the codec
// combo gets id 1058, and on_edit turns that back into offset 58. The values given to the widgets
// here are starting values, which the first refresh replaces from the preferences.
oglui::widget* media_view_system_preferences::build(int base_id) {
  unregister();
  base_id_ = base_id;
  const int b = base_id;
  root_ = new oglui::widget("File Manager Settings", oglui::invalid_id, false, true, false, oglui::vector2i(600, 0));
  root_->set_layout_mode(0);
  root_->set_layout_alignment(1, 1);
  root_->set_margin(10);
  root_->set_spacing(10);

  import_group_ = settings_group("Import Settings");
  image_sequence_ = sized(new oglui::check_box("Enable Image Sequence", b + image_sequence_offset, true));
  auto_load_models_ =
      sized(new oglui::check_box("Refresh model library after import", b + auto_load_models_offset, true));
  import_group_->add_item(image_sequence_);
  import_group_->add_item(auto_load_models_);
  root_->add_item(import_group_);

  conversion_group_ = settings_group("Conversion Settings");
  // The size groups fill its width: no scroll bar for their margin.
  conversion_group_->set_scroll_bars(false, false);
  auto_convert_ = sized(new oglui::check_box("Auto Convert After Import", b + auto_convert_offset, true));
  auto_delete_ =
      sized(new oglui::check_box("Delete Original Media After Conversion", b + auto_delete_offset, false), 240);
  conversion_group_->add_item(auto_convert_);
  conversion_group_->add_item(auto_delete_);

  // This group joins the root before the conversion group does, so the order in the panel is
  // import, splitting, conversion, servers, although the conversion group is created earlier.
  oglui::widget* splitting = group("Splitting", b + splitting_offset);
  split_object_ = sized(new oglui::combo("splitting object", b + split_object_offset));
  splitting->add_item(split_object_);
  root_->add_item(splitting);

  conversion_group_->add_item(separator());
  std::vector<oglui::combo_item> codecs = {{"VCI", 1}};
  // The compressed form needs the H.264 encoder.
  if (video::is_nvenc_available()) codecs.emplace_back("VCI Compressed", 2);
  codec_ = choice("Conversion codec", b + codec_offset, codecs);
  conversion_group_->add_item(codec_);
  conversion_group_->add_item(sized(new oglui::label("Frame-Rate (Override)", oglui::invalid_id)));
  std::vector<oglui::combo_item> rates;
  const char* const rate_texts[] = {"Auto-Detect", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
  const std::vector<std::int64_t>& rate_values = frame_rate_override_choices();
  // Texts and values are paired by position, so frame_rate_override_choices must keep the order of
  // the nine texts and must not return more than nine values.
  for (std::size_t i = 0; i < rate_values.size(); ++i)
    rates.emplace_back(rate_texts[i], static_cast<int>(rate_values[i]));
  frame_rate_ = choice("Frame-Rate (Override)", b + frame_rate_offset, rates);
  frame_rate_->set_selected_index(0);
  conversion_group_->add_item(frame_rate_);
  conversion_group_->add_item(separator());

  // Called once for each size group. The two copies of a slider share one id, so an edit is
  // handled alike whichever group it comes from; the slot only tells update which copy to set.
  const auto size_sliders = [&](oglui::widget* into, int slot) {
    max_mega_pixels_[slot] = value_slider("Display Server", b + max_mega_pixels_offset, 0.1, 0.1, 100);
    preview_max_mega_pixels_[slot] = value_slider("Controller", b + preview_max_mega_pixels_offset, 0.01, 0.01, 10);
    into->add_item(max_mega_pixels_[slot]);
    into->add_item(preview_max_mega_pixels_[slot]);
  };
  vci_group_ = settings_group("Conversion Size Limits (MegaPixels)");
  size_sliders(vci_group_, 0);
  vci_group_->add_item(separator());
  gpu_conversion_ = sized(new oglui::toggle("GPU Conversion", b + gpu_conversion_offset, true));
  vci_group_->add_item(gpu_conversion_);
  std::vector<oglui::combo_item> formats;
  // The outer loop fixes the order of the entries as 2, 16, 3, 1, 0, and the inner one fetches the
  // matching text. A code without a text in conversion_format_choices gets no entry.
  for (const std::uint32_t code : {2u, 16u, 3u, 1u, 0u})
    for (const auto& [value, text] : conversion_format_choices())
      if (value == code) formats.emplace_back(text, static_cast<int>(value));
  pixel_format_ = choice("Conversion Format", b + pixel_format_offset, formats);
  pixel_format_->set_selected_by_id(16);
  vci_group_->add_item(pixel_format_);
  conversion_group_->add_item(vci_group_);

  compressed_group_ = settings_group("Conversion Size Limits (MegaPixels)");
  size_sliders(compressed_group_, 1);
  h264_codec_ = choice("Codec", b + h264_codec_offset, {{"H264", 1}, {"HEVC/H265", 2}});
  compressed_group_->add_item(h264_codec_);
  key_frame_interval_ = value_slider("Keyframe interval", b + key_frame_interval_offset, 1, 1, 300);
  quality_ = value_slider("Quality", b + quality_offset, 0, 0, 1);
  alpha_resolution_ = choice("Alpha Resolution", b + alpha_resolution_offset,
                             {{"Alpha full resolution", 1}, {"Alpha half resolution", 2}, {"Alpha quarter resolution", 4}});
  compressed_group_->add_item(key_frame_interval_);
  compressed_group_->add_item(quality_);
  compressed_group_->add_item(alpha_resolution_);
  conversion_group_->add_item(compressed_group_);

  bit_rate_group_ = group("", oglui::invalid_id);
  bit_rate_group_->set_margin(0);
  mp4_mbps_ = value_slider("Avg encoded bit rate (Mbps)", b + mp4_mbps_offset, 8, 1, 100,
                           "Sets the encoding bit budget. The encoded bit stream will require at most that bandwidth.");
  mp4_quality_ = value_slider("Encoding quality", b + mp4_quality_offset, 80, 0, 100,
                              "Sets the encoded 'quality', 0 is the coarsest and 100 is the best available that still "
                              "respects the bit budget.");
  mp4_gop_ = value_slider("Key frame interval", b + mp4_gop_offset, 1, 1, 120,
                          "Sets the size of a Group of Picture, which is the distance between 2 key frames.");
  bit_rate_group_->add_item(mp4_mbps_);
  bit_rate_group_->add_item(mp4_quality_);
  bit_rate_group_->add_item(mp4_gop_);
  conversion_group_->add_item(bit_rate_group_);
  root_->add_item(conversion_group_);

  // Starts empty; fill_servers adds the check boxes once the server names are known. The height
  // may run from 20 to 400.
  server_group_ = group("Task Group Selection", b + servers_offset);
  server_group_->set_min_size(group_width, control_height);
  server_group_->set_max_size(group_width, 400);
  root_->add_item(server_group_);

  // Registered only after the whole tree is put together. Without a toolkit the panel is still
  // built and returned, but open then does nothing.
  if (oglui::oglui_interface* ui = toolkit()) ui->add_container(root_);
  dirty = true;
  return root_;
}

void media_view_system_preferences::open() {
  oglui::oglui_interface* ui = toolkit();
  if (!root_ || !ui) return;
  // Must come before the refresh, because update does nothing but raise the dirty flag while the
  // panel is not displayed.
  ui->set_foreground_container(root_);
  // Cleared before update rather than after it, so that a flag raised again by update survives.
  dirty = false;
  update();
}

void media_view_system_preferences::update() {
  if (!is_displayed()) {
    // Refreshed once it shows.
    dirty = true;
    return;
  }
  media_system* system = get_media_system();
  if (!system) return;
  const media_system_preferences preferences = system->get_system_preferences();
  // The local server goes after the remote ones. Empty names are then erased, so a server without
  // a name gets no check box.
  std::vector<std::string> servers = system->get_network_manager().get_remote_names();
  servers.push_back(system->get_network_manager().get_local_name());
  servers.erase(std::remove(servers.begin(), servers.end(), std::string()), servers.end());
  state_ = refresh_settings_panel(preferences, system->get_callbacks(), servers,
                                  [system](const std::string& server) { return system->translate_server_text(server); });

  image_sequence_->set_value(state_.image_sequence_enabled);
  auto_load_models_->set_value(state_.auto_load_3d_models);
  auto_convert_->set_value(state_.auto_convert);
  auto_delete_->set_value(state_.auto_delete);
  select_by_id(codec_, state_.codec);
  select_by_id(frame_rate_, state_.frame_rate_override);

  // At most one of the three groups shows, picked by the codec group: 1, 2 or 10. Any other value
  // hides all three, and no conversion widget below is touched.
  vci_group_->set_visible(state_.codec_group == 1);
  compressed_group_->set_visible(state_.codec_group == 2);
  bit_rate_group_->set_visible(state_.codec_group == 10);
  const media_settings_conversion_state& c = state_.conversion;
  // Picks the copy of the shared sliders that lies in the visible group: codec group 2 gives slot
  // 1, codec group 1 gives slot 0. The hidden copy keeps its old value until its group is shown by
  // a later refresh.
  const int slot = state_.codec_group == 2 ? 1 : 0;
  if (state_.codec_group == 1 || state_.codec_group == 2) {
    max_mega_pixels_[slot]->set_value(c.max_mega_pixels, false);
    preview_max_mega_pixels_[slot]->set_value(c.preview_max_mega_pixels, false);
  }
  if (state_.codec_group == 1) {
    select_by_id(pixel_format_, c.vci_pixel_format);
    gpu_conversion_->set_enabled(c.gpu_conversion_enabled);
    gpu_conversion_->set_tooltip(c.gpu_conversion_text);
    gpu_conversion_->set_value(c.gpu_conversion);
  } else if (state_.codec_group == 2) {
    select_by_id(h264_codec_, c.h264_codec);
    key_frame_interval_->set_value(c.h264_key_frame_interval, false);
    quality_->set_value(c.h264_quality, false);
    select_by_id(alpha_resolution_, c.h264_alpha_resolution);
  } else if (state_.codec_group == 10) {
    mp4_mbps_->set_value(c.mp4_mbps, false);
    mp4_quality_->set_value(c.mp4_quality, false);
    mp4_gop_->set_value(c.mp4_gop, false);
  }
  fill_servers();
  fill_split_objects();
}

void media_view_system_preferences::fill_servers() {
  // Boxes are rebuilt only when the number of servers changes. If A, B, C becomes A, B, D, the
  // three boxes stay and the loop below rewrites the third one.
  if (server_boxes_.size() != state_.servers.size()) {
    for (oglui::check_box* box : server_boxes_) server_group_->remove_item(box, true);
    server_boxes_.clear();
    for (const media_settings_server_item& server : state_.servers) {
      auto* box = new oglui::check_box(server.text, base_id_ + server_offset, server.checked);
      server_group_->add_item(box);
      server_boxes_.push_back(box);
    }
  }
  for (std::size_t i = 0; i < server_boxes_.size(); ++i) {
    const media_settings_server_item& server = state_.servers[i];
    oglui::check_box* box = server_boxes_[i];
    box->set_label(server.text);
    box->set_value(server.checked);
    box->set_enabled(server.enabled);
    box->set_size(server.width, control_height);
    // All server boxes share one id, so this string is what tells them apart. It must be the same
    // text that the list of excluded addresses uses, because change_directly searches that list
    // for it.
    box->set_string_id(server.value);
  }
}

void media_view_system_preferences::fill_split_objects() {
  // Refilled from scratch on each refresh, in the order of the state, because the selection below
  // is a position in that list and not an entry id.
  split_object_->clear();
  for (const auto& [name, id] : state_.split_objects) split_object_->add_item(oglui::combo_item(name, id));
  split_object_->set_selected_index(state_.selected_split_object);
}

void media_view_system_preferences::on_notification(const std::shared_ptr<notification_object>& payload) {
  // The type name check is what makes the static_cast below valid, so it has to stay in front of
  // it.
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  // Only the flag is set here; no widget is touched until the next update. Tasks of other types
  // and codes other than done leave the panel as it is.
  if (note.get_code() == media_task_notification::code_done && note.get_task() &&
      note.get_task()->get_type() == media_task_set_system_preferences::type)
    dirty = true;
}

void media_view_system_preferences::on_edit(const oglui::event& e) {
  if (!get_media_system()) {
    log_error.begin_message("media") << "Assertion failed : media_system_ != 0" << log_end;
    return;
  }
  const int offset = e.id - base_id_;
  if (offset == server_offset || offset == split_object_offset)
    change_directly(e);
  else
    post_change(e);
}

// Works on copies of the preferences and changes nothing itself. The new values take effect
// through the task, whose done notification then marks the panel dirty.
void media_view_system_preferences::post_change(const oglui::event& e) {
  const int offset = e.id - base_id_;
  // A dragged value counts once the pointer lets go.
  if (is_dragged_value(offset) && e.mouse_state == oglui::mouse_action::drag) return;
  media_system& system = *get_media_system();
  const media_system_preferences old_preferences = system.get_system_preferences();
  media_system_preferences changed = old_preferences;
  const bool on = e.b_value;
  switch (offset) {
    case image_sequence_offset:
      changed.image_sequence_enabled = on;
      break;
    case auto_load_models_offset:
      changed.auto_load_3d_models = on;
      break;
    case auto_convert_offset:
      changed.auto_convert = on;
      break;
    case auto_delete_offset:
      changed.auto_delete = on;
      break;
    case convert_before_import_offset:
      changed.convert_before_import = on;
      break;
    default: {
      const auto edit = std::find_if(std::begin(conversion_edits), std::end(conversion_edits),
                                     [offset](const conversion_edit& c) { return c.offset == offset; });
      if (edit == std::end(conversion_edits)) return;
      // A value that edit_conversion_setting turns down ends the edit here, so no task is posted
      // for it.
      if (!edit_conversion_setting(changed, edit->setting, event_value(e))) return;
    }
  }
  auto task = std::make_shared<media_task_set_system_preferences>();
  // The task gets both full sets, the preferences as they were before the edit and the edited
  // copy, which differ only by this one edit.
  task->set_old_system_preferences(old_preferences);
  task->set_new_system_preferences(changed);
  system.get_task_manager().post_task(task, true);
}

void media_view_system_preferences::change_directly(const oglui::event& e) {
  media_system& system = *get_media_system();
  media_system_preferences changed = system.get_system_preferences();
  if (e.id - base_id_ == server_offset) {
    // The list holds the servers left out, so the check mark works in reverse: checking removes an
    // address and unchecking adds it. With a and b excluded, unchecking c gives a, b, c, and
    // checking a then leaves b, c. An address that is already listed is not added twice.
    std::vector<std::string>& excluded = changed.excluded_ip_addresses;
    const auto found = std::find(excluded.begin(), excluded.end(), e.string_id);
    if (e.b_value && found != excluded.end()) excluded.erase(found);
    if (!e.b_value && found == excluded.end()) excluded.push_back(e.string_id);
  } else {
    // The id of the chosen combo entry, not its position in the list.
    changed.split_obj_id = e.i_value;
  }
  system.set_system_preferences(changed);
  // No task runs on this path, so no done notification would raise the flag; it is set here by
  // hand.
  dirty = true;
}

}  // namespace oxel::media
