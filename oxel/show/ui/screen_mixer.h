#pragma once

#include <functional>
#include <string>

namespace oxel::gl {
class texture_rectangle;
}
namespace oxel::oglui {
class container;
struct event;
class table_widget;
}  // namespace oxel::oglui

namespace oxel::show {

class sequence_interface;

// The "Screen Mixer" window: one row per screen running its own clock (a
// channel), one column per time region of the current sequence. The cell
// where a channel's clock stands is lit and shows a play or pause icon;
// clicks send a channel (or all of them) to a region or toggle its clock.
// Every header and body cell carries "sub-sequence-id region-id" (-1 for
// all) as its second text, and the table the current sequence's id, so a
// cell event names the sequence, then the pairs it applies to.
class screen_mixer {
 public:
  // Stores the id base; with `sequences` set, makes the window (base + 1,
  // hidden, at (100, 100)), hands it to `parent` or registers it as a
  // top-level window, then refreshes it.
  void build_oglui(int base, oglui::container* parent);
  // Refreshes the matrix while the window is displayed; the table (base +
  // 2) is made by the first refresh that finds a current sequence.
  void update_oglui();
  // The table's cell events (base + 2); false for every other id and
  // without `sequences`.
  bool oglui_callback(oglui::event& e);
  // Unregisters and deletes the window when it is a top-level one.
  void destroy_oglui();

  int base_id = -1;
  sequence_interface* sequences = nullptr;
  // A matrix without a channel or without a region gives way to a line
  // (base + 3) that tells which is missing; otherwise the line is hidden.
  void show_mixer_note(oglui::container& window, oglui::table_widget& table, bool no_channel, bool no_region) const;
  // The skin's play and pause pictures (styles 28 and 25); null when the
  // skin has none.
  std::function<const gl::texture_rectangle*(int style)> find_icon;
};

}  // namespace oxel::show
