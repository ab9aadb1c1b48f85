// The records of the timeline's toolkit classes and the placing of a clip block.
#include "oxel/gl/ui/oglui/timeline_widgets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/inline_editor.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken record.
constexpr const char* keyframe_editor_source = "oxel/gl/ui/oglui/keyframe_editor_widget_impl";
constexpr const char* layer_clip_item_source = "oxel/gl/ui/oglui/layer_clip_item_impl";
constexpr const char* layer_widget_source = "oxel/gl/ui/oglui/layer_widget_impl";
constexpr const char* time_region_item_source = "oxel/gl/ui/oglui/time_region_item_impl";
constexpr const char* time_regions_widget_source = "oxel/gl/ui/oglui/time_regions_widget_impl";
constexpr const char* timeline_widget_source = "oxel/gl/ui/oglui/timeline_widget_impl";

// "<tag> " value " </tag> ".
template <typename T>
void write_field(std::ostream& out, const char* tag, const T& value) {
  // The blanks matter: read_record splits its input at white space, so a tag stuck to its value
  // would not be recognised as a token.
  out << xml_utils::get_open_tag(tag) << ' ' << value << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

// "<tag> " base text " </tag> ".
void write_base(std::ostream& out, const char* tag, const std::function<void()>& write) {
  // The callback writes the base class's record between the tags, and the matching read function
  // calls the base reader as soon as it meets the opening tag.
  out << xml_utils::get_open_tag(tag) << ' ';
  write();
  out << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

// The tokens of a record up to its closing tag, any order: `field` reads a
// known tag and answers true, others are passed over. A stream that ends
// first is reported.
void read_record(std::istream& in, const item& it, const std::string& record, const char* source,
                 const std::function<bool(const std::string&)>& field) {
  // Held in a named variable so that it lasts until the whole record has been read, nested base
  // records included.
  const xml_utils::record_scope scope = detail::item_record(it, record);
  const std::string close_tag = xml_utils::get_close_tag(record);
  std::string token;
  while (in >> token && token != close_tag) field(token);
  // The loop ends either on the closing tag or on a failed read, so a different token here means
  // that the stream ran out first.
  if (token != close_tag) xml_utils::check_closing_tag(std::string(), close_tag, source, __LINE__);
}

// Virtual-key codes and the key phase of a first press.
constexpr int key_f2 = 113;
constexpr int key_escape = 27;
constexpr int key_pressed = 1;

// trunc(frame / duration x width).
int edge_of(std::int64_t frame, double duration, double width) {
  // The callers make sure that duration is at least 1 before they divide by it. Frame 25 of 100 on
  // a width of 333 gives 83.25, so the edge lies at pixel 83.
  return static_cast<int>(std::trunc(static_cast<double>(frame) / duration * width));
}

// The integer a string id reads as, or none.
bool read_number(const std::string& text, int& value) {
  // Leading digits are enough: "7 3" reads as 7. Use value only when the answer is true, since a
  // failed read may have changed it.
  std::istringstream in(text);
  return static_cast<bool>(in >> value);
}

}  // namespace

void keyframe_editor_widget::write(std::ostream& out) const {
  out << "<keyframe_editor_widget>\n";
  // The qualified call reaches the base class's writer; a plain write(out) would call this
  // function again without end.
  write_base(out, "keyframe_editor_widget_item", [&] { item::write(out); });
  out << "</keyframe_editor_widget>\n";
}

void keyframe_editor_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "keyframe_editor_widget")) return;
  read_record(in, *this, "keyframe_editor_widget", keyframe_editor_source, [&](const std::string& token) {
    // The answer only tells whether the tag was known; read_record goes on with the next token
    // either way.
    if (token != "<keyframe_editor_widget_item>") return false;
    item::read(in);
    xml_utils::expect_closing_tag(in, "</keyframe_editor_widget_item>", keyframe_editor_source, __LINE__);
    return true;
  });
}

layer_clip_item::layer_clip_item(const std::string& name, int id, bool selected_flag)
    : item(name, id), selected(selected_flag) {
  set_style_value(15);
}

layer_clip_item::layer_clip_item(const layer_clip_item& other)
    : item(other),
      view_area(other.view_area),
      show_duration(other.show_duration),
      selected(other.selected),
      in_time(other.in_time),
      out_time(other.out_time),
      next_in_time(other.next_in_time),
      interactive(other.interactive),
      editing_(other.editing_) {}

layer_clip_item::~layer_clip_item() {
  // The editor's pop-up must not outlive the block it edits; while the
  // interface itself goes, the pop-up is only deleted.
  if (label_editor_w_ && detail::live_interface() != nullptr)
    detail::close_inline_editor(label_editor_w_, *this);
  label_editor_w_.reset();
}

// The record holds the selection and the frame numbers. The view_area pointer and the interactive
// and click_on_press flags are left out; add_clip_item sets the two flags when the clip goes onto
// a row.
void layer_clip_item::write(std::ostream& out) const {
  out << "<layer_clip_item>\n";
  write_field(out, "sd", show_duration);
  write_field(out, "va", selected ? 1 : 0);
  write_field(out, "it", in_time);
  write_field(out, "ot", out_time);
  write_field(out, "ncit", next_in_time);
  write_base(out, "lci", [&] { item::write(out); });
  out << "</layer_clip_item>\n";
}

// A tag that is absent leaves its member as it was. The frame numbers are only stored by these
// branches; placing the block is the work of set_time_range.
void layer_clip_item::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "layer_clip_item")) return;
  const char* src = layer_clip_item_source;
  read_record(in, *this, "layer_clip_item", src, [&](const std::string& token) {
    // The comma operator drops whatever read_field returns, so a known tag is answered with true
    // in each of these branches.
    if (token == "<sd>") return xml_utils::read_field(in, "sd", src, __LINE__, show_duration), true;
    if (token == "<va>") return xml_utils::read_field(in, "va", src, __LINE__, selected), true;
    if (token == "<it>") return xml_utils::read_field(in, "it", src, __LINE__, in_time), true;
    if (token == "<ot>") return xml_utils::read_field(in, "ot", src, __LINE__, out_time), true;
    if (token == "<ncit>") return xml_utils::read_field(in, "ncit", src, __LINE__, next_in_time), true;
    if (token != "<lci>") return false;
    item::read(in);
    xml_utils::expect_closing_tag(in, "</lci>", src, __LINE__);
    return true;
  });
}

// Stores the frames, then turns them into pixels on the row. Without a row or a duration only the
// frames are kept, and set_parent calls this again once there is a row to measure.
void layer_clip_item::set_time_range(std::int64_t in_frame, std::int64_t out_frame) {
  in_time = in_frame;
  out_time = out_frame;
  const container* row = get_parent();
  if (row == nullptr || show_duration < 1) return;
  const double duration = static_cast<double>(show_duration);
  const double width = row->get_width();
  // Decided before out_time is rewritten, because the new value may no longer lie below in_time:
  // with 100 frames, in 10 and out 5, it becomes 95.
  const bool wraps = out_time < in_time;
  // A clip running past the show's end keeps its length as its out frame.
  if (wraps) out_time = show_duration + out_time - in_time;
  const int x = edge_of(in_time, duration, width);
  set_position(x, 0);
  // A clip that wraps, or whose in and out frames are equal, is drawn to the end of the row.
  const int right = wraps || in_time == out_time ? static_cast<int>(width) : edge_of(out_time, duration, width);
  // The block is cut where the next clip begins, so the two don't overlap. With 100 frames on 50
  // pixels, in 10, out 30 and next_in_time 20 give x 5, right 15 and limit 10, hence a width of 5.
  const int limit = edge_of(next_in_time, duration, width);
  // If the next clip starts at or before this one, the difference is zero or negative and the
  // width becomes 0.
  set_size(std::max(0, std::min(right, limit) - x), row->get_height());
}

// The base call has to come first, since set_time_range reads the row back through get_parent.
// With a null parent the second call only stores the same frames again.
void layer_clip_item::set_parent(container* parent) {
  item::set_parent(parent);
  set_time_range(in_time, out_time);
}

void layer_clip_item::apply_event(const event& e) {
  // Events for other items are ignored by their id; b_value is the field that post_value_changed
  // fills on the sending side.
  if (e.id == get_id()) selected = e.b_value;
}

// The base class has the first say on the key. Only a plain F2 opens the editor, and false is
// returned even then, so the caller still sees the key as unhandled.
bool layer_clip_item::on_key(int key, int key_phase) {
  if (item::on_key(key, key_phase)) return true;
  const system::modifier_keys keys = system::get_modifier_keys();
  if (key_phase == key_pressed && key == key_f2 && !keys.control && !keys.alt && !keys.shift) start_label_edit();
  return false;
}

// Opens one pop-up editor over the label. The editing_ flag blocks a second start until
// on_label_edit_event clears it.
void layer_clip_item::start_label_edit() {
  if (editing_) return;
  // Checked before editing_ is set, so leaving here does not lock the label against a later edit.
  if (!OXEL_ASSERT(label_editor_w_ == 0)) return;
  editing_ = true;
  const auto place = [this](const vector2i& editor_size) {
    const vector2i at = get_absolute_position();
    int offset = 2;
    // When the block starts left of the visible area, the editor moves right by the hidden part: a
    // block at 150 and a view at 200 give an offset of 52.
    if (view_area != nullptr) offset += std::max(0, view_area->get_absolute_position().x() - at.x());
    // The editor is also kept far enough left for the label to fit in the block: width 100 and
    // text width 60 limit the offset to 36. The outer max keeps it at 2 or more when the text is
    // wider than the block.
    offset = std::max(2, std::min(offset, get_width() - measure_text(get_label()) - 4));
    return vector2i(at.x() + offset, at.y() + get_height() / 2 - editor_size.y() / 2);
  };
  label_editor_w_ = detail::open_inline_editor(*this, get_label(), label::single_line, place,
                                               [this](const event& e) { on_label_edit_event(e); });
}

// Both rename and hide end the edit, but only rename takes over the text, so a hidden editor
// leaves the label as it was.
void layer_clip_item::on_label_edit_event(const event& e) {
  if (e.event_type != event_type::rename && e.event_type != event_type::hide) return;
  // Closes the pop-up, forgets the editor, and takes the focus when nothing holds it.
  detail::close_inline_editor(label_editor_w_, *this);
  editing_ = false;
  if (e.event_type != event_type::rename) return;
  set_label(e.s_value);
  // Posted after set_label, so a listener that asks the clip for its label gets the new text.
  post_simple_event(event_type::rename);
}

layer_widget::layer_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_layout_mode(1);
  set_margin(0);
  set_spacing(0);
  update_layout();
  set_size(get_width(), 20);
}

// Prepares a clip for life on this row before handing it to the container; items of other kinds
// are added unprepared, and null is ignored.
void layer_widget::add_clip_item(item* it) {
  if (it == nullptr) return;
  if (auto* clip = dynamic_cast<layer_clip_item*>(it)) {
    // Must be set before the range, as set_time_range places nothing while the duration is below
    // 1.
    clip->show_duration = show_duration;
    // Placed again once it is on the row (`set_parent`).
    clip->set_time_range(clip->in_time, clip->out_time);
    clip->set_position_policy(0);
    clip->set_forward_mouse_to_parent(true);
    clip->interactive = true;
    clip->click_on_press = true;
    // The callback captures this row, so a clip that moves to another row needs a new one; adding
    // it there through this method replaces it.
    item::set_event_callback(clip, [this](const event& e) { on_clip_item_event(e); });
  }
  container::add_item(it);
}

// The duration is kept on the row for clips added later and copied to those already there, since
// each clip works out its pixels from its own show_duration.
void layer_widget::set_duration(std::int64_t frames) {
  show_duration = frames;
  for (item* it : get_items()) {
    if (auto* clip = dynamic_cast<layer_clip_item*>(it)) {
      clip->show_duration = frames;
      clip->update_placement();
    }
  }
}

void layer_widget::update_layout() {
  // The flag stops the recursion: placing clips below changes their sizes, and that leads back
  // into this method.
  if (updating_) return;
  updating_ = true;
  // The content is taken to be exactly as large as the row, and both scroll flags are cleared, so
  // the row does not scroll by itself.
  content_size_ = get_size();
  horizontal_scroll_active_ = false;
  vertical_scroll_active_ = false;
  apply_display_offsets();
  // Placing a block sets its size, which comes back here while updating.
  if (placed_size_ != get_size()) {
    // Clips are placed anew only when the row's size differs from the last one handled; the new
    // size is noted first so that the next layout can tell.
    placed_size_ = get_size();
    set_duration(show_duration);
  }
  updating_ = false;
  // The parent is told last, with the flag already cleared, so that a layout it sends back to this
  // row is not swallowed by the guard above.
  if (parent_) parent_->update_layout();
}

// While the label is not shown, the text is refused and not remembered. The width is measured here
// once and must change together with the text.
bool layer_widget::set_label(const std::string& text) {
  if (!label_shown) return false;
  row_label = text;
  row_label_width = measure_text(text);
  return true;
}

void layer_widget::on_clip_item_event(const event& e) {
  event relayed(e);
  // Puts the row's id in front of the clip's, so row "2" and clip "5" give "2 5". The timeline's
  // on_layer_event splits the two numbers apart again.
  relayed.string_id = get_string_id() + " " + e.string_id;
  post_event(std::move(relayed));
}

void layer_widget::write(std::ostream& out) const {
  out << "<layer_widget>\n";
  write_field(out, "li", layer_id);
  write_field(out, "sd", show_duration);
  write_base(out, "layer_widget_container", [&] { container::write(out); });
  out << "</layer_widget>\n";
}

// The row's own duration is only stored here; each clip in the container part carries its own "sd"
// value.
void layer_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "layer_widget")) return;
  const char* src = layer_widget_source;
  read_record(in, *this, "layer_widget", src, [&](const std::string& token) {
    if (token == "<li>") return xml_utils::read_field(in, "li", src, __LINE__, layer_id), true;
    if (token == "<sd>") return xml_utils::read_field(in, "sd", src, __LINE__, show_duration), true;
    if (token != "<layer_widget_container>") return false;
    container::read(in);
    xml_utils::expect_closing_tag(in, "</layer_widget_container>", src, __LINE__);
    return true;
  });
}

time_region_item::time_region_item(const std::string& name, int id, bool is_selected)
    : item(name, id), selected(is_selected) {
  set_style_value(15);
}

// Works like the clip's placing, but takes the duration from the regions widget in row and does
// not stop at a neighbour. With 200 frames on 400 pixels, in 50 and out 100 give x 100 and a width
// of 100.
void time_region_item::set_time_range(std::int64_t start_frame, std::int64_t end_frame) {
  in_time = start_frame;
  out_time = end_frame;
  const container* bar = get_parent();
  const std::int64_t duration = row != nullptr ? row->show_duration : 0;
  // A region whose row is not set counts as having duration 0, so its frames are stored but it is
  // not placed.
  if (bar == nullptr || duration < 1) return;
  const double width = bar->get_width();
  const bool wraps = out_time < in_time;
  if (wraps) out_time = duration + out_time - in_time;
  const int x = edge_of(in_time, static_cast<double>(duration), width);
  set_position(x, 0);
  const int right =
      wraps || in_time == out_time ? static_cast<int>(width) : edge_of(out_time, static_cast<double>(duration), width);
  set_size(std::max(0, right - x), bar->get_height());
}

// Only the height decides: y up to 18 is a hit and 19 is not, while x is not looked at.
bool time_region_item::hit_test(const vector2i& point) { return point.y() < 19; }

void time_region_item::apply_event(const event& e) {
  if (e.id == get_id()) selected = e.b_value;
}

// The selection is stored under the tag "value". The row pointer is not part of the record; the
// widget's update_layout sets it again.
void time_region_item::write(std::ostream& out) const {
  out << "<time_region_item>\n";
  write_base(out, "time_region_item_item", [&] { item::write(out); });
  write_field(out, "value", selected ? 1 : 0);
  write_field(out, "action_on_mouse_down", action_on_mouse_down ? 1 : 0);
  write_field(out, "region_id", region_id);
  write_field(out, "in_time", in_time);
  write_field(out, "out_time", out_time);
  out << "</time_region_item>\n";
}

void time_region_item::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "time_region_item")) return;
  const char* src = time_region_item_source;
  read_record(in, *this, "time_region_item", src, [&](const std::string& token) {
    if (token == "<value>") return xml_utils::read_field(in, "value", src, __LINE__, selected), true;
    if (token == "<action_on_mouse_down>")
      return xml_utils::read_field(in, "action_on_mouse_down", src, __LINE__, action_on_mouse_down), true;
    if (token == "<region_id>") return xml_utils::read_field(in, "region_id", src, __LINE__, region_id), true;
    if (token == "<in_time>") return xml_utils::read_field(in, "in_time", src, __LINE__, in_time), true;
    if (token == "<out_time>") return xml_utils::read_field(in, "out_time", src, __LINE__, out_time), true;
    if (token != "<time_region_item_item>") return false;
    item::read(in);
    xml_utils::expect_closing_tag(in, "</time_region_item_item>", src, __LINE__);
    return true;
  });
}

time_regions_widget::time_regions_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_layout_mode(1);
  set_margin(0);
  update_layout();
  set_min_size_pair(vector2i(get_content_size().x(), get_content_size().y() + get_bar_size().y()));
}

time_regions_widget::~time_regions_widget() {
  // The ghost is one of the children and goes with them; the time bar may
  // already be gone with its window.
  ghost_region = nullptr;
  clicked_region = nullptr;
}

void time_regions_widget::add_region_item(item* it) {
  if (it == nullptr) return;
  auto* region = dynamic_cast<time_region_item*>(it);
  if (region != nullptr) {
    // The region finds the show's duration through this pointer, so it is set before the region
    // joins the container.
    region->row = this;
    region->action_on_mouse_down = true;
    region->set_forward_mouse_to_parent(true);
  }
  it->set_position_policy(position_policy::absolute);
  it->set_size(it->get_width(), get_height());
  item::set_event_callback(it, [this](const event& e) { on_region_event(e); });
  container::add_item(it);
}

// The ghost is a region item among the same children, so it has to be left out by pointer. The
// list follows the order of the children, and the widget keeps ownership of them.
std::vector<time_region_item*> time_regions_widget::region_items() const {
  std::vector<time_region_item*> regions;
  for (item* it : get_items())
    if (auto* region = dynamic_cast<time_region_item*>(it); region != nullptr && region != ghost_region)
      regions.push_back(region);
  return regions;
}

void time_regions_widget::update_layout() {
  for (item* it : get_items()) {
    auto* region = dynamic_cast<time_region_item*>(it);
    if (region == nullptr) continue;
    region->set_size(region->get_width(), get_height());
    // Set on each pass, so regions that came in by a way other than add_region_item can be placed
    // too; without it, set_time_range would see a duration of 0.
    region->row = this;
    region->set_time_range(region->in_time, region->out_time);
  }
  // Runs after the loop, so the container lays out regions that already have their new sizes.
  container::update_layout();
}

void time_regions_widget::clear_regions() {
  // The interaction and the ghost are dealt with while the regions still exist, and clicked_region
  // is cleared before the region it may point to is deleted.
  end_interaction();
  remove_ghost();
  clicked_region = nullptr;
  delete_all_items(false);
}

void time_regions_widget::write(std::ostream& out) const {
  out << "<time_regions_widget>\n";
  write_base(out, "time_regions_widget_container", [&] { container::write(out); });
  write_field(out, "show_duration", show_duration);
  write_field(out, "regions_base_oglui_id", regions_base_oglui_id);
  out << "</time_regions_widget>\n";
}

void time_regions_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "time_regions_widget")) return;
  // The record brings the bar's region items.
  delete_all_items(false);
  const char* src = time_regions_widget_source;
  read_record(in, *this, "time_regions_widget", src, [&](const std::string& token) {
    if (token == "<show_duration>")
      return xml_utils::read_field(in, "show_duration", src, __LINE__, show_duration), true;
    if (token == "<regions_base_oglui_id>")
      return xml_utils::read_field(in, "regions_base_oglui_id", src, __LINE__, regions_base_oglui_id), true;
    if (token != "<time_regions_widget_container>") return false;
    container::read(in);
    xml_utils::expect_closing_tag(in, "</time_regions_widget_container>", src, __LINE__);
    return true;
  });
}

timeline_widget::timeline_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_layout_mode(1);
  set_margin(0);
  update_layout();
  set_min_size_pair(vector2i(get_content_size().x(), get_content_size().y() + get_bar_size().y()));
}

timeline_widget::~timeline_widget() {
  // Ghost blocks go with the rows that hold them.
  ghost_clips_.clear();
  remembered_clip = nullptr;
  saved_.clear();
  // The list holds plain pointers, so clearing it deletes no row; the rows are children of the
  // container.
  rows_.clear();
  deselect_callback = nullptr;
}

void timeline_widget::add_layer_widget(item* it) {
  if (it == nullptr) return;
  // A drag under way is undone first, so the rows don't change underneath it.
  cancel_interaction();
  auto* row = dynamic_cast<layer_widget*>(it);
  if (row == nullptr) {
    container::add_item(it);
    return;
  }
  row->set_position_policy(1);
  // Taken before the row is appended, so the first row gets 0 and the index equals the row's place
  // in rows_.
  row->row_index = static_cast<int>(rows_.size());
  // The controller names a row by its layer id; an unnamed row takes its number.
  if (row->get_string_id().empty()) row->set_string_id(std::to_string(rows_.size()));
  row->set_forward_mouse_to_parent(true);
  const int width = get_width() - 2 * get_margin();
  OXEL_ASSERT(width < row->get_max_size().x(), "size_.x() < layer->max_size().x()");
  row->set_size(width, row->get_height());
  // Comes after set_size, so that clips already on the row are placed against its final width.
  row->set_duration(show_duration);
  item::set_event_callback(row, [this](const event& e) { on_layer_event(e); });
  rows_.push_back(row);
  container::add_item(row);
}

// Cancelling comes first because it writes the saved frames and positions back into clips, which
// must still be alive. The other clip pointers are then dropped before their rows go.
void timeline_widget::clear_rows() {
  cancel_interaction();
  remembered_clip = nullptr;
  dragged_clips_.clear();
  other_clips_.clear();
  ghost_clips_.clear();
  std::vector<layer_widget*> rows;
  // The swap leaves rows_ empty before the first removal, so code that runs during a removal can't
  // find a row that is already gone.
  rows.swap(rows_);
  for (layer_widget* row : rows) remove_item(row, true);
}

bool timeline_widget::on_key(int key, int key_phase) {
  bool consumed = container::on_key(key, key_phase);
  // Escape counts as consumed even when no drag is under way, whatever the base class answered.
  if (key_phase == key_pressed && key == key_escape) {
    cancel_interaction();
    consumed = true;
  }
  return consumed;
}

void timeline_widget::on_focus_lost(item* new_focus_item) {
  // The drag is undone before the container handles the loss, so it sees the clips back in their
  // places.
  cancel_interaction();
  container::on_focus_lost(new_focus_item);
}

// Saves pixels as well as frames, so a cancel can put the clips back without calculating. The
// plain pointers must stay valid until then, and null entries are skipped.
void timeline_widget::begin_drag(const std::vector<layer_clip_item*>& clips) {
  saved_.clear();
  for (layer_clip_item* clip : clips) {
    if (clip != nullptr)
      saved_.push_back({clip, clip->get_position(), clip->get_size(), clip->in_time, clip->out_time});
  }
  drag_in_progress = true;
}

void timeline_widget::cancel_interaction() {
  if (drag_in_progress) {
    // The members are written back directly instead of through set_time_range, which would work
    // the position out again and could alter the out frame.
    for (const saved_clip& saved : saved_) {
      saved.clip->in_time = saved.in_time;
      saved.clip->out_time = saved.out_time;
      saved.clip->set_position(saved.position.x(), saved.position.y());
      saved.clip->set_size(saved.size.x(), saved.size.y());
    }
    saved_.clear();
  }
  // A press that has not yet become a drag, move or trim skips this block, so its cursor stays
  // untouched.
  if (drag_in_progress || moving || trimming) {
    remove_ghosts();
    cursor_ = cursor_arrow;
    detail::install_cursor(cursor_arrow);
  }
  drag_in_progress = false;
  pending_drag = false;
  resize_pending = false;
  rubber_band = false;
  snap.snapped = false;
  show_ruler_reference(false);
  // Set on each call, even when nothing was in progress.
  cancelled = true;
  remembered_clip = nullptr;
}

// Finds the clip an event is about and reports it in the timeline's name. The id "2 5" means row 2
// and clip 5; with "2" alone, clip_number stays at -1.
void timeline_widget::on_layer_event(const event& e) {
  int layer_number = -1;
  int clip_number = -1;
  std::istringstream ids(e.string_id);
  ids >> layer_number >> clip_number;
  layer_widget* row = nullptr;
  for (layer_widget* candidate : rows_) {
    int number = -1;
    // Rows are matched by the number in their string id, not by row_index. An id that doesn't
    // start with a number is skipped, and the first of two equal ones wins.
    if (read_number(candidate->get_string_id(), number) && number == layer_number) {
      row = candidate;
      break;
    }
  }
  layer_clip_item* clip = nullptr;
  if (row != nullptr)
    for (item* it : row->get_items()) {
      int number = -1;
      auto* candidate = dynamic_cast<layer_clip_item*>(it);
      // Ghost blocks share their clip's string id and are never reported.
      if (candidate != nullptr && std::find(ghost_clips_.begin(), ghost_clips_.end(), candidate) == ghost_clips_.end() &&
          read_number(candidate->get_string_id(), number) && number == clip_number) {
        clip = candidate;
        break;
      }
    }
  // Also stored when nothing matched, so an event with an unknown id clears the clip remembered
  // before.
  remembered_clip = clip;
  if (clip == nullptr) return;
  const oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int mouse_state = ui->get_mouse_state();
  const int button = ui->get_mouse().button;
  // The outgoing event bears the timeline's type and id but keeps the two-part string id, which is
  // how a listener can tell the clip.
  const auto widget_event = [&](int kind) {
    event out;
    out.type = get_type();
    out.id = get_id();
    out.string_id = e.string_id;
    out.event_type = kind;
    return out;
  };
  switch (e.event_type) {
    case event_type::value_changed: {
      clip->click_on_press = true;
      clip->set_pressed(true);
      if (mouse_state == 0 && button == 0) {
        // The press only arms the drag and notes the row it began on; begin_drag is what saves the
        // clips and marks the drag as running.
        pending_drag = true;
        start_row_index = row->row_index;
      }
      // A press on a clip that is already selected sends no selection change, so a selection of
      // several clips stays whole for a drag that may follow.
      if (mouse_state == 0 && clip->selected) {
        clip->click_on_press = false;
      } else if (!moving) {
        event out = widget_event(event_type::selection_changed);
        // Tells the listener whether Control was held, as 1.0 or 0.0.
        out.a_data = system::get_modifier_keys().control ? 1.0 : 0.0;
        post_event(std::move(out));
      }
      break;
    }
    case event_type::resize:
      if (mouse_state == 0) {
        // Only remembers which edge was pressed, taken from the number that post_resize sends; no
        // clip is trimmed here.
        resize_edge = e.i_value;
        resize_pending = true;
      }
      break;
    case event_type::drop: {
      event out = widget_event(event_type::drop);
      out.i_value = e.i_value;
      out.a_data = 0.0;
      // Turns the drop's x position into a frame: 250 on a width of 1000 with 400 frames gives
      // 100. A widget without width yields 0 instead of a division by zero.
      out.c_data = get_width() > 0 ? e.a_data / get_width() * static_cast<double>(show_duration) : 0.0;
      out.s_data = e.caller_string_id;
      post_event(std::move(out));
      break;
    }
    case event_type::rename: {
      event out = widget_event(event_type::rename);
      // The clip has already changed its own label in on_label_edit_event; this passes the text
      // on.
      out.s_value = e.s_value;
      out.s_data = e.s_data;
      post_event(std::move(out));
      break;
    }
    case event_type::minimize: {
      // Unlike the cases above, this copies the whole event, so its remaining fields reach the
      // listener unchanged.
      event out(e);
      out.type = get_type();
      out.id = get_id();
      out.event_type = event_type::minimize;
      post_event(std::move(out));
      break;
    }
    default:
      break;
  }
}

void timeline_widget::write(std::ostream& out) const {
  out << "<timeline_widget>\n";
  write_field(out, "show_duration", show_duration);
  write_field(out, "layers_base_oglui_id", layers_base_oglui_id);
  write_field(out, "max_clip_per_layer", max_clip_per_layer);
  write_base(out, "timeline_widget_container", [&] { container::write(out); });
  out << "</timeline_widget>\n";
}

// Without the opening tag nothing more is read. The three numbers and the container part may come
// in any order, and an absent one leaves its member as it was.
void timeline_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "timeline_widget")) return;
  const char* src = timeline_widget_source;
  read_record(in, *this, "timeline_widget", src, [&](const std::string& token) {
    if (token == "<show_duration>")
      return xml_utils::read_field(in, "show_duration", src, __LINE__, show_duration), true;
    if (token == "<layers_base_oglui_id>")
      return xml_utils::read_field(in, "layers_base_oglui_id", src, __LINE__, layers_base_oglui_id), true;
    if (token == "<max_clip_per_layer>")
      return xml_utils::read_field(in, "max_clip_per_layer", src, __LINE__, max_clip_per_layer), true;
    if (token != "<timeline_widget_container>") return false;
    // Must use up exactly the container's text, as the closing tag is expected right behind it.
    container::read(in);
    xml_utils::expect_closing_tag(in, "</timeline_widget_container>", src, __LINE__);
    return true;
  });
}

}  // namespace oxel::oglui
