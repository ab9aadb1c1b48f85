// The toolbar and the status bar of the media manager window.
#include <algorithm>
#include <cstdio>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"

namespace oxel::media {
namespace {

// Builds the toolbar and the status bar and keeps them in step with the library and the task
// manager. Task notifications mostly just raise a dirty flag, and update later writes the new
// state to the widgets, so a burst of notifications costs one redraw. The toolbar draws its state
// from the view preferences and from three refresh fields that its notification handler sets. The
// status bar keeps no such state: each update gathers its texts afresh through make_status and
// then shares the bar's width among the fields that are shown. In both, build must run before
// update, because the widget pointers are null until then.
const oglui::color4 bar_colour{0.1, 0.1, 0.1, 1.0};

oglui::button* icon_button(const std::string& label, int id, int style, const std::string& tooltip) {
  auto* b = new oglui::button(label, id);
  b->set_style(style);
  b->set_size(32, 32);
  b->set_tooltip(tooltip);
  return b;
}

// The value given here is only the opening state; media_view_toolbar::update sets it again from
// the preferences.
oglui::toggle* icon_toggle(const std::string& label, int id, int style, const std::string& tooltip, bool value) {
  auto* t = new oglui::toggle(label, id, value);
  t->set_style(style);
  t->set_size(32, 32);
  t->set_tooltip(tooltip);
  return t;
}

// The fourth argument is true for a line taller than it is wide, as are the 8 x 32 and 1 x 24
// lines both bars ask for.
oglui::line* separator(int width, int height) {
  return new oglui::line(width, height, 1.0f, height > width, oglui::invalid_id);
}

// Two digits each, joined by ':'.
std::string clock_text(std::uint64_t milliseconds) {
  // The rest below a second is cut off, not rounded: 3725900 ms give 3725 s and the text
  // "01:02:05". Hours are not wrapped at 24, so 100 hours read "100:00:00".
  const std::uint64_t seconds = milliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

// ---------------------------------------------------------------- toolbar

oglui::widget* media_view_toolbar::build(int base_id) {
  base_id_ = base_id;
  const media_view_preferences& preferences = view_.preferences;
  root_ = new oglui::widget("", oglui::invalid_id, visible_, false, true);
  root_->set_spacing(12);
  root_->set_colors(bar_colour, bar_colour);
  root_->set_force_draw_background(true);
  root_->set_layout_mode(1);
  root_->set_layout_alignment(1, 0);
  root_->add_item(icon_button("Import", base_id + import_offset, 63, "Import new media to this project"));
  root_->add_item(icon_button("Convert", base_id + convert_offset, 91, "Convert selected media"));
  refresh_ = icon_button("Refresh", base_id + refresh_offset, 32, "Refresh Library");
  root_->add_item(refresh_);
  // Both refresh buttons are built and their visibility is switched, so their places in the row
  // stay fixed. Hidden here matches the default flags; if a refresh is already running, the next
  // update swaps the two from those flags.
  cancel_refresh_ = icon_button("Cancel Refresh", base_id + cancel_refresh_offset, 70, "Cancel Refresh Library");
  cancel_refresh_->set_visible(false);
  root_->add_item(cancel_refresh_);
  root_->add_item(separator(8, 32));
  // The indexes are a contract with update, which writes view mode 0 and 1 to the first two
  // toggles and the task and preview flags to the last two.
  toggles_[0] = icon_toggle("Detail View", base_id + detail_view_offset, 139, "Show Detail View", preferences.view_mode == 0);
  toggles_[1] =
      icon_toggle("Thumbnail View", base_id + thumbnail_view_offset, 140, "Show Thumbnail View", preferences.view_mode == 1);
  root_->add_item(toggles_[0]);
  root_->add_item(toggles_[1]);
  auto* options = new oglui::widget("", oglui::invalid_id, true, false, true);
  options->set_margin(0);
  // Only the minimum height is raised, to that of the icon buttons; the minimum width is passed
  // back unchanged.
  options->set_min_size(options->get_min_size()[0], 32);
  check_boxes_[0] = new oglui::check_box("Hide Originals", base_id + hide_originals_offset, preferences.hide_original_format);
  check_boxes_[1] = new oglui::check_box("Group", base_id + group_offset, preferences.regroup_medias_by_base_name);
  for (oglui::check_box* box : check_boxes_) {
    box->set_size(100, box->get_size()[1]);
    options->add_item(box);
  }
  root_->add_item(options);
  root_->add_item(separator(8, 32));
  toggles_[2] = icon_toggle("Task View", base_id + task_view_offset, 141, "Show Task View", preferences.task_view_visible);
  toggles_[3] = icon_toggle("Preview View", base_id + preview_view_offset, 25, "Show Preview", preferences.preview_view_visible);
  root_->add_item(toggles_[2]);
  root_->add_item(toggles_[3]);
  root_->add_item(separator(8, 32));
  root_->add_item(icon_button("Settings", base_id + settings_offset, 128, "Settings"));
  root_->add_item(separator(8, 32));
  // The box starts empty and update never writes to it, so a redraw of the bar cannot overwrite
  // text being typed.
  auto* search = new oglui::label("", base_id + search_offset);
  search->set_editable(true);
  search->set_text_mode(1);
  search->set_style(15);
  search->set_colors({0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0});
  search->set_text_colors({0.0, 0.0, 0.0, 1.0});
  search->set_alignment(0, 2);
  search->set_size(240, 24);
  root_->add_item(search);
  auto* glass = new oglui::label("", oglui::invalid_id);
  glass->set_style(68);
  glass->set_size(32, 32);
  root_->add_item(glass);
  return root_;
}

// Only the pointers are dropped, nothing is deleted here. The visibility flags and the refresh
// task's id stay, so a toolbar built again during a refresh still shows Cancel Refresh once
// updated.
void media_view_toolbar::forget_widgets() {
  media_sub_view::forget_widgets();
  refresh_ = cancel_refresh_ = nullptr;
  toggles_.fill(nullptr);
  check_boxes_.fill(nullptr);
}

void media_view_toolbar::update() {
  if (!is_displayed()) return;
  const media_view_preferences& preferences = view_.preferences;
  toggles_[0]->set_value(preferences.view_mode == 0);
  toggles_[1]->set_value(preferences.view_mode == 1);
  toggles_[2]->set_value(preferences.task_view_visible);
  toggles_[3]->set_value(preferences.preview_view_visible);
  check_boxes_[0]->set_value(preferences.hide_original_format);
  check_boxes_[1]->set_value(preferences.regroup_medias_by_base_name);
  refresh_->set_visible(refresh_button_visible);
  cancel_refresh_->set_visible(cancel_refresh_button_visible);
  // The id is not cleared when a refresh ends: the hidden button keeps the old one until the next
  // posted refresh replaces it.
  cancel_refresh_->set_string_id(refresh_task_id);
}

void media_view_toolbar::on_notification(const std::shared_ptr<notification_object>& payload) {
  // The type name has to be compared before the static_cast below, which checks nothing itself.
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (!task || task->get_type() != media_task_refresh_library::type) return;
  // Progress reports match neither branch, so they leave the toolbar clean and cost no redraw.
  if (note.get_code() == media_task_notification::code_posted) {
    refresh_button_visible = false;
    cancel_refresh_button_visible = true;
    refresh_task_id = task->get_id();
    dirty = true;
  } else if (note.is_finished()) {
    refresh_button_visible = true;
    cancel_refresh_button_visible = false;
    dirty = true;
  }
}

// ---------------------------------------------------------------- status bar

oglui::widget* media_view_status_bar::build(int base_id) {
  base_id_ = base_id;
  // Read before root_ is replaced, so the width of a bar already there carries over. Without one
  // it is 0, which fit_fields takes as not sized yet.
  const int width = root_ ? root_->get_size()[0] : 0;
  root_ = new oglui::widget("", oglui::invalid_id, visible_, false, true);
  root_->set_margin(0);
  root_->set_colors(bar_colour, bar_colour);
  root_->set_force_draw_background(true);
  root_->set_layout_mode(1);
  root_->set_layout_alignment(1, 0);
  root_->set_size(width, 24);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) {
      // Line i - 1 stands before field i, and update shows or hides the two together. The fourth
      // line belongs to the errors button.
      lines_[i - 1] = separator(1, 24);
      root_->add_item(lines_[i - 1]);
    }
    fields_[i] = new oglui::label("", oglui::invalid_id);
    fields_[i]->set_size(field_width, field_height);
    fields_[i]->set_alignment(1, 0);
    root_->add_item(fields_[i]);
  }
  lines_[3] = separator(1, 24);
  root_->add_item(lines_[3]);
  errors_ = new oglui::button("Show Error(s)", base_id + show_errors_offset);
  errors_->set_style(15);
  errors_->set_colors({0.4, 0.0, 0.0, 1.0}, {0.4, 0.0, 0.0, 1.0});
  errors_->set_size(140, 24);
  root_->add_item(errors_);
  fit_fields();
  return root_;
}

void media_view_status_bar::set_size(int width, int height) {
  // The base class goes first because fit_fields reads the bar's width back from root_.
  media_sub_view::set_size(width, height);
  fit_fields();
}

// Adds up what the shown items other than the text fields need, then splits the rest evenly. With
// two fields, two lines of width 1, the button of 140, no margin and a spacing of 4, the fixed
// part is 142 + 4 * 4 = 158. A bar of 600 then leaves 442, or 221 a field; a bar of 1000 would
// give 421, which is cut to 280.
void media_view_status_bar::fit_fields() {
  if (root_ == nullptr) return;
  int fixed = 2 * root_->get_margin();
  int shown = 0;
  int shown_fields = 0;
  for (const oglui::item* it : root_->get_items()) {
    if (it == nullptr || !it->is_visible()) continue;
    ++shown;
    if (std::find(fields_.begin(), fields_.end(), it) != fields_.end())
      ++shown_fields;
    else
      fixed += it->get_width();
  }
  // There is one gap fewer than there are shown items; the max keeps an empty bar from counting a
  // negative gap.
  fixed += std::max(shown - 1, 0) * root_->get_spacing();
  // A bar not sized yet keeps the opening widths.
  const int width = root_->get_size()[0];
  const int room = width - fixed;
  // The test on shown_fields also guards the division. The lower bound of 0 covers a bar narrower
  // than its fixed part, where room is negative.
  const int each = width > 0 && shown_fields > 0 ? std::clamp(room / shown_fields, 0, field_width) : field_width;
  // Hidden fields get the width too, and a field that already has it is not sized again.
  for (oglui::label* field : fields_)
    if (field != nullptr && field->get_size()[0] != each) field->set_size(each, field_height);
}

void media_view_status_bar::forget_widgets() {
  media_sub_view::forget_widgets();
  fields_.fill(nullptr);
  lines_.fill(nullptr);
  errors_ = nullptr;
}

media_status media_view_status_bar::make_status() const {
  media_status status;
  media_system* system = get_media_system();
  // Without a media system the default status is returned: an empty first field and everything
  // else hidden.
  if (!system) return status;
  const media_library& library = system->get_media_library();
  const std::string playlist = library.get_current_playlist();
  std::vector<media> shown;
  // The same call, with the same search text, fills the detail table, so the first number is the
  // count of media listed there. The second is the library's own count for the playlist.
  view_.get_playlist_medias(playlist, shown, view_.preferences.search_text);
  status.fields[0] = playlist + " : Showing " + std::to_string(shown.size()) + " of " +
                     std::to_string(library.get_playlist_size(playlist)) + " media";

  media_task_manager& tasks = system->get_task_manager();
  int imports = 0;
  int conversions = 0;
  double bytes_left = 0.0;
  std::shared_ptr<media_task> refresh;
  // A pending import adds its whole size, a running one only the part still to come. A running
  // import of 200 MB at 25 % and a pending one of 100 MB leave 150 + 100 = 250 MB. The type is
  // checked before the cast to media_task_import.
  const auto count = [&](const std::shared_ptr<media_task>& task, bool running) {
    switch (task->get_type()) {
      case media_task_import::type: {
        ++imports;
        const double size = static_cast<double>(static_cast<const media_task_import&>(*task).get_size());
        bytes_left += running ? (100.0 - task->get_progress()) / 100.0 * size : size;
        break;
      }
      case media_task_convert::type: ++conversions; break;
      case media_task_refresh_library::type: refresh = task; break;
      default: break;
    }
  };
  // Running tasks are counted after pending ones, so when both lists hold a library refresh, the
  // running one is kept and its progress shown.
  for (const auto& task : tasks.get_pending_tasks()) count(task, false);
  for (const auto& task : tasks.get_running_tasks()) count(task, true);
  if (imports > 0) {
    const std::uint64_t rate = get_transfer_rate_estimate();
    // A rate of 0 gives "Unknown" and avoids the division. Otherwise whole seconds are turned into
    // milliseconds and 100 ms are added per import: 50000000 bytes at 1000000 a second with 12
    // imports give 50000 + 1200 ms, shown as "00:00:51".
    const std::string eta =
        rate == 0 ? std::string("Unknown")
                  : clock_text(static_cast<std::uint64_t>(bytes_left / static_cast<double>(rate)) * 1000 +
                               100 * static_cast<std::uint64_t>(imports));
    status.fields[1] = "Importing " + std::to_string(imports) + " Media. ETA : " + eta;
    status.shown[1] = true;
  }
  if (conversions > 0) {
    status.fields[2] = "Converting " + std::to_string(conversions) + " Media.";
    status.shown[2] = true;
  }
  if (refresh) {
    char progress[32];
    std::snprintf(progress, sizeof progress, "%.0f", refresh->get_progress());
    status.fields[3] = std::string("Refreshing Library ") + progress + "%";
    status.shown[3] = true;
  }
  // The shift turns the level's number into a mask with that single bit set, so other levels are
  // not counted.
  const std::size_t errors =
      singleton<log_manager>::get_instance()->get_messages("global.media", 1u << ERROR, 0).size();
  if (errors > 0) {
    status.errors_text = std::to_string(errors) + (errors > 1 ? " Errors" : " Error");
    status.errors_shown = true;
  }
  return status;
}

void media_view_status_bar::update() {
  if (!is_displayed()) return;
  const media_status status = make_status();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->set_label(status.fields[i]);
    fields_[i]->set_visible(status.shown[i]);
    // A line is hidden with the field behind it, so the bar shows no separators without a text
    // between them.
    if (i > 0) lines_[i - 1]->set_visible(status.shown[i]);
  }
  lines_[3]->set_visible(status.errors_shown);
  errors_->set_visible(status.errors_shown);
  if (status.errors_shown) errors_->set_label(status.errors_text);
  // Must come after the visibility changes, since the width of each field depends on which items
  // are shown.
  fit_fields();
}

void media_view_status_bar::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const int kind = note.get_code();
  // Progress counts here, unlike in the toolbar, because the remaining import time and the refresh
  // percentage are both computed from it.
  if (kind == media_task_notification::code_posted || kind == media_task_notification::code_progress ||
      note.is_finished())
    dirty = true;
}

void media_view_status_bar::on_text(const std::string& text) {
  if (text == media_network_manager::sync_completed) dirty = true;
}

}  // namespace oxel::media
