// The "Logs" panel of the log manager: its items, their events and the
// refresh that lists the history through the channel and level filters.
#include <algorithm>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/panels/log_panel.h"
#include "oxel/singleton.h"

namespace oxel {
namespace {

using oglui::color4;

// The "Show Errors" button resets the channel filter to this name, so errors of the channels below
// it are listed too.
constexpr const char* root_channel = "global";
// Each level owns the bit at its own number in level_mask_, so the toggles and the auto-show code
// can switch one level without touching the others.
constexpr std::uint32_t error_bit = 1u << ERROR;
constexpr std::uint32_t warning_bit = 1u << WARNING;
constexpr std::uint32_t info_bit = 1u << INFO;

// The child of the container (at any depth) with the id, when it has the type.
template <typename T>
T* find_typed(oglui::container& parent, int id, int type) {
  // The type is compared before the cast, so an id that belongs to another kind of item gives null
  // instead of a wrongly typed pointer. Callers take null as "nothing to do".
  oglui::item* found = parent.find_item(id, 0);
  return found && found->get_type() == type ? static_cast<T*>(found) : nullptr;
}

oglui::container* find_box(oglui::container& panel, int id) {
  return find_typed<oglui::container>(panel, id, oglui::type_widget);
}

// A box without title bar whose children sit in one row or one column.
oglui::widget* make_box(const std::string& name, int id, int layout_mode, bool visible) {
  auto* box = new oglui::widget(name, id, visible, false, true);
  box->set_layout_mode(layout_mode);
  return box;
}

// A fixed 16 by 16 gap between the groups of the options row. It has no id of its own because
// nothing looks it up or listens to it.
oglui::label* make_spacer() {
  auto* spacer = new oglui::label("", oglui::invalid_id);
  spacer->set_size(16, 16);
  return spacer;
}

// Text colour by level. INFO and unknown levels fall to the grey default; the dark red of ERROR is
// also the text colour of the "Show Errors" button.
color4 level_color(int level) {
  switch (level) {
    case WARNING: return {0.4, 0.4, 0.0, 1.0};
    case ERROR: return {0.4, 0.0, 0.0, 1.0};
    case DEBUG: return {0.0, 0.0, 0.4, 1.0};
    default: return {0.4, 0.4, 0.4, 1.0};
  }
}

int level_style(int level) {
  switch (level) {
    case WARNING: return 18;
    case ERROR: return 16;
    default: return 15;
  }
}

// The width a message line takes in the list: all of it but the margins and the scroll bar.
int line_width(oglui::container& list) {
  // With a list 768 wide, margins of 4 and a scroll bar of 12, a line gets 768 - 8 - 12 = 748. A
  // list narrower than its margins and bar gives 0, not a negative width.
  return std::max(0, list.get_width() - 2 * list.get_margin() -
                         list.get_vertical_scroll_bar().get_width());
}

// A message as wide as the list, its text wrapped at that width and the
// label as high as its lines (one line at least): a long line is read whole.
void fit_message_label(oglui::item& line, int width) {
  // The list hands out plain items, so the label type is tested at run time; an item of another
  // type gets the fixed height of one line.
  auto* l = dynamic_cast<oglui::label*>(&line);
  if (l == nullptr) {
    line.set_size(width, log_panel::message_height);
    return;
  }
  l->wrap_within(width, log_panel::message_height);
}

oglui::label* make_message_label(const log_manager::message& m, int width) {
  const std::string line = log_manager::format_message(m);
  auto* l = new oglui::label(line, oglui::invalid_id);
  l->set_tooltip(line);
  l->set_style(level_style(m.level));
  l->set_text_colors(level_color(m.level));
  l->set_alignment(1, 0);
  // Wrapping is switched on before fit_message_label() computes the height at this width. The
  // tooltip set above holds the same full text.
  l->set_text_mode(oglui::label::wrapped);
  fit_message_label(*l, width);
  return l;
}

// Whether a channel that starts with the filter is the filter's channel or one below it.
bool is_in_channel(const std::string& channel, const std::string& filter) {
  // Expects a channel that already begins with the filter, and looks just at what follows. With
  // "global.io" (9 characters), "global.io" passes by equal size and "global.io.file" passes
  // because character 9 is a dot. An empty filter accepts every channel.
  return filter.empty() || channel.size() == filter.size() || channel[filter.size()] == '.';
}

void set_bit(std::uint32_t& mask, std::uint32_t bit, bool on) { mask = on ? (mask | bit) : (mask & ~bit); }

}  // namespace

// Builds the options row and the message list inside the given widget and resets the marks, so
// that the next refresh while the panel is displayed lists the history from its start. Item ids
// are the widget's id plus an offset from log_panel, which is how oglui_callback() and the find
// functions recognise them later.
void log_manager::fill_oglui(oglui::widget* panel) {
  if (panel == nullptr) return;
  const int p = panel->get_id();
  panel_id_ = p;
  // A count of 0 makes refresh_filters() fill the new, still empty combo as soon as one channel
  // exists.
  panel_channel_count_ = 0;
  {
    // last_shown_id_ is written under the queue lock throughout this panel code, because
    // take_unshown_messages() reads and advances it together with the history.
    std::lock_guard lock(queue_mutex_);
    last_shown_id_ = -1;
  }
  // The callbacks hold a weak reference to this pointer, not the manager itself. Once the manager
  // and its panel_owner_ are gone, lock() fails and a late event from a surviving item is dropped.
  // Filling a second panel reuses the same owner.
  if (!panel_owner_) panel_owner_ = std::make_shared<log_manager*>(this);
  const std::weak_ptr<log_manager*> owner = panel_owner_;
  const auto route = [owner](oglui::item* it) {
    oglui::item::set_event_callback(it, [owner](const oglui::event& e) {
      if (const auto alive = owner.lock()) (*alive)->oglui_callback(e);
    });
  };

  auto* options = make_box("Log Options", p + log_panel::options, 1, true);
  auto* modules = new oglui::combo("Modules", p + log_panel::modules);
  modules->set_size(180, 20);
  route(modules);
  options->add_item(modules);

  // Adds a spacer and the toggle of one level, its value taken from the current mask. An
  // auto_offset of 0 means the level has no auto-show toggle, as for "Infos".
  const auto add_level = [&](const char* name, int offset, std::uint32_t bit, int auto_offset,
                             bool auto_show, const char* tip) {
    options->add_item(make_spacer());
    auto* level = new oglui::toggle(name, p + offset, (level_mask_ & bit) != 0);
    level->set_min_size(40, 16);
    level->set_auto_size(true);  // as wide as its text, not the default width
    route(level);
    options->add_item(level);
    if (auto_offset == 0) return;
    auto* automatic = new oglui::toggle("", p + auto_offset, auto_show);
    automatic->set_size(12, 12);
    automatic->set_tooltip(tip);
    route(automatic);
    options->add_item(automatic);
  };
  add_level("Errors", log_panel::errors, error_bit, log_panel::auto_show_errors, auto_show_on_error_,
            "Automatically show Logs window when an error occurs.");
  add_level("Warnings", log_panel::warnings, warning_bit, log_panel::auto_show_warnings,
            auto_show_on_warning_, "Automatically show Logs window when a warning occurs.");
  add_level("Infos", log_panel::infos, info_bit, 0, false, "");

  options->add_item(make_spacer());
  // Starts hidden; show_recent_errors() reveals the box with its button when a new error arrives.
  auto* recent = make_box("Recent Errors", p + log_panel::recent_errors, 1, false);
  auto* show_errors = new oglui::button("Show Errors", p + log_panel::show_errors);
  show_errors->set_size(90, 16);
  show_errors->set_text_color(color4(0.4, 0.0, 0.0, 1.0));
  route(show_errors);
  recent->add_item(show_errors);
  options->add_item(recent);
  options->add_item(make_spacer());
  auto* clear = new oglui::button("Clear Logs", p + log_panel::clear_logs);
  clear->set_size(90, 16);
  route(clear);
  options->add_item(clear);

  auto* list = make_box("Log Messages", p + log_panel::messages, 0, true);
  list->set_spacing(0);
  route(list);

  panel->set_layout_mode(0);
  panel->add_item(options);
  panel->add_item(list);
  // Runs last, since it finds both boxes by id inside the panel and needs the height of the
  // finished options row.
  fit_message_list(*panel);
}

// Looks the widget up by id on each call instead of keeping a pointer, so callers must handle null
// each time. Asking for type_widget is what allows the static cast.
oglui::widget* log_manager::find_panel() const {
  // Never brings a toolkit that is gone back to life.
  if (panel_id_ == oglui::invalid_id || !singleton<oglui::oglui_interface>::exists()) return nullptr;
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  return static_cast<oglui::widget*>(ui->get_item(panel_id_, oglui::type_widget));
}

void log_manager::fit_message_list(oglui::container& panel) {
  oglui::container* options = find_box(panel, panel_id_ + log_panel::options);
  oglui::container* list = find_box(panel, panel_id_ + log_panel::messages);
  if (!options || !list) return;
  // The list takes the room the options row leaves inside the widget.
  const int m = panel.get_margin();
  const int width = std::max(0, panel.get_width() - 2 * m);
  // For a panel 300 high with a bar of 20, margins of 5, an options row of 20 and a spacing of 5,
  // the list gets 300 - 20 - 10 - 20 - 5 = 245.
  const int height = std::max(0, panel.get_height() - panel.get_bar_size().y() - 2 * m -
                                     options->get_height() - panel.get_spacing());
  // This runs on every refresh of a displayed panel, so an unchanged size returns before all the
  // lines are wrapped again. A list that still sizes itself is always given its fixed size.
  if (list->get_width() == width && list->get_height() == height && !list->is_auto_size()) return;
  list->suspend_updates();
  list->set_size(width, height);
  // Measured after set_size(), because the line width follows from the list's new width.
  const int lines = line_width(*list);
  for (oglui::item* line : list->get_items()) fit_message_label(*line, lines);
  list->resume_updates(true);
}

void log_manager::show_recent_errors(bool visible) {
  oglui::widget* panel = find_panel();
  if (!panel) return;
  oglui::container* recent = find_box(*panel, panel_id_ + log_panel::recent_errors);
  if (recent && recent->is_visible() != visible) {
    recent->set_visible(visible);
    // Showing or hiding the box changes the options row, so the row is laid out again before
    // fit_message_list() reads its height.
    if (oglui::container* options = recent->get_parent()) options->update_layout();
  }
  fit_message_list(*panel);
}

// Does nothing without a panel, not even store the filter. Otherwise the mark goes back to -1,
// because messages the old filter left out lie behind it and would not be visited again.
void log_manager::set_filter(const std::string& channel, std::uint32_t level_mask) {
  if (!find_panel()) return;
  channel_filter_ = channel;
  level_mask_ = level_mask;
  {
    std::lock_guard lock(queue_mutex_);
    last_shown_id_ = -1;
  }
  update_oglui();
}

void log_manager::show_oglui(bool visible) {
  if (oglui::widget* panel = find_panel()) panel->set_visible(visible);
}

bool log_manager::is_oglui_visible() const {
  const oglui::widget* panel = find_panel();
  return panel && panel->is_visible();
}

// The periodic refresh, also called after each filter change. It first notes new errors and
// warnings, even for a hidden panel, and may bring the window up; then, if the panel is displayed,
// it updates the size, the filters and the list.
void log_manager::update_oglui() {
  oglui::widget* panel = find_panel();
  if (!panel) return;
  bool new_error = false;
  bool new_warning = false;
  {
    std::lock_guard lock(queue_mutex_);
    const std::int64_t newest = history_.empty() ? -1 : static_cast<std::int64_t>(history_.back().id);
    // Asks for errors after the last id seen: with 41 seen, the search starts at 42. The mark then
    // moves to the newest message of any level, so one error is reported once. An empty history
    // leaves the mark alone.
    new_error = has_error_since(last_seen_error_id_ + 1);
    if (newest >= 0) last_seen_error_id_ = newest;
    if (auto_show_on_warning_) {
      new_warning = has_warning_since(last_seen_warning_id_ + 1);
      if (newest >= 0) last_seen_warning_id_ = newest;
    }
    if (new_error && auto_show_on_error_) {
      level_mask_ |= error_bit;
      // Errors that arrived while their level was filtered out are already behind the mark, so
      // switching the level on calls for a full rebuild.
      last_shown_id_ = -1;
    }
    if (new_warning) {
      level_mask_ |= warning_bit;
      last_shown_id_ = -1;
    }
  }
  if (new_error) show_recent_errors(true);
  // A message brings the window up without taking what the operator is pointing at.
  if ((new_error && auto_show_on_error_) || new_warning)
    singleton<oglui::oglui_interface>::get_instance()->bring_up(*panel);
  // A panel not on display leaves last_shown_id_ where it is, so the messages that arrive
  // meanwhile are listed at the first refresh after it appears.
  if (!panel->is_displayed()) return;
  // The operator may have resized the window since the last refresh.
  fit_message_list(*panel);
  refresh_filters(*panel);
  refresh_messages(*panel);
}

void log_manager::refresh_filters(oglui::container& panel) {
  const int p = panel_id_;
  if (auto* modules = find_typed<oglui::combo>(panel, p + log_panel::modules, oglui::type_combo)) {
    std::size_t count = 0;
    {
      std::lock_guard lock(queue_mutex_);
      count = channels_.size();
    }
    // The combo is refilled when the number of channels changes, not on every refresh. Clearing it
    // drops the selection, hence the new select_by_name().
    if (count != panel_channel_count_) {
      const std::vector<std::string> channels = get_channels();
      modules->clear();
      for (std::size_t i = 0; i < channels.size(); ++i)
        modules->add_item(oglui::combo_item(channels[i], static_cast<int>(i)));
      modules->select_by_name(channel_filter_);
      panel_channel_count_ = count;
    } else if (modules->get_selected_name() != channel_filter_) {
      modules->select_by_name(channel_filter_);
    }
  }
  const std::pair<int, std::uint32_t> levels[] = {
      {log_panel::errors, error_bit}, {log_panel::warnings, warning_bit}, {log_panel::infos, info_bit}};
  // Brings the toggles in line with a mask that changed without a click on them, through
  // auto-show, "Show Errors" or set_filter().
  for (const auto& [offset, bit] : levels)
    if (auto* level = find_typed<oglui::toggle>(panel, p + offset, oglui::type_toggle))
      level->set_value((level_mask_ & bit) != 0);
}

std::vector<log_manager::message> log_manager::take_unshown_messages(bool& rebuild) {
  // One lock for the read and the new mark, so that a message accepted in
  // between is neither skipped nor listed twice.
  std::lock_guard lock(queue_mutex_);
  rebuild = last_shown_id_ == -1;
  std::vector<message> fresh = get_messages(channel_filter_, level_mask_, last_shown_id_ + 1);
  // A channel lists itself and the channels below it, not those that merely
  // share its first letters (global.io is not above global.iox).
  std::erase_if(fresh, [this](const message& m) { return !is_in_channel(m.channel, channel_filter_); });
  // The mark moves to the newest message of the history, not of the result, so filtered messages
  // are not examined at each refresh. With an empty history it stays, and a pending rebuild stays
  // pending.
  if (!history_.empty()) last_shown_id_ = static_cast<std::int64_t>(history_.back().id);
  return fresh;
}

void log_manager::refresh_messages(oglui::container& panel) {
  oglui::container* list = find_box(panel, panel_id_ + log_panel::messages);
  if (!list) return;
  bool rebuild = false;
  const std::vector<message> fresh = take_unshown_messages(rebuild);
  // A rebuild goes on even without messages, because the lines of the old filter still have to go.
  if (!rebuild && fresh.empty()) return;

  // Read before the list changes, since adding or removing lines shifts the scroll position. A
  // list too short to scroll counts as being at its end.
  const bool at_bottom = !list->is_vertical_scroll_active() ||
                         list->get_vertical_scroll_bar().get_value() >= 0.999;
  list->suspend_updates();
  if (rebuild) list->delete_all_items(false);
  // At most five levels' worth of lines: the oldest lines go first, then the
  // oldest fresh messages, which are not even made.
  const std::size_t cap = static_cast<std::size_t>(std::max(0, log_level_all * max_messages_per_level_));
  const std::size_t shown = static_cast<std::size_t>(list->get_item_count());
  // With a cap of 500, 480 lines shown and 600 fresh messages, the excess is 580: all 480 lines
  // go, the remaining 100 skip the oldest fresh messages, and 500 labels are made.
  std::size_t excess = shown + fresh.size() > cap ? shown + fresh.size() - cap : 0;
  const std::size_t drop_shown = std::min(excess, shown);
  if (drop_shown > 0) {
    const std::vector<oglui::item*> lines = list->get_items();
    list->remove_items(std::vector<oglui::item*>(lines.begin(), lines.begin() + drop_shown), true);
  }
  excess -= drop_shown;
  const int width = line_width(*list);
  for (std::size_t i = excess; i < fresh.size(); ++i) list->add_item(make_message_label(fresh[i], width));
  list->resume_updates(true);
  // A list that showed its newest line keeps following the new ones.
  if (at_bottom || rebuild) list->set_vertical_scroll(1.0);
}

void log_manager::oglui_callback(const oglui::event& e) {
  oglui::widget* panel = find_panel();
  if (!panel) return;
  const auto reset_list = [this] {
    std::lock_guard lock(queue_mutex_);
    last_shown_id_ = -1;
  };
  // Subtracting the panel's id turns the item's id back into its log_panel offset: with a panel id
  // of 120237000, an event from 120237003 is the "Errors" toggle.
  switch (e.id - panel_id_) {
    case log_panel::modules:
      if (e.event_type != oglui::event_type::selection_changed) return;
      channel_filter_ = e.s_value;
      reset_list();
      update_oglui();
      return;
    case log_panel::errors:
    case log_panel::warnings:
    case log_panel::infos: {
      if (e.event_type != oglui::event_type::value_changed) return;
      const int offset = e.id - panel_id_;
      const std::uint32_t bit =
          offset == log_panel::errors ? error_bit : offset == log_panel::warnings ? warning_bit : info_bit;
      set_bit(level_mask_, bit, e.b_value);
      reset_list();
      update_oglui();
      return;
    }
    case log_panel::auto_show_errors:
      if (e.event_type == oglui::event_type::value_changed) auto_show_on_error_ = e.b_value;
      return;
    case log_panel::auto_show_warnings:
      if (e.event_type == oglui::event_type::value_changed) auto_show_on_warning_ = e.b_value;
      return;
    case log_panel::show_errors:
      if (e.event_type != oglui::event_type::button_pressed) return;
      channel_filter_ = root_channel;
      level_mask_ = error_bit;
      reset_list();
      // Hidden before the refresh, so that an error update_oglui() discovers during this very call
      // can show the button again.
      show_recent_errors(false);
      update_oglui();
      return;
    case log_panel::clear_logs:
      if (e.event_type != oglui::event_type::button_pressed) return;
      show_recent_errors(false);
      clear_messages();
      update_oglui();
      return;
    case log_panel::messages:
      if (e.event_type == oglui::event_type::resize)
        if (oglui::container* list = find_box(*panel, e.id)) list->update_layout();
      return;
    default:
      return;
  }
}

}  // namespace oxel
