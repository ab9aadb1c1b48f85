// The Screen Mixer: screens on their own clocks against the regions of the
// current sequence.
#include "oxel/show/ui/screen_mixer.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_region.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::show {
namespace {

// Draws a matrix of clocks against regions and turns its cell events back into clock changes. A
// refresh rewrites the cells from the current sequence and the clocks' present times, and stores
// in each cell the ids it stands for. The callback keeps no link to rows or columns: it parses
// those ids out of the event's text, so the writing and the parsing must agree on their order. A
// change made by a click becomes visible with the next refresh.
constexpr int mixer_window_offset = 1;
constexpr int mixer_table_offset = 2;
constexpr int mixer_note_offset = 3;
constexpr int mixer_playing_style = 28;
constexpr int mixer_paused_style = 25;
// A cell event of this type (a rename) restarts a clock inside its region.
constexpr int mixer_restart_event_type = 7;

oglui::oglui_interface* mixer_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Sub-sequence first, then region: ids 7 and 3 give "7 3". oglui_callback reads the pair in this
// order, separated by white space.
std::string mixer_key(int sub_sequence_id, int region_id) {
  return std::to_string(sub_sequence_id) + " " + std::to_string(region_id);
}

// The screens with a clock of their own that the mixer drives.
std::vector<sub_sequence*> mixer_channels(const sequence& s) {
  std::vector<sub_sequence*> channels;
  // The order of the sequence's parts is kept, because row i of the table is entry i - 1 here.
  // Null, disabled and clockless parts take no row.
  for (sub_sequence* part : s.sub_sequences)
    if (part != nullptr && part->ite && part->enabled) channels.push_back(part);
  return channels;
}

// The end is excluded: a region that starts at frame 100 and lasts 50 holds frames 100 to 149.
// Back-to-back regions are thus not lit together, and an empty region holds no frame.
bool mixer_region_holds(const time_region& region, const timing::time& t) {
  const std::int64_t frame = t.to_frames();
  const std::int64_t start = region.start.to_frames();
  return start <= frame && frame < start + region.duration.to_frames();
}

// The progress bar of a lit cell: how far the clock is into the region, as
// a length of the cell's width.
double mixer_progress(const time_region& region, const timing::time& t, int width) {
  const std::int64_t length = region.duration.to_frames();
  // Guards the division below. With start 100, length 50, frame 125 and width 80, the bar is 25 /
  // 50 * 80 = 40 long.
  if (length <= 0) return 0.0;
  return static_cast<double>(t.to_frames() - region.start.to_frames()) / static_cast<double>(length) * width;
}

void mixer_toggle_clock(sub_sequence& channel) {
  time_engine& clock = channel.get_time_engine();
  // Any speed other than 0 counts as running and is set to 0. The earlier speed is not remembered:
  // a clock that ran at 2 resumes at 1.
  clock.set_play_speed(clock.get_play_speed() != 0.0 ? 0.0 : 1.0);
}

void mixer_restart_in(sub_sequence& channel, const time_region& region) {
  // Moves the time alone; no play speed is set here.
  channel.get_time_engine().set_time(region.start, timing::get_system_time_ms_64());
}

}  // namespace

void screen_mixer::build_oglui(int base, oglui::container* parent) {
  base_id = base;
  oglui::oglui_interface* ui = mixer_ui();
  if (sequences == nullptr || ui == nullptr) return;
  // A window left from an earlier build under this base is removed first, so the ids stay unique.
  if (oglui::container* old = ui->get_container(base_id + mixer_window_offset, oglui::type_widget))
    ui->remove_container(old, true);
  auto* window = new oglui::widget("Screen Mixer", base_id + mixer_window_offset, false, true, false,
                                   oglui::vector2i(100, 100));
  if (parent != nullptr) {
    parent->add_item(window);
  } else {
    // Made hidden: the window in front stays in front.
    oglui::container* front = ui->get_top_container();
    ui->add_container(window);
    if (front != nullptr) ui->set_foreground_container(front);
  }
  window->set_position(100, 100);
  window->set_visible(false);
  update_oglui();
}

// Fixes the number of rows and columns, then writes the header row, and then each channel's header
// cell and body cells. Row 0 and column 0 are headers, which is why the loops start at 1 and index
// the vectors with i - 1 and j - 1.
void screen_mixer::update_oglui() {
  oglui::oglui_interface* ui = mixer_ui();
  if (ui == nullptr || !ui->is_ui_visible() || sequences == nullptr) return;
  auto* window = dynamic_cast<oglui::container*>(ui->get_item(base_id + mixer_window_offset, oglui::type_widget));
  if (window == nullptr || !window->is_displayed()) return;
  const sequence* current = sequences->get_current_sequence();
  if (current == nullptr) return;
  const sub_sequence* root = current->find_sub_sequence_by_screen(-1);
  // The empty list stands in when the sequence has no root part. It needs a name of its own
  // because the reference below must stay valid to the end of the method.
  const std::vector<time_region> none;
  const std::vector<time_region>& regions = root != nullptr ? root->regions : none;
  const std::vector<sub_sequence*> channels = mixer_channels(*current);
  // One more than the content for the header: 3 channels and 4 regions make 4 rows and 5 columns.
  const int rows = static_cast<int>(channels.size()) + 1;
  const int columns = static_cast<int>(regions.size()) + 1;

  auto* table = dynamic_cast<oglui::table_widget*>(window->find_item(base_id + mixer_table_offset, oglui::type_any));
  // The first refresh makes the table at a fixed size; fitting it to its content is left to later
  // refreshes, and then only if there is at least one channel and one region.
  if (table == nullptr) {
    table = new oglui::table_widget("", base_id + mixer_table_offset);
    table->set_mode(5);
    table->set_keep_scroll_bar_room(true);
    table->set_size(800, 400);
    table->set_header_height(0);
    table->set_default_row_height(20);
    window->add_item(table);
  } else if (rows >= 2 && columns >= 2) {
    table->set_row_height(0, 30);
    table->set_column_width(0, 240);
    // Four regions need 240 + 4 * 80 = 560. The width is applied only where it is less than the
    // present one.
    const int width = 240 + 80 * static_cast<int>(regions.size());
    if (width < table->get_width()) table->set_size(width, table->get_height());
    if (30 * rows < table->get_height()) table->set_size(table->get_width(), 30 * rows + 15);
  }
  // The counts must be right before a cell is touched, since the loops below run up to rows and
  // columns. They are set only on a change.
  if (table->get_row_count() != rows) table->set_row_count(rows);
  if (table->get_column_count() != columns) table->set_column_count(columns);

  // Calling an empty std::function throws, hence the test before each call.
  const gl::texture_rectangle* playing = find_icon ? find_icon(mixer_playing_style) : nullptr;
  const gl::texture_rectangle* paused = find_icon ? find_icon(mixer_paused_style) : nullptr;
  // Used in place of a picture the skin does not have, and also to clear the picture of unlit
  // cells. icon_for returns a reference to it, so it has to outlive the loops.
  const gl::texture_rectangle no_icon;
  const auto icon_for = [&](double speed) -> const gl::texture_rectangle& {
    const gl::texture_rectangle* icon = speed != 0.0 ? playing : paused;
    return icon != nullptr ? *icon : no_icon;
  };
  const oglui::color4 header_colour(0.2, 0.2, 0.2, 1.0);
  for (int j = 0; j < columns; ++j) table->set_cell_color(j, 0, header_colour);
  for (int j = 1; j < columns; ++j) {
    const time_region& region = regions[static_cast<std::size_t>(j - 1)];
    table->set_column_width(j, 80);
    table->set_cell_text(j, 0, region.name);
    // The -1 in the first place makes a click on a region's header address the whole sequence.
    table->set_cell_id_text(j, 0, mixer_key(-1, region.id));
  }
  for (int i = 0; i < rows; ++i) table->set_cell_color(0, i, header_colour);
  for (int i = 1; i < rows; ++i) {
    sub_sequence& channel = *channels[static_cast<std::size_t>(i - 1)];
    time_engine& clock = channel.get_time_engine();
    const double speed = clock.get_play_speed();
    table->set_cell_texture(0, i, icon_for(speed));
    // The -1 in the second place names no region, so a click on a channel's header toggles its
    // clock.
    table->set_cell_id_text(0, i, mixer_key(channel.id, -1));
    table->set_cell_text(0, i, channel.name);
    table->set_row_height(i, 30);
    // Read once per row, so that all cells of the row are judged against the same moment even
    // while the clock runs.
    const timing::time t = clock.get_current_time();
    for (int j = 1; j < columns; ++j) {
      const time_region& region = regions[static_cast<std::size_t>(j - 1)];
      table->set_cell_text(j, i, " ");
      table->set_cell_id_text(j, i, mixer_key(channel.id, region.id));
      if (mixer_region_holds(region, t)) {
        // Above 1: the lit cell is brighter than its picture.
        table->set_cell_color(j, i, oglui::color4(2.0, 2.0, 2.0, 1.0));
        table->set_cell_texture(j, i, icon_for(clock.get_play_speed()));
        // Takes the column's actual width rather than the 80 set above.
        table->set_cell_value(j, i, mixer_progress(region, t, table->get_column(j).width));
      } else {
        // An unlit cell gets its colour, picture and value written too; without that, the cell a
        // clock has just left would go on looking lit.
        table->set_cell_color(j, i, oglui::color4(0.8, 0.8, 0.8, 1.0));
        table->set_cell_texture(j, i, no_icon);
        table->set_cell_value(j, i, 0.0);
      }
    }
  }
  // This is the first word the callback parses. With sequence 5, the cell "7 3" arrives as "5 7
  // 3".
  table->set_string_id(std::to_string(current->id));
  show_mixer_note(*window, *table, channels.empty(), regions.empty());
}

void screen_mixer::show_mixer_note(oglui::container& window, oglui::table_widget& table, bool no_channel,
                                   bool no_region) const {
  // With no row or no column the matrix has nothing to light: the window
  // says why instead of showing its corner cell.
  std::string note;
  if (no_channel && no_region)
    note = "No screen of this sequence runs a clock of its own, and the sequence has no regions.";
  else if (no_channel)
    note = "No screen of this sequence runs a clock of its own.";
  else if (no_region)
    note = "The sequence has no regions to send its screens to.";
  auto* label = dynamic_cast<oglui::label*>(window.find_item(base_id + mixer_note_offset, oglui::type_label));
  // Once there is a channel and a region again, the label is hidden rather than deleted, and the
  // table returns.
  if (note.empty()) {
    if (label != nullptr) label->set_visible(false);
    table.set_visible(true);
    return;
  }
  if (label == nullptr) {
    label = new oglui::label(note, base_id + mixer_note_offset);
    window.add_item(label);
  }
  label->set_label(note);
  label->set_visible(true);
  table.set_visible(false);
}

void screen_mixer::destroy_oglui() {
  oglui::oglui_interface* ui = mixer_ui();
  // A negative base means that build_oglui has not stored an id yet.
  if (ui == nullptr || base_id < 0) return;
  if (oglui::container* window = ui->get_container(base_id + mixer_window_offset, oglui::type_widget))
    ui->remove_container(window, true);
}

// Takes the sequence id from the event's text and then handles the pairs after it one by one. An
// event of this table counts as handled even when its text does not parse or names a sequence that
// is gone.
bool screen_mixer::oglui_callback(oglui::event& e) {
  if (sequences == nullptr || e.id != base_id + mixer_table_offset) return false;
  std::istringstream words(e.string_id);
  int sequence_id = 0;
  if (!(words >> sequence_id)) return true;
  sequence* s = sequences->find_sequence(sequence_id);
  if (s == nullptr) return true;
  sub_sequence* root = s->find_sub_sequence_by_screen(-1);
  int channel_id = 0;
  int region_id = 0;
  // Stops at the end of the text or at the first incomplete pair. "5 7 3 8 3" sends sub-sequences
  // 7 and 8 of sequence 5 to region 3.
  while (words >> channel_id >> region_id) {
    // Null for -1 as well as for an id the root does not know, so the code below tests region_id
    // itself to tell the two apart.
    const time_region* region = root != nullptr && region_id != -1 ? root->find_region(region_id) : nullptr;
    if (channel_id == -1) {
      if (region == nullptr) continue;
      // A copy, because the pointer leads into the root's own data while the loop below changes
      // the parts of the same sequence.
      const time_region target = *region;
      // Runs over all parts, not just the channels shown as rows: disabled ones and those without
      // a clock of their own move as well.
      for (sub_sequence* part : s->sub_sequences) {
        if (part == nullptr) continue;
        part->set_current_region(target.id);
        mixer_restart_in(*part, target);
      }
      continue;
    }
    sub_sequence* channel = s->find_sub_sequence(channel_id);
    if (channel == nullptr) continue;
    if (region_id == -1) {
      mixer_toggle_clock(*channel);
      continue;
    }
    if (region == nullptr) continue;
    const time_region target = *region;
    channel->set_current_region(target.id);
    // Inside its region, a plain click pauses or resumes the clock where it stands. From outside,
    // on a restart event or on an external trigger, the clock goes to the region's start. For a
    // region of frames 100 to 149 and a clock at 120, a click toggles it, whereas an external
    // trigger takes it back to 100.
    const bool inside = mixer_region_holds(target, channel->get_time_engine().get_current_time());
    if (inside && e.event_type != mixer_restart_event_type && !e.external_trigger)
      mixer_toggle_clock(*channel);
    else
      mixer_restart_in(*channel, target);
  }
  return true;
}

}  // namespace oxel::show
