// Workspaces: the positions, sizes, visibility and minimised state of the
// registered windows, stored in five slots and applied on demand.
#include <algorithm>
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/default_workspace_layouts.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

constexpr const char* workspace_source = "oxel/gl/ui/oglui/oglui_interface_impl";

bool valid_slot(int slot) { return slot >= 0 && slot < 5; }

// A stored place or size in whole pixels. The text may hold any number: one
// beyond the range of int is held at its limit instead of overflowing.
int to_pixels(double value) {
  if (!(value == value)) return 0;  // not a number
  return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The text starts with a workspace's opening tag.
bool starts_workspace(const std::string& layout) {
  std::istringstream in(layout);
  return xml_utils::read_open_tag(in, "oglui_workspace");
}

// How an entry's values read from its own text.
enum class entry_read { whole, extra_words, unreadable };

// Reads the values of an entry from its own text; every value keeps its
// previous content unless all of them read. Nothing is logged here: the
// caller names a damaged entry, once.
template <typename... Values>
entry_read read_entry(const workspace_element& element, Values&... values) {
  std::istringstream in(element.text);
  std::string token;
  in >> token;  // its opening tag
  std::tuple<Values...> read{values...};
  if (!std::apply([&in](auto&... v) { return static_cast<bool>((in >> ... >> v)); }, read))
    return entry_read::unreadable;
  std::tie(values...) = read;
  // An entry without its closing tag is read as far as it goes.
  if (!element.closed) return entry_read::whole;
  in >> token;
  return token == "</" + element.tag + ">" ? entry_read::whole : entry_read::extra_words;
}

}  // namespace

bool oglui_interface::write_workspace(int slot) {
  if (!valid_slot(slot)) return false;
  // A window made since the layout was applied is stored where it takes its place.
  place_windows_made_since_layout();
  std::ostringstream text;
  text << "<oglui_workspace> ";
  std::set<int> written;
  for (const container* c : top_containers_) {
    if (c->get_id() == invalid_id) continue;
    const int id = c->get_id();
    written.insert(id);
    // A window the interface only kept on a smaller screen is stored as the
    // screen the layouts are made for would hold it; one moved or sized
    // since as it is.
    const auto [position, size] = get_layout_placement(*c);
    text << "<widget_pos> " << id << " " << position.x() << " " << position.y() << " </widget_pos> ";
    if (!c->is_auto_size())
      text << "<widget_size> " << id << " " << size.x() << " " << size.y() << " </widget_size> ";
    text << "<widget_visibility> " << id << " " << (c->is_visible() ? 1 : 0) << " </widget_visibility> ";
    text << " <widget_mini> " << id << " " << (c->is_minimized() ? 1 : 0) << "  </widget_mini> ";
  }
  // The entries of windows this session has not made (one opened only on
  // demand, say) are not lost for their windows not having been opened, nor
  // entries that name no window: each as it was read, after those of the
  // windows made, so that the latter come first when the text is applied.
  // Another program's entries are kept whichever window they name: the
  // toolkit writes none of their kind.
  for (const workspace_element& kept : read_workspace_elements(workspaces_[static_cast<std::size_t>(slot)]))
    if (!kept.has_id || !is_toolkit_element(kept.tag) || (kept.id != invalid_id && !written.contains(kept.id)))
      text << kept.text;
  text << "</oglui_workspace> ";
  workspaces_[slot] = text.str();
  return true;
}

bool oglui_interface::read_workspace(int slot) {
  if (!valid_slot(slot)) return false;
  const std::string* layout = &workspaces_[static_cast<std::size_t>(slot)];
  if (!starts_workspace(*layout)) {
    // An empty or foreign slot falls back to its built-in layout.
    layout = &default_workspace_layouts[static_cast<std::size_t>(slot)];
    if (!starts_workspace(*layout)) return false;
  }
  bool closed = false;
  std::vector<workspace_element> elements = read_workspace_elements(*layout, &closed);
  apply_layout(elements, false);
  if (!closed) xml_utils::report_missing_closing_tag(workspace_source, "</oglui_workspace>");
  unplaced_layout_.clear();
  for (workspace_element& element : elements)
    if (element.has_id && element.id != invalid_id && is_toolkit_element(element.tag) &&
        get_container(element.id, 0) == nullptr)
      unplaced_layout_.push_back(std::move(element));
  return closed;
}

void oglui_interface::place_windows_made_since_layout() {
  // Every frame: nothing is done until one of the windows has been made.
  if (std::none_of(unplaced_layout_.begin(), unplaced_layout_.end(),
                   [this](const workspace_element& e) { return get_container(e.id, 0) != nullptr; }))
    return;
  std::vector<workspace_element> made;
  std::vector<workspace_element> still_unplaced;
  for (workspace_element& element : unplaced_layout_)
    (get_container(element.id, 0) != nullptr ? made : still_unplaced).push_back(std::move(element));
  unplaced_layout_ = std::move(still_unplaced);
  apply_layout(made, true);
}

void oglui_interface::apply_layout(const std::vector<workspace_element>& elements, bool opening) {
  // Reads one element from its own text: a damaged one cannot read on into
  // the next. How its values read.
  const auto apply = [this, opening](const workspace_element& element) {
    int id = invalid_id;
    entry_read read = entry_read::unreadable;
    if (element.tag == "widget_pos") {
      double x = 0.0, y = 0.0;
      read = read_entry(element, id, x, y);
      if (read == entry_read::unreadable) return read;
      if (container* c = get_container(id, 0)) {
        c->set_position(to_pixels(x), to_pixels(y));
        placed_by_layout(*c);
      }
    } else if (element.tag == "widget_size") {
      double width = 0.0, height = 0.0;
      read = read_entry(element, id, width, height);
      if (read == entry_read::unreadable) return read;
      container* c = get_container(id, 0);
      if (c && !c->is_auto_size()) {
        c->set_size(to_pixels(width), to_pixels(height));
        c->post_simple_event(event_type::resize);
        placed_by_layout(*c);
      }
    } else if (element.tag == "widget_visibility") {
      int shown = 1;
      read = read_entry(element, id, shown);
      if (read == entry_read::unreadable) return read;
      // A window opening now is shown by the one who opened it.
      if (container* c = get_container(id, 0); c != nullptr && !opening) c->set_visible(shown != 0);
    } else if (element.tag == "widget_mini") {
      int minimized = 0;
      read = read_entry(element, id, minimized);
      if (read == entry_read::unreadable) return read;
      if (container* c = get_container(id, 0)) {
        if (minimized != 0)
          c->minimize();
        else
          c->restore();
      }
    }
    return read;
  };
  // A save writes the entries of the windows it made before those it kept,
  // which name other windows: a later entry of the same kind for a window is
  // stale text (one that a damaged entry had taken in, written back after
  // the window's own). The first one read is the window's own. Each entry
  // that is not applied as written is named once, by the read of the
  // layout: a window opening later takes its entries without a word.
  std::set<std::pair<std::string, int>> given;
  const bool report = !opening;
  for (const workspace_element& element : elements) {
    if (!element.has_id) {
      if (report)
        log_warning.begin_message("oglui") << "workspace: an entry <" << element.tag
                                           << "> names no window; it is kept as it stands" << log_end;
      continue;
    }
    // Another program's entry is kept and never applied.
    const bool own_kind = is_toolkit_element(element.tag);
    if (own_kind && given.contains({element.tag, element.id})) {
      if (report)
        log_warning.begin_message("oglui") << "workspace: a further <" << element.tag << "> entry of window "
                                           << element.id << " is left; the first one holds" << log_end;
      continue;
    }
    const entry_read read = own_kind ? apply(element) : entry_read::whole;
    if (own_kind && read != entry_read::unreadable) given.emplace(element.tag, element.id);
    if (!report) continue;
    if (!element.closed) {
      log_warning.begin_message("oglui") << "workspace: the entry <" << element.tag << "> of window " << element.id
                                         << " ends without </" << element.tag << ">; it is "
                                         << (own_kind ? "read as far as it goes and " : "")
                                         << "kept as it stands" << log_end;
    } else if (read == entry_read::unreadable) {
      log_warning.begin_message("oglui") << "workspace: the values of the entry <" << element.tag << "> of window "
                                         << element.id << " do not read; it is not applied" << log_end;
    } else if (read == entry_read::extra_words) {
      log_warning.begin_message("oglui") << "workspace: the entry <" << element.tag << "> of window " << element.id
                                         << " holds more than its values; they are applied" << log_end;
    }
  }
}

void oglui_interface::placed_by_layout(container& c) {
  // The layout's place is the one asked for now; a shown window is kept on
  // the surface at the next frame step as if it had just opened.
  c.set_surface_fit_record(std::nullopt);
  std::erase_if(shown_on_surface_, [&c](const auto& seen) { return seen.first == &c; });
}

void oglui_interface::reset_workspaces() {
  std::copy(default_workspace_layouts.begin(), default_workspace_layouts.end(), workspaces_.begin());
}

const std::string& oglui_interface::get_workspace(int slot) const {
  return valid_slot(slot) ? workspaces_[static_cast<std::size_t>(slot)] : empty_workspace_layout;
}

}  // namespace oxel::oglui
