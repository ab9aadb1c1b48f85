// The status bar: three fields and two separators, faint until the pointer is over it.
#include "oxel/gl/ui/oglui/status_bar.h"

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"

#include <algorithm>
#include <initializer_list>

namespace oxel::oglui {

// Lays the fields out again because the width of this text can change how the first two share
// their room. The other two texts have no say in the widths, so their setters skip this.
void status_bar::set_status_text(const std::string& text) {
  if (!field_1_) return;
  field_1_->set_label(text);
  layout_fields();
}

void status_bar::set_info_text(const std::string& text) {
  if (field_2_) field_2_->set_label(text);
}

void status_bar::set_clock_text(const std::string& text) {
  if (field_3_) field_3_->set_label(text);
}
namespace {

// Multiplies the alpha the bar is drawn with: an alpha of 0.5 becomes 0.15 while the bar is faint.
constexpr float idle_opacity = 0.3f;
constexpr int bar_height = 16;
constexpr int field_height = 12;
// Width the fields leave unused at the bar's right end.
constexpr int reserved_width = 20;
// The room a label keeps on each side of its text.
constexpr int text_inset = 4;

}  // namespace

status_bar::status_bar(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_up_as_bar();
  margin_ = 0;
  update_layout();
  spacing_ = 5;
  update_layout();

  field_1_ = new label("", invalid_id);
  field_1_->set_pointer_target(false);
  // The other two fields start as copies of the first, and the settings made above are not
  // repeated for them.
  field_2_ = new label(*field_1_);
  field_2_->set_label("");
  field_3_ = new label(*field_1_);
  field_3_->set_label("");
  separator_1_ = new line("", invalid_id);
  separator_1_->set_pointer_target(false);
  separator_1_->set_position(separator_1_->get_position().x(), 1);
  separator_1_->set_vertical(true);
  separator_1_->set_line_width(2.0f);
  separator_1_->set_size(2, 14);
  separator_2_ = new line(*separator_1_);
  // Added from left to right, in the order `layout_fields` places them.
  for (item* child : std::initializer_list<item*>{field_1_, separator_1_, field_2_, separator_2_, field_3_})
    add_item(child);
  set_size(get_width(), bar_height);
  layout_fields();
}

int status_bar::get_type() const { return type_status_bar; }

void status_bar::layout_fields() {
  // The widths and positions depend on one another, so nothing is laid out until all five children
  // exist.
  if (!field_1_ || !field_2_ || !field_3_ || !separator_1_ || !separator_2_) return;
  const float available = static_cast<float>(get_width() - reserved_width);
  const float sum = field_proportions_[0] + field_proportions_[1] + field_proportions_[2];
  label* fields[] = {field_1_, field_2_, field_3_};
  int widths[3];
  for (int k = 0; k < 3; ++k) {
    // Only the ratio of the proportions matters. At a width of 420, proportions of 2, 1 and 1
    // share 400 pixels as 200, 100 and 100. A sum of zero or less gives every field a share of 0.
    const float share = sum > 0.0f ? field_proportions_[static_cast<std::size_t>(k)] / sum : 0.0f;
    widths[k] = static_cast<int>(share * available);
  }
  // A status text wider than its share (why an action did nothing) takes the
  // middle field's room too, so that it reads whole; the clock keeps its own.
  int text = 0;
  for (const label_info_item& line : field_1_->get_text_lines()) text = std::max(text, line.line_width);
  const int needed = text + 2 * text_inset;
  if (needed > widths[0]) {
    // The first field can grow at most by the whole middle width. With widths of 200, 100 and 100,
    // a text of 242 needs 250, leaving 50 for the middle and 100 for the clock.
    const int grown = std::min(needed, widths[0] + widths[1]);
    widths[1] -= grown - widths[0];
    widths[0] = grown;
  }
  // Sizes come before positions, because each later field is placed from the width of the one
  // before it.
  for (int k = 0; k < 3; ++k) fields[k]->set_size(widths[k], field_height);
  const auto place_x = [](item& it, int x) { it.set_position(x, it.get_position().y()); };
  place_x(*field_1_, margin_);
  place_x(*field_2_, field_1_->get_position().x() + field_1_->get_width() + spacing_);
  place_x(*field_3_, field_2_->get_position().x() + field_2_->get_width() + spacing_);
  // Each separator stands at the left edge of the field that follows it, so the fields must be
  // placed first.
  place_x(*separator_1_, field_2_->get_position().x());
  place_x(*separator_2_, field_3_->get_position().x());
}

void status_bar::set_field_proportions(const std::array<float, 3>& proportions) {
  field_proportions_ = proportions;
  layout_fields();
}

// The fields' widths derive from the bar's, so each change of size has to pass through here; the
// pair version forwards for that reason.
void status_bar::set_size(int width, int height) {
  item::set_size(width, height);
  layout_fields();
}

void status_bar::set_size_pair(const vector2i& size) { set_size(size.x(), size.y()); }

// Reports a double click as a `button_pressed` event whose `i_value` is the index of the field
// hit, 0 to 2 from the left. The place of the press decides, not where the pointer is now.
bool status_bar::on_mouse(mouse_state& mouse) {
  if (mouse.state != mouse_action::double_click || mouse.button != 0) return false;
  // Stays -1 when the press falls between or beyond the fields, and the event is posted all the
  // same. With a first field 200 wide and a spacing of 5, a press at 202 hits none.
  int index = -1;
  const label* fields[] = {field_1_, field_2_, field_3_};
  for (int k = 0; k < 3 && index < 0; ++k) {
    const int x = fields[k]->get_position().x();
    if (mouse.press_local.x() >= x && mouse.press_local.x() <= x + fields[k]->get_width()) index = k;
  }
  event e;
  e.type = type_status_bar;
  e.event_type = event_type::button_pressed;
  e.id = id_;
  e.i_value = index;
  post_event(std::move(e));
  return true;
}

void status_bar::on_mouse_enter(const vector2i& point) {
  container::on_mouse_enter(point);
  opacity_factor_ = 1.0f;
}

void status_bar::on_mouse_leave() {
  item::on_mouse_leave();
  // Without `fade_when_idle_` the bar keeps full opacity after the pointer has left.
  opacity_factor_ = fade_when_idle_ ? idle_opacity : 1.0f;
}

// The factor is applied only while drawing, so the caller's alpha and the children's own settings
// stay as they are.
void status_bar::draw_content(const vector2i& origin, float alpha) {
  container::draw_content(origin, alpha * opacity_factor_);
}

}  // namespace oxel::oglui
