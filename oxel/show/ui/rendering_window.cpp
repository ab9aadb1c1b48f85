// The "Rendering" dialog: output file, resolution, range, frame rate,
// multisampling, format, what is rendered, and the record button.
#include <limits>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

// Builds the dialog as a tree of widgets and later copies the panel's fields into them. Building
// stores the id base and gives each control the id base plus a fixed offset; the refresh methods
// keep no widget pointers and find the controls again by those ids, so the base must stay the one
// used for building. A full refresh ends by refilling the two sequence lists, which can also be
// refreshed alone. The toolkit pointer is null while its singleton does not exist, and the methods
// then leave the widgets alone.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The show's longest time, 30 hours, in frames at 30 fps.
constexpr double max_frames = 30.0 * 3600.0 * 30.0;

// A box of this width whose height follows its content (a set size would
// keep the height it had before its children came, and they would spill
// out of it over the boxes below).
void keep_width(oglui::widget* box, int width) {
  box->set_min_size(width, 0);
  box->set_max_size(width, std::numeric_limits<int>::max());
}

// The box is returned without a parent: the caller fills it and then hands it to the dialog.
oglui::widget* group(const std::string& title, int id) {
  auto* g = new oglui::widget(title, id, true, true, true);
  keep_width(g, 180);
  g->set_minimize_button(true);
  g->set_margin(10);
  return g;
}

oglui::widget* row(int id) {
  auto* r = new oglui::widget("", id, true, false, true);
  r->set_layout_mode(1);
  r->set_margin(1);
  r->set_spacing(1);
  return r;
}

}  // namespace

void rendering_interface::build_oglui(int id_base) {
  // The base is stored ahead of the toolkit test, so it is set even when no window can be made.
  ui_id_base = id_base;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // Building again under the same base first removes the earlier dialog, otherwise two windows
  // would answer to the same ids.
  if (oglui::item* old = ui->get_item(id_base + rendering_window_offset, oglui::type_widget))
    if (auto* top = dynamic_cast<oglui::container*>(old)) ui->remove_container(top, true);
  const int b = id_base;
  auto* dialog = new oglui::widget("Rendering", b + rendering_window_offset, false, true, false);
  dialog->set_bar_height(18);
  dialog->set_margin(10);
  dialog->set_spacing(5);
  dialog->set_scroll_bar_size(18);

  oglui::widget* file = row(b + 1808);
  file->set_spacing(5);
  keep_width(file, 180);
  auto* browse = new oglui::button("", b + browse_offset);
  browse->set_style(85);
  file->add_item(browse);
  auto* name = new oglui::label("", b + file_name_offset);
  name->set_editable(true);
  name->set_style(15);
  // The name takes what the browse button leaves of 170: a button 30 wide gives a label of 140.
  // The button therefore has to exist, with its style set, before this line.
  name->set_size(170 - browse->get_width(), 20);
  file->add_item(name);
  dialog->add_item(file);

  oglui::widget* resolution = group("Output Resolution", b + 1801);
  resolution->add_item(new oglui::slider("Width", b + width_offset, output_width, 16.0, 4096.0));
  resolution->add_item(new oglui::slider("Height", b + height_offset, output_height, 16.0, 4096.0));
  dialog->add_item(resolution);

  oglui::widget* duration = group("Duration", b + 1802);
  duration->set_spacing(0);
  // One table serves both the In and the Out line. Its row ids already contain the base, while the
  // two offsets get it added in the loop, so a new entry must follow the same split.
  const struct {
    int row_id, button_offset, slider_offset;
    const char* label;
    double frames;
  } ends[] = {{b + 1826, in_button_offset, in_offset, "In", static_cast<double>(time_in.to_frames())},
              {b + 1827, out_button_offset, out_offset, "Out", static_cast<double>(time_out.to_frames())}};
  for (const auto& end : ends) {
    oglui::widget* r = row(end.row_id);
    auto* take = new oglui::button(end.label, b + end.button_offset);
    take->set_style(15);
    take->set_size(30, 20);
    r->add_item(take);
    // The range ends at 30 * 3600 * 30 = 3,240,000 frames, and the start value is the time already
    // converted to frames.
    auto* frames = new oglui::slider_ltc(end.label, b + end.slider_offset, end.frames, 0.0, max_frames);
    frames->set_size(88, 20);
    r->add_item(frames);
    duration->add_item(r);
  }
  dialog->add_item(duration);

  oglui::widget* rate = group("Frame Rate", b + 1803);
  rate->set_layout_mode(1);
  rate->set_spacing(1);
  auto* rates = new oglui::combo("Frame Rate", b + frame_rate_offset);
  // Each entry's id is the rate in thousandths of a frame per second, 23.976 being 23976. It has
  // to equal the value kept in frame_rate, since the refresh selects the entry by that id.
  for (const auto& [text, value] : {std::pair{"23.976 ND", 23976}, std::pair{"24", 24000}, std::pair{"25", 25000},
                                    std::pair{"29.97 ND", 29970}, std::pair{"30", 30000}, std::pair{"50", 50000},
                                    std::pair{"59.94 ND", 59940}, std::pair{"60", 60000}})
    rates->add_item(oglui::combo_item(text, value));
  rate->add_item(rates);
  dialog->add_item(rate);
  oglui::widget* samples = group("MSAA", b + 1803);
  samples->set_layout_mode(1);
  samples->set_spacing(1);
  auto* msaa_choice = new oglui::combo("MSAA", b + msaa_offset);
  // The ids are the values of the msaa field itself, with 0 for no multisampling.
  for (const auto& [text, value] :
       {std::pair{"None", 0}, std::pair{"2x", 2}, std::pair{"4x", 4}, std::pair{"8x", 8}, std::pair{"16x", 16}})
    msaa_choice->add_item(oglui::combo_item(text, value));
  samples->add_item(msaa_choice);
  dialog->add_item(samples);

  oglui::widget* format = group("Format", b + 1804);
  // Both toggles are derived from the one format field, so they act as a choice between two; a
  // value that matches neither constant leaves both off.
  format->add_item(new oglui::toggle("MP4", b + mp4_offset, output_video_format == format_mp4));
  format->add_item(new oglui::toggle("VCI", b + vci_offset, output_video_format == format_vci));
  dialog->add_item(format);

  oglui::widget* output = group("Output", b + 1805);
  output->add_item(new oglui::label("Output Mode :", oglui::invalid_id));
  auto* mode = new oglui::combo("Output Mode", b + output_mode_offset);
  // The ids 0 and 1 are the values of rendering_mode, and the sub-sequence list is enabled for 0
  // alone.
  mode->add_item(oglui::combo_item("Preview 2D", 0));
  mode->add_item(oglui::combo_item("Preview 3D", 1));
  output->add_item(mode);
  output->add_item(new oglui::label("Sequence :", oglui::invalid_id));
  // This list and the one for sub-sequences start empty; update_sequence_choices fills them.
  output->add_item(new oglui::combo("Sequences", b + sequences_offset));
  output->add_item(new oglui::label("Sub Sequence :", oglui::invalid_id));
  output->add_item(new oglui::combo("Sub Sequences", b + sub_sequences_offset));
  dialog->add_item(output);

  auto* record_row = new oglui::widget("", b + 1806, true, false, true);
  record_row->set_margin(0);
  keep_width(record_row, 180);
  // Style 86 is the idle look; refresh_widgets changes it to 87 while rendering_active is set.
  auto* record = new oglui::button("", b + record_offset);
  record->set_style(86);
  record_row->add_item(record);
  dialog->add_item(record_row);
  auto* status = new oglui::label(get_status_text(status_index), b + status_label_offset);
  status->set_size(180, 16);
  dialog->add_item(status);

  // The dialog is registered once all its boxes are in place. No combo has been given a selection
  // by now: that is left to refresh_widgets.
  ui->add_container(dialog);
  update_file_name_label();
}

// Empties both lists and fills them again from the show's sequences, then restores the selection
// by id, so renamed, added and deleted entries show up. It returns quietly when the toolkit, the
// sequences or the dialog is absent.
void rendering_interface::update_sequence_choices() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sequences_ == nullptr) return;
  auto* dialog = dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + rendering_window_offset, oglui::type_widget));
  if (dialog == nullptr) return;
  if (auto* list = dynamic_cast<oglui::combo*>(dialog->find_item(ui_id_base + sequences_offset, oglui::type_any))) {
    list->clear();
    for (const sequence* s : sequences_->get_sequences())
      if (s != nullptr) list->add_item(oglui::combo_item(s->name, s->id));
    // The selection can be set by id only after the filling, as the clear above removed the
    // earlier entries.
    list->set_selected_by_id(sequence_id);
  }
  if (auto* list = dynamic_cast<oglui::combo*>(dialog->find_item(ui_id_base + sub_sequences_offset, oglui::type_any))) {
    list->clear();
    // The second list depends on sequence_id. When no sequence has that id, the list stays empty.
    if (const sequence* chosen = sequences_->find_sequence(sequence_id))
      for (const sub_sequence* s : chosen->sub_sequences)
        if (s != nullptr) list->add_item(oglui::combo_item(s->name, s->id));
    list->set_selected_by_id(sub_sequence_id);
    // Preview 3D, mode 1, greys out the sub-sequence list but leaves its entries and selection in
    // place.
    list->set_enabled(rendering_mode == 0);
  }
}

// Copies in one direction, from fields to widgets. Call it after the fields change by some way
// other than the dialog, for instance after a record was read.
void rendering_interface::refresh_widgets() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  auto* dialog = dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + rendering_window_offset, oglui::type_widget));
  if (dialog == nullptr) return;
  // Looks up by id with no regard to type; the casts below then check the class, so a control that
  // is absent or of another class is skipped without stopping the rest.
  const auto find = [&](int offset) { return dialog->find_item(ui_id_base + offset, oglui::type_any); };
  if (auto* s = dynamic_cast<oglui::slider*>(find(width_offset))) s->set_value(output_width, false);
  if (auto* s = dynamic_cast<oglui::slider*>(find(height_offset))) s->set_value(output_height, false);
  if (auto* s = dynamic_cast<oglui::slider_ltc*>(find(in_offset)))
    s->set_value(static_cast<double>(time_in.to_frames()), false);
  if (auto* s = dynamic_cast<oglui::slider_ltc*>(find(out_offset)))
    s->set_value(static_cast<double>(time_out.to_frames()), false);
  if (auto* c = dynamic_cast<oglui::combo*>(find(frame_rate_offset))) c->set_selected_by_id(frame_rate);
  if (auto* c = dynamic_cast<oglui::combo*>(find(msaa_offset))) c->set_selected_by_id(msaa);
  if (auto* t = dynamic_cast<oglui::toggle*>(find(mp4_offset))) t->set_value(output_video_format == format_mp4);
  if (auto* t = dynamic_cast<oglui::toggle*>(find(vci_offset))) t->set_value(output_video_format == format_vci);
  // The style belongs to the base item, so this one needs no cast.
  if (oglui::item* record = find(record_offset)) record->set_style(rendering_active ? 87 : 86);
  if (auto* c = dynamic_cast<oglui::combo*>(find(output_mode_offset))) c->set_selected_by_id(rendering_mode);
  update_sequence_choices();
}

}  // namespace oxel::show
