// The preview windows of the show section.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

using namespace std::string_view_literals;

// Writes one record per window between the outer tags; an empty list gives just those two. The
// tags must stay in step with read_preview_windows, which recognises each setting by its tag, so
// their order within a record is free but a renamed tag would no longer be read.
std::ostream& write_preview_windows(std::ostream& out, const preview_window_manager& manager) {
  out << "<pwm>\n";
  for (const preview_window& window : manager.preview_windows) {
    // The size and the pan are pairs of numbers in one element, which is why they are written by
    // hand here and read back by read_pair.
    out << "<pwm_data_iter>\n<preview_window_size> ";
    text::write_real(out, window.width);
    out << ' ';
    text::write_real(out, window.height);
    out << " </preview_window_size>\n";
    text::write_line_real(out, "view_zoom", window.zoom);
    out << "<view_pan>\n";
    text::write_real(out, window.pan_x);
    out << ' ';
    text::write_real(out, window.pan_y);
    out << "\n</view_pan>\n";
    text::write_line(out, "canvas_manipulation_tool", window.canvas_manipulation_tool);
    text::write_line(out, "set_view_type", window.view_type);
    text::write_line_real(out, "path_opacity", window.path_opacity);
    text::write_line(out, "preview_mode", window.preview_mode);
    text::write_line(out, "base_container_id", window.base_container_id);
    out << "</pwm_data_iter>\n";
  }
  out << "</pwm>\n";
  return out;
}

namespace {

// The value of one window setting; a tag of a window that does not exist is
// read and dropped.
template <typename T>
void read_setting(std::istream& in, std::string& token, preview_window* window, T preview_window::*field,
                  const char* close_tag) {
  // The value has to be consumed even without a window, so that the closing tag is the next thing
  // in the stream. Both sides of the choice are variables of the same type, so the value is read
  // straight into the window's field.
  T scratch{};
  text::read_value(in, token, window != nullptr ? window->*field : scratch, close_tag);
}

void read_pair(std::istream& in, std::string& token, preview_window* window, double preview_window::*first,
               double preview_window::*second, const char* close_tag) {
  double a = 0.0;
  double b = 0.0;
  // Both numbers are taken or neither: if the second cannot be read, the window keeps its former
  // pair. The closing tag is checked in either case.
  if (in >> a >> b && window != nullptr) {
    window->*first = a;
    window->*second = b;
  }
  text::read_check(in, token, close_tag);
}

}  // namespace

std::istream& read_preview_windows(std::istream& in, preview_window_manager& manager) {
  std::string token;
  // With neither opening tag the manager is left as it was.
  if (!text::open_record(in, token, {"<pwm>", "<canvas>"})) return in;
  // The windows built before the show was read name their records by index:
  // those beyond the list read keep theirs.
  std::vector<preview_window> built;
  // A "<pwm>" record replaces the list, so the windows are taken out and added again one by one. A
  // "<canvas>" record leaves the list in place, and its settings go to the existing window at
  // index 0.
  if (token == "<pwm>"sv) built = std::exchange(manager.preview_windows, {});
  std::size_t index = 0;
  while (in && token != "</pwm>"sv && token != "</canvas>"sv) {
    // Ends the loop when the input stops early; the check after the loop then sees that the
    // closing tag is missing. A tag not listed below is passed over token by token.
    if (!(in >> token)) break;
    // Looked up again for each token, because add_window may move the windows in memory. At an
    // opening record tag the index is one past the list, so the pointer is null until the next
    // token.
    preview_window* window = index < manager.preview_windows.size() ? &manager.preview_windows[index] : nullptr;
    if (token == "<pwm_data_iter>"sv) {
      manager.add_window();
    } else if (token == "</pwm_data_iter>"sv) {
      // The index moves on at the closing tag, so all settings in between go to the same window.
      ++index;
    } else if (token == "<preview_window_size>"sv) {
      read_pair(in, token, window, &preview_window::width, &preview_window::height, "</preview_window_size>");
    } else if (token == "<view_zoom>"sv) {
      read_setting(in, token, window, &preview_window::zoom, "</view_zoom>");
    } else if (token == "<view_pan>"sv) {
      read_pair(in, token, window, &preview_window::pan_x, &preview_window::pan_y, "</view_pan>");
    } else if (token == "<canvas_manipulation_tool>"sv) {
      read_setting(in, token, window, &preview_window::canvas_manipulation_tool, "</canvas_manipulation_tool>");
    } else if (token == "<set_view_type>"sv) {
      read_setting(in, token, window, &preview_window::view_type, "</set_view_type>");
    } else if (token == "<path_opacity>"sv) {
      read_setting(in, token, window, &preview_window::path_opacity, "</path_opacity>");
    } else if (token == "<preview_mode>"sv) {
      read_setting(in, token, window, &preview_window::preview_mode, "</preview_mode>");
    } else if (token == "<base_container_id>"sv) {
      read_setting(in, token, window, &preview_window::base_container_id, "</base_container_id>");
    }
  }
  text::expect(token == "</pwm>"sv || token == "</canvas>"sv,
               "token == ::std::string( \"</pwm>\" ) || token == ::std::string( \"</canvas>\" )");
  // Searches from the back for the last earlier window that is tied to a container; -1 marks one
  // that is not.
  const auto last_built = std::find_if(built.rbegin(), built.rend(), [](const preview_window& w) {
    return w.base_container_id != -1;
  });
  // The windows of the records read take their saved sizes; the kept ones stay as they were built.
  for (std::size_t i = 0; i < manager.preview_windows.size(); ++i)
    manager.set_size(i, manager.preview_windows[i].width, manager.preview_windows[i].height);
  // The distance from the reverse end is the index of that window plus one, or 0 when none was
  // found. With container ids 7, -1, 9, -1 the match is at index 2 and keep is 3.
  const std::size_t keep = static_cast<std::size_t>(built.rend() - last_built);
  // Starts after the windows read: with one record read and keep at 3, the earlier windows 1 and 2
  // are added. Window 1 is kept although it has no container, since otherwise window 2 would move
  // to another index.
  for (std::size_t i = manager.preview_windows.size(); i < keep; ++i) manager.preview_windows.push_back(built[i]);
  return in;
}

}  // namespace oxel::show
