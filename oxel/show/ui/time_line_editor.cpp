// The timeline editor's own parts: the transport column, the layer header with
// its "Append Layer" button, the layer names beside the clip rows, the
// sequence tabs, and their refresh from the show.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/gl/ui/oglui/skin_texture.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Reported as the place of the editor's assertions.
constexpr const char* editor_source = "oxel/show/time_line_editor";

// Dereferences the singleton without a test, so a caller must know that the toolkit exists.
// update_sequences_w does so by asking exists() first and calling this only behind that answer.
oglui::oglui_interface& editor_ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

// Item offsets from the timeline's id base.
namespace editor_item {
// An item is created with ui_id_base plus its offset, and some are found again later by the same
// sum: the time code combo in update_time_code_combo, the time sliders in update_duration_w.
// Change a number here rather than at one place of use, or creation and lookup part ways.
constexpr int strobe_backward = 288;
constexpr int previous_frame = 168;
constexpr int previous_key = 1042;
constexpr int play = 1015;
constexpr int pause = 1016;
constexpr int next_key = 1043;
constexpr int next_frame = 169;
constexpr int strobe_forward = 289;
constexpr int time_strobe = 1011;
constexpr int free_run = 178;
constexpr int cross_fade_enable = 1249;
constexpr int cross_fade_time = 1248;
constexpr int time_code_enable = 1017;
constexpr int time_code_id = 1228;
constexpr int time_code_auto_play = 1229;
constexpr int time_code_auto_stop = 1238;
constexpr int current_time = 1013;
constexpr int regions_panel = 1002;
constexpr int region_in = 1035;
constexpr int region_out = 1038;
constexpr int push_reference = 1065;
constexpr int push_offset = 1066;
constexpr int append_layer = 1058;
constexpr int layer_list = 1052;
constexpr int sequences_tab = 1900;
constexpr int screen_filter = 50863200;
constexpr int header_name = 1088;
constexpr int header_lock = 1089;
constexpr int header_hide = 1090;
constexpr int header_alpha_title = 1091;
constexpr int header_alpha = 1092;
// These three ids are shared by the rows of all layers. The string id, set from row_string_id on
// both the line and its items, tells which layer a toggle or slider belongs to.
constexpr int row_lock = 1098;
constexpr int row_hide = 1099;
constexpr int row_alpha = 1100;
}  // namespace editor_item

// Skin styles of the layer rows and their icons.
constexpr int style_not_mapped = 124;
// Besides giving the look, this style is read back in update_layer_list_w to tell screen rows from
// layer rows when heights and editing are set.
constexpr int style_header = 7;
constexpr int style_warning = 18;
constexpr int style_fine = 125;
constexpr int style_append = 77;
// The skin picture of a composition, shown on its sequence's tab.
constexpr int composition_icon_style = 118;
constexpr int icon_delete = 23;
constexpr int icon_expand = 98;
constexpr int icon_collapse = 99;
// Index handed to the clip's get_default_value in layer_status, where a result not above 0 gives
// the warning on the clip's alpha.
constexpr int alpha_parameter = 5;
constexpr int transport_button_size = 16;
constexpr int header_row_height = 16;
// The layer columns: bit 1 lock and hide, bit 2 alpha.
constexpr std::uint32_t lock_hide_columns = 1u << 1;
// Both column bits are tested against layer_header_flags, so a value of 6 shows lock, hide and
// alpha, and 4 shows alpha alone.
constexpr std::uint32_t alpha_column = 1u << 2;
// Two toggles of 16 pixels with one gap of 2 between them, 34 in all. It has to follow
// transport_button_size and column_spacing, which the rows use to place the same two toggles.
constexpr int lock_hide_width = 2 * 16 + 2;
constexpr int alpha_width = 80;
constexpr int column_spacing = 2;


// A header layer stands for its whole screen in the list: its row carries the screen's name and
// the fold icon, takes the screen row height and cannot be edited.
bool is_header_layer(const layer& row) { return row.holds_single_kind14_container(); }

// The rows of the clip area, in its order: every layer of every screen.
struct layer_row {
  // Both pointers are borrowed from the sequence and hold only while its screens and layers stay
  // as they are. The methods below therefore build the rows afresh on each call and keep none of
  // them.
  sub_sequence* screen;
  layer* row;
};
// The position in this vector is the row number that the name list, the columns and the clip rows
// are matched by. Screens of 3 and 2 layers give rows 0 to 2 and 3 to 4. Null screens and layers
// take no row, while the layers of a minimized screen keep theirs.
std::vector<layer_row> layer_rows_of(const sequence& s) {
  std::vector<layer_row> rows;
  for (sub_sequence* screen : s.sub_sequences) {
    if (screen == nullptr) continue;
    for (layer* row : screen->layers)
      if (row != nullptr) rows.push_back({screen, row});
  }
  return rows;
}

// Names a row by screen id and layer id. The space between them keeps the pairs distinct: screen 1
// with layer 23 gives "1 23", screen 12 with layer 3 gives "12 3".
std::string row_string_id(const sub_sequence& screen, const layer& row) {
  return std::to_string(screen.id) + " " + std::to_string(row.id);
}

// The layer ids a clip takes its pictures from: the two effect sources of
// the kinds that have them, a composer's sources, a graph's texture sources.
std::vector<int> source_layer_ids(const layer_container& clip) {
  // Stays empty for kinds without sources, so has_hidden_source answers false for them. The ids
  // are passed on as stored, negative ones included; the caller skips those.
  std::vector<int> ids;
  switch (clip.state.mm) {
    case clip_kind_fx_stack:
    case clip_kind_volumetric_fx:
    case clip_kind_proxy:
    case clip_kind_virtual_projector:
      ids = {clip.state.fs1, clip.state.fs2};
      break;
    case clip_kind_composer:
      for (const layer_parameters& source : clip.composer_.source_ids) ids.push_back(source.id);
      break;
    case clip_kind_fx_graph:
      for (const auto& [slot, id] : clip.state.fxts.fxtsrcs) ids.push_back(id);
      break;
    default:
      break;
  }
  return ids;
}

// Whether a layer the clip takes its picture from is hidden (a hidden layer
// never renders, so the clip has nothing to show).
bool has_hidden_source(const show_data& data, const sub_sequence& screen, const layer_container& clip) {
  // The clip's own screen is searched first and the rest of the current sequence only when the id
  // is not found there. A source found in neither place does not count as hidden.
  const sequence* current = data.sequence_iface.get_current_sequence(true);
  for (const int id : source_layer_ids(clip)) {
    if (id < 0) continue;
    const layer* source = screen.find_layer(id);
    if (source == nullptr && current != nullptr) source = current->find_layer(id);
    if (source != nullptr && !source->visible) return true;
  }
  return false;
}

// Style and tooltip of one layer row, by the first condition that holds.
std::pair<int, std::string> layer_status(const show_data& data, const sub_sequence& screen, const layer& row) {
  // The order of the tests decides what the user reads. The mapping test stands before the header
  // test, so the header row of an unmapped screen shows it too. Without a scene graph, or with a
  // negative screen id, this test is passed over.
  sg::scene_graph* scene = data.sequence_iface.scene_graph;
  if (screen.screen_id >= 0 && scene != nullptr && scene->get_primitive(screen.screen_id) == nullptr)
    return {style_not_mapped, "Object not mapped."};
  if (is_header_layer(row)) return {style_header, ""};
  // Written as "not above 0" so that negative values and NaN warn as well as an exact 0.
  if (!(row.alpha > 0.0)) return {style_warning, "Layer's alpha at 0%."};
  if (!row.visible) return {style_warning, "Layer is hidden."};
  const auto clip = row.get_current_container();
  // A row with no clip now, an empty clip or a cue has no picture to miss, so it is fine. This has
  // to come before the clip's alpha and output are looked at, since the pointer may be null.
  if (!clip || clip->state.mm == clip_kind_empty || clip->state.mm == clip_kind_cue) return {style_fine, ""};
  if (!(clip->get_default_value(alpha_parameter) > 0.0)) return {style_warning, "Clip's alpha/opacity at 0%."};
  // Valid output settles the matter. The sources are searched only when there is none, to tell a
  // hidden source layer from broken media, so a hidden source gives no warning while the output is
  // still valid.
  if (row.output_valid) return {style_fine, ""};
  if (has_hidden_source(data, screen, *clip)) return {style_warning, "Source layer is hidden."};
  return {style_warning, "Media source unavailable or broken."};
}

}  // namespace

// Fills the column from top to bottom in the order of the add_item calls. Nothing is cleared
// first, so it expects an empty panel. It keeps time_code_slider and regions_panel_w as members;
// most other items are reachable through their ids.
void time_line::build_transport_panel(oglui::container& panel) {
  panel.set_layout_mode(0);
  panel.set_margin(8);
  panel.set_spacing(5);
  // Scrolled when the window is lower than the column's boxes.
  panel.set_scroll_bars(false, true);
  constexpr int width = transport_item_width;
  // Gives an item the column's width and leaves its height alone. It returns the item so that
  // creating, sizing and adding fit in one expression.
  const auto sized = [](oglui::item* it) {
    it->set_size(width, it->get_height());
    return it;
  };
  // The upper bound of 1e12 is a starting value; update_duration_w replaces it with the current
  // sequence's length in frames.
  time_code_slider = new oglui::slider_ltc("Current Time", ui_id_base + editor_item::current_time, 0.0, 0.0, 1e12);
  oglui::font_settings font;
  font.name = "default_font";
  font.size = 24;
  font.color = {1.0, 1.0, 1.0, 1.0};
  time_code_slider->set_font(font);
  panel.add_item(sized(time_code_slider));
  panel.add_item(sized(new oglui::slider("Time strobe", ui_id_base + editor_item::time_strobe, 0.0, -5.0, 5.0)));

  auto* row = new oglui::widget("transport", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
  row->set_layout_mode(1);
  row->set_margin(0);
  row->set_spacing(5);
  // One transport control. Play and pause are marked as toggles because they show a state that
  // lasts, while the others are plain buttons. The label serves as the tooltip too.
  struct entry {
    int offset;
    const char* label;
    int style;
    bool toggle;
  };
  static constexpr entry entries[] = {
      {editor_item::strobe_backward, "strobe backward", 150, false},
      {editor_item::previous_frame, "previous frame", 148, false},
      {editor_item::previous_key, "previous key", 30, false},
      {editor_item::play, "play", 25, true},
      {editor_item::pause, "pause", 28, true},
      {editor_item::next_key, "next key", 31, false},
      {editor_item::next_frame, "next frame", 149, false},
      {editor_item::strobe_forward, "strobe forward", 151, false},
  };
  for (const entry& e : entries) {
    // The casts give both arms of the conditional the one type item*, which the shared calls below
    // then work on.
    oglui::item* it = e.toggle ? static_cast<oglui::item*>(new oglui::toggle(e.label, ui_id_base + e.offset, false))
                               : static_cast<oglui::item*>(new oglui::button(e.label, ui_id_base + e.offset));
    it->set_style(e.style);
    it->set_tooltip(e.label);
    it->set_size(transport_button_size, transport_button_size);
    row->add_item(it);
  }
  panel.add_item(row);
  panel.add_item(sized(new oglui::toggle("Free Run", ui_id_base + editor_item::free_run, false)));

  // Adds a titled box that can be minimized to the panel and returns it for filling. The box joins
  // the column at the call, so the order of the calls is the order of the boxes.
  const auto box = [&](const char* title) {
    auto* b = new oglui::widget(title, oglui::invalid_id, true, true, true, oglui::vector2i(0, 0));
    b->set_minimize_button(true);
    b->set_margin(2);
    b->set_scroll_bars(false, false);
    panel.add_item(b);
    return b;
  };
  oglui::container* fade = box("Universal Cross Fade");
  fade->add_item(sized(new oglui::toggle("Enable", ui_id_base + editor_item::cross_fade_enable, false)));
  fade->add_item(
      sized(new oglui::slider("Cross Fade (sec)", ui_id_base + editor_item::cross_fade_time, 0.0, 0.0, 10.0)));
  oglui::container* code = box("Time Code");
  // The time code toggles start from the editor's own members, so a newly built panel shows the
  // state already in force. The combo starts empty and is filled by update_time_code_combo.
  code->add_item(sized(new oglui::toggle("Enable", ui_id_base + editor_item::time_code_enable, time_code_enabled)));
  code->add_item(sized(new oglui::combo("Time Code", ui_id_base + editor_item::time_code_id)));
  auto* automatic = new oglui::widget("auto", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
  automatic->set_layout_mode(1);
  automatic->set_margin(0);
  // The braced list compiles only if both tuples deduce to the same type, so a further entry needs
  // the same int, text and flag types.
  for (const auto& [offset, label, value] :
       {std::tuple{editor_item::time_code_auto_play, "Auto Play", tc_auto},
        std::tuple{editor_item::time_code_auto_stop, "Auto Stop", tc_auto_stop}}) {
    auto* t = new oglui::toggle(label, ui_id_base + offset, value);
    t->set_size(96, t->get_height());
    automatic->add_item(t);
  }
  code->add_item(automatic);
  regions_panel_w = new oglui::widget("Regions Editing", ui_id_base + editor_item::regions_panel, true, true, true,
                                      oglui::vector2i(0, 0));
  regions_panel_w->set_minimize_button(true);
  regions_panel_w->set_scroll_bars(false, false);
  // Caps the box at the items' width plus its margin on the left and right. The height limit is so
  // large that in practice the height stays free.
  regions_panel_w->set_max_size(width + 2 * regions_panel_w->get_margin(), 100000);
  panel.add_item(regions_panel_w);
  build_regions_panel(*regions_panel_w);
}

// Brings the combo in line with the show's time code inputs and then with tc_id. Entries are
// compared first and replaced only on a difference, so a call without changes leaves the list
// alone.
void time_line::update_time_code_combo() {
  show_data* data = get_show_data();
  if (window == nullptr || data == nullptr) return;
  auto* choice = dynamic_cast<oglui::combo*>(window->find_item(ui_id_base + editor_item::time_code_id, oglui::type_any));
  if (choice == nullptr) return;
  const auto& inputs = data->time_codes.time_codes;
  // Equal counts are required before the loop runs, which keeps every index given to get_item
  // within the list. The ids and names must then agree in the map's order.
  bool same = choice->get_item_count() == static_cast<int>(inputs.size());
  int index = 0;
  for (auto it = inputs.begin(); same && it != inputs.end(); ++it, ++index) {
    const oglui::combo_item* entry = choice->get_item(index);
    same = entry != nullptr && it->second != nullptr && entry->id == it->first && entry->name == it->second->name;
  }
  if (!same) {
    choice->clear();
    // An input without an object is listed with an empty name. It never passes the comparison
    // above, so a show holding one has its list refilled on each call.
    for (const auto& [id, input] : inputs) choice->add_item(oglui::combo_item(input != nullptr ? input->name : "", id));
  }
  // A matching id is not enough: an entry must really be selected, which an index below 0 denies.
  if (choice->get_selected_id() == tc_id && choice->get_selected_index() >= 0) return;
  // If the wanted input is not in the list, the first entry is chosen and tc_id takes over its id.
  // This method can thus change the editor's setting and not just the display.
  if (!choice->set_selected_by_id(tc_id)) {
    choice->set_selected_index(0);
    tc_id = choice->get_selected_id();
  }
}

int time_line::area_left() const { return border; }

// Left edge of the clip tracks: border, then the names, then the columns as far as they are shown.
// The header and the rows use the same widths, so a change to one of them moves the tracks along.
int time_line::track_left() const {
  return area_left() + layer_list_width + (layer_columns_w != nullptr ? layer_columns_width() : 0);
}

// Falls back to the window while there is no centre area, and gives 0 when neither is there.
int time_line::track_width() const {
  const oglui::container* area = center_area_w != nullptr ? center_area_w : window;
  // Room is kept for the area's vertical scroll bar.
  return area != nullptr ? area->get_width() - track_left() - border - 16 : 0;
}

// The header widget is created on the first call and kept; later calls refill it for the columns
// now shown. It needs the window and the centre area, and without them does nothing.
void time_line::build_layer_header() {
  if (window == nullptr || center_area_w == nullptr) return;
  if (layer_header_w == nullptr) {
    layer_header_w = new oglui::widget("layer header", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
    layer_header_w->set_margin(0);
    layer_header_w->set_spacing(0);
    center_area_w->add_item(layer_header_w);
    layer_header_w->set_position_policy(0);
  }
  // Old children go first because the flags decide anew which columns exist. The widget itself
  // keeps its place in the centre area.
  layer_header_w->delete_all_items(false);
  layer_header_w->set_contextual_menu(layer_header_menu);
  auto* title = new oglui::label("Layers", oglui::invalid_id);
  title->set_contextual_menu(layer_header_menu);
  // Leaves room for the append button, which takes the last 16 pixels of the name column. Between
  // title and button a gap of twice the border remains.
  title->set_size(layer_list_width - 2 * border - transport_button_size, header_row_height);
  layer_header_w->add_item(title);
  // Items placed by hand follow one order throughout: add to the container, set policy 0, then set
  // the position.
  title->set_position_policy(0);
  title->set_position(0, 0);
  auto* append = new oglui::button("", ui_id_base + editor_item::append_layer);
  append->set_style(style_append);
  append->set_tooltip("Append Layer");
  append->set_size(transport_button_size, transport_button_size);
  layer_header_w->add_item(append);
  append->set_position_policy(0);
  append->set_position(layer_list_width - transport_button_size, 0);
  // The columns' headers act on every layer.
  int column_x = layer_list_width;
  if ((layer_header_flags & lock_hide_columns) != 0) {
    auto* toggles = new oglui::widget("lock and hide", ui_id_base + editor_item::header_name, true, false, true,
                                      oglui::vector2i(0, 0));
    toggles->set_layout_mode(1);
    toggles->set_contextual_menu(layer_header_menu);
    toggles->set_margin(0);
    toggles->set_spacing(column_spacing);
    auto* lock = new oglui::toggle("Lock Layer", ui_id_base + editor_item::header_lock, false);
    lock->set_style(39);
    // Starts switched on because the value means visible, not hidden: the row toggles with the
    // same label are fed from the layer's visible flag.
    auto* hide = new oglui::toggle("Hide Layer", ui_id_base + editor_item::header_hide, true);
    hide->set_style(40);
    hide->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
    for (oglui::toggle* t : {lock, hide}) {
      t->set_size(transport_button_size, transport_button_size);
      toggles->add_item(t);
    }
    toggles->set_size(lock_hide_width, header_row_height);
    layer_header_w->add_item(toggles);
    toggles->set_position_policy(0);
    toggles->set_position(column_x, 0);
    // The alpha header starts 34 + 2 = 36 pixels right of the names when lock and hide are shown,
    // and directly after the names when they are not. The rows reach the same 36 in
    // update_layer_columns_w.
    column_x += lock_hide_width + column_spacing;
  }
  if ((layer_header_flags & alpha_column) != 0) {
    auto* holder = new oglui::widget("alpha", ui_id_base + editor_item::header_alpha_title, true, false, true,
                                     oglui::vector2i(0, 0));
    holder->set_margin(1);
    holder->set_contextual_menu(layer_header_menu);
    auto* alpha = new oglui::slider("A", ui_id_base + editor_item::header_alpha, 1.0, 0.0, 1.0);
    alpha->set_style(15);
    alpha->set_size(alpha_width, header_row_height - 2);
    holder->add_item(alpha);
    // The holder is 2 pixels wider and higher than its slider, for the margin of 1 on each side.
    // layer_columns_width counts the same 2 pixels.
    holder->set_size(alpha_width + 2, header_row_height);
    layer_header_w->add_item(holder);
    holder->set_position_policy(0);
    holder->set_position(column_x, 0);
  }
  layer_header_w->set_size(layer_list_width + layer_columns_width(), header_row_height);
  // Remembers which columns the header was built for; update_layer_list_w compares this with the
  // current flags to decide on a rebuild.
  built_header_flags = layer_header_flags;
  // The search field is a child of the centre area and not of the header, so the refill above does
  // not touch it. It is made once and keeps its text when the columns change.
  if (screen_filter_w == nullptr) {
    auto* field = new oglui::label(search_filter, ui_id_base + editor_item::screen_filter);
    field->set_text_mode(oglui::label::search);
    field->set_editable(true);
    field->set_style(15);
    field->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
    field->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
    field->set_size(layer_list_width, header_row_height);
    center_area_w->add_item(field);
    field->set_position_policy(0);
    screen_filter_w = field;
  }
}

// Rebuilds the name list from the current sequence, then refreshes status, header and columns. The
// list is cleared before the show is looked up, so without a show or sequence it ends up empty.
void time_line::update_layer_list_w() {
  if (layer_list_w == nullptr) return;
  layer_list_w->clear();
  show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (s == nullptr) return;
  // Heights of 0 or less mean not set. With neither set both are 16; with a layer height of 24 and
  // no screen height both are 24. update_layer_columns_w repeats this rule, and the two must agree
  // for names and toggles to line up.
  const int row_height = data->si_layer_height > 0 ? data->si_layer_height : header_row_height;
  const int header_height = data->si_master_layer_height > 0 ? data->si_master_layer_height : row_height;
  layer_list_w->set_items_size(layer_list_width, row_height);
  const layer* current = s->get_current_layer();
  int selected = -1;
  std::vector<oglui::list_item*> entries;
  for (const layer_row& r : layer_rows_of(*s)) {
    auto* entry = new oglui::list_item(r.row->name, -1);
    // The entry's numeric id is -1 for all rows, so this string is what identifies it;
    // layer_rows_follow_the_show compares it with the show.
    entry->set_string_id(row_string_id(*r.screen, *r.row));
    if (is_header_layer(*r.row)) {
      entry->set_label(r.screen->name);
      entry->set_style(style_header);
      entry->set_icon(true, r.screen->minimized ? icon_expand : icon_collapse);
    } else {
      entry->set_icon(true, icon_delete);
    }
    // Taken before the push, so the current size is the index this entry is about to get.
    if (r.row == current) selected = static_cast<int>(entries.size());
    entries.push_back(entry);
  }
  layer_list_w->add_list_items(entries);
  // Rows of a screen take the screen row height, as they do in the clip area.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The style still marks the screen rows here. update_layer_status_w may replace it with the
    // unmapped style, so it must run after this loop, or such a row would get a layer's height and
    // become editable.
    const bool header = entries[i]->get_style() == style_header;
    entries[i]->set_size(layer_list_width, header ? header_height : row_height);
    entries[i]->set_editable(!header);
  }
  layer_list_w->update_layout();
  // Stays -1 when there is no current layer or it has no row, and then nothing is selected.
  if (selected >= 0) layer_list_w->select_item(selected);
  // Comes after the entries are added, since the status update gives up when the list's row count
  // differs from the sequence's.
  update_layer_status_w();
  if (layer_header_flags != built_header_flags) build_layer_header();
  update_layer_columns_w();
}

// Width of the columns shown, each with the gap after it. Lock and hide take 34 + 2 = 36, alpha
// takes 80 + 2 + 2 = 84, both together 120, and no column gives 0.
int time_line::layer_columns_width() const {
  int width = 0;
  if ((layer_header_flags & lock_hide_columns) != 0) width += lock_hide_width + column_spacing;
  if ((layer_header_flags & alpha_column) != 0) width += alpha_width + 2 + column_spacing;
  return width;
}

// Works in one of two ways: existing lines that still fit get new values, otherwise all lines are
// deleted and built again. Without a sequence the lines are removed and none follow.
void time_line::update_layer_columns_w() {
  if (layer_columns_w == nullptr) return;
  show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  const std::vector<layer_row> rows = s != nullptr ? layer_rows_of(*s) : std::vector<layer_row>();
  // Rows that still stand for the same layers with the same columns take the
  // layers' values in place (a slider being dragged stays).
  const std::vector<oglui::item*> lines = layer_columns_w->get_items();
  // The counts are compared before the string ids, so the loop can index both vectors alike.
  // Changed column flags force a rebuild even for the same layers, as the items in a line differ
  // then.
  bool same = s != nullptr && lines.size() == rows.size() && built_columns_flags == layer_header_flags;
  for (std::size_t i = 0; same && i < rows.size(); ++i)
    same = lines[i]->get_string_id() == row_string_id(*rows[i].screen, *rows[i].row);
  if (same) {
    // The lines are widgets made by this same method, which is what the cast to container rests
    // on. In a line the id offset tells the lock toggle from the hide toggle, and the one slider
    // is alpha.
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (oglui::item* it : static_cast<oglui::container*>(lines[i])->get_items()) {
        const int offset = it->get_id() - ui_id_base;
        if (auto* t = dynamic_cast<oglui::toggle*>(it))
          t->set_value(offset == editor_item::row_lock ? rows[i].row->lock : rows[i].row->visible);
        else if (auto* slider = dynamic_cast<oglui::slider*>(it))
          slider->set_value(rows[i].row->alpha, true);
      }
    return;
  }
  layer_columns_w->delete_all_items(false);
  built_columns_flags = layer_header_flags;
  if (s == nullptr) return;
  const int row_height = data->si_layer_height > 0 ? data->si_layer_height : header_row_height;
  const int header_height = data->si_master_layer_height > 0 ? data->si_master_layer_height : row_height;
  // Sum of the heights so far, which is the next line's top. Screen rows and layer rows may differ
  // in height, so it cannot be had from the row number.
  int top = 0;
  for (const layer_row& r : rows) {
    const int height = is_header_layer(*r.row) ? header_height : row_height;
    const std::string string_id = row_string_id(*r.screen, *r.row);
    auto* line = new oglui::widget("row", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
    line->set_margin(0);
    line->set_scroll_bars(false, false);
    line->set_string_id(string_id);
    // Icons of 16 pixels from rows of 20 on; smaller rows keep 2 pixels free above and below.
    const int icon = height >= 20 ? 16 : std::max(height - 4, 4);
    int x = 0;
    // Puts an item at x, centred in height, and moves x on by its width and the gap. In a row of
    // 24 an icon of 16 lands at y = 4 and the alpha slider of 22 at y = 1. Lock sits at x = 0,
    // hide at 18, alpha at 36.
    const auto place = [&](oglui::item* it, int width, int item_height) {
      it->set_string_id(string_id);
      it->set_size(width, item_height);
      line->add_item(it);
      it->set_position_policy(0);
      it->set_position(x, (height - item_height) / 2);
      x += width + column_spacing;
    };
    if ((layer_header_flags & lock_hide_columns) != 0) {
      auto* lock = new oglui::toggle("Lock Layer", ui_id_base + editor_item::row_lock, r.row->lock);
      lock->set_style(39);
      // As in the header, switched on means that the layer is visible.
      auto* hide = new oglui::toggle("Hide Layer", ui_id_base + editor_item::row_hide, r.row->visible);
      hide->set_style(40);
      hide->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
      place(lock, transport_button_size, icon);
      place(hide, transport_button_size, icon);
    }
    if ((layer_header_flags & alpha_column) != 0) {
      auto* alpha = new oglui::slider("A", ui_id_base + editor_item::row_alpha, r.row->alpha, 0.0, 1.0);
      alpha->set_style(15);
      // An icon below 12 means a row lower than 16 pixels: a height of 16 gives 12 and keeps the
      // number, 15 gives 11 and drops it.
      if (icon < 12) alpha->set_show_value(false);
      place(alpha, alpha_width, std::max(height - 2, 1));
    }
    line->set_size(layer_columns_width(), height);
    layer_columns_w->add_item(line);
    line->set_position_policy(0);
    line->set_position(0, top);
    top += height;
  }
  // Never smaller than 1 by 1, even with no columns or no rows.
  layer_columns_w->set_size(std::max(layer_columns_width(), 1), std::max(top, 1));
}

// Refreshes style and tooltip of the existing entries without rebuilding them, so it can run when
// only the state of layers or clips has changed.
void time_line::update_layer_status_w() {
  show_data* data = get_show_data();
  if (layer_list_w == nullptr || window == nullptr || data == nullptr) return;
  const sequence* s = data->sequence_iface.get_current_sequence();
  if (s == nullptr) return;
  const std::vector<layer_row> rows = layer_rows_of(*s);
  // Differing counts mean the list was filled for other rows. Going on by index would put a status
  // on the wrong layer, so the entries wait for update_layer_list_w.
  if (static_cast<int>(rows.size()) != layer_list_w->get_row_count()) return;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    oglui::list_item* entry = layer_list_w->get_list_item(static_cast<int>(j));
    if (entry == nullptr) continue;
    const auto [style, tooltip] = layer_status(*data, *rows[j].screen, *rows[j].row);
    // Style and tooltip are written only when they differ, so an unchanged row is not touched.
    if (entry->get_style() != style) entry->set_style(style);
    if (entry->get_tooltip() != tooltip) entry->set_tooltip(tooltip);
  }
}

// Runs in a fixed order: tabs and icons, current tab, locks, then the areas. Each step builds on
// the one before, as the areas go into the page that is current by then.
void time_line::update_sequences_w() {
  show_data* data = get_show_data();
  if (sequences_tab_w == nullptr || data == nullptr) return;
  const sequence_interface& sequences = data->sequence_iface;
  const int count = static_cast<int>(sequences.sequences.size());
  // The composition icon of the skin marks the tabs of compositions; a
  // loaded skin without it is reported once, and the tabs are left as they
  // are until it is there. Without any skin (no pictures loaded) the tabs go
  // without icons.
  const bool toolkit = singleton<oglui::oglui_interface>::exists();
  oglui::skin_texture* picture = nullptr;
  // The toolkit test comes first in the chain, so editor_ui is not called while the singleton is
  // missing.
  const bool skin_loaded = toolkit && editor_ui().get_skin().get_texture_count() > 0;
  const bool icon_present =
      skin_loaded && editor_ui().get_skin().find_texture(picture, composition_icon_style, oglui::skin_state_free) &&
      picture != nullptr;
  if (skin_loaded && !icon_present) {
    // Being static, the flag is shared by all timelines: the missing picture is reported once in a
    // run of the program, not once per editor.
    static bool reported = false;
    if (!reported) {
      reported = true;
      report_assertion(false, "tex != 0", editor_source, __LINE__,
                       "time_line::update_sequences_w() : skin_composition not present");
    }
  } else {
    // Drawn from the GL texture; without a GL context the tabs go without it.
    const gl::texture_rectangle* icon = icon_present ? editor_ui().find_skin_picture(composition_icon_style) : nullptr;
    // Sets the icon on a composition's tab and takes it away from a tab that has one but should
    // not, such as after the sequence at that index changed.
    const auto mark = [&](int i, const sequence& s) {
      if (s.is_compo && icon != nullptr)
        sequences_tab_w->set_tab_icon(i, *icon);
      else if (sequences_tab_w->has_tab_icon(i))
        sequences_tab_w->clear_tab_icon(i);
    };
    // With the remembered and the real tab count both equal to the number of sequences, the pages
    // stay and only labels and icons follow. Reordered sequences take this path too, as their
    // names are written to the tabs by index.
    if (count == sequences_tab_count && sequences_tab_w->get_tab_count() == count) {
      for (int i = 0; i < count; ++i) {
        const sequence& s = *sequences.sequences[static_cast<std::size_t>(i)];
        if (oglui::container* page = sequences_tab_w->get_tab(i))
          if (page->get_label() != s.name) page->set_label(s.name);
        mark(i, s);
      }
    } else {
      // The areas go with no page: they are put into the new current page below.
      for (oglui::container* area : {center_area_w, secondary_area_w})
        if (area != nullptr && area->get_parent() != nullptr && area->get_parent() != window)
          area->get_parent()->remove_item(area, false);
      sequences_tab_w->remove_all_tabs();
      for (int i = 0; i < count; ++i) {
        const sequence& s = *sequences.sequences[static_cast<std::size_t>(i)];
        oglui::widget* page = sequences_tab_w->add_new_tab(s.name);
        page->set_margin(0);
        page->set_scroll_bars(false, false);
        page->set_size(1, 1);
        mark(i, s);
      }
      // Stored only after a rebuild, so that the next call can take the shorter path above.
      sequences_tab_count = count;
    }
  }
  // The index is checked against the tab count as well, because the tabs may have been left as
  // they were above and then be fewer than the sequences.
  const int current = sequences.get_current_sequence_index();
  if (current >= 0 && current != sequences_tab_w->get_current_tab_index() && current < sequences_tab_w->get_tab_count())
    sequences_tab_w->set_current_tab(current);
  // While the selection is locked the other tabs cannot be chosen.
  for (int i = 0; i < sequences_tab_w->get_tab_count(); ++i)
    sequences_tab_w->set_tab_enabled(i, !sequence_list_locked || i == current);
  // The tab menu's "Lock Selection" shows the show's lock.
  if (sequence_menu != nullptr)
    if (auto* lock = dynamic_cast<oglui::menu_toggle*>(sequence_menu->find_item(ui_id_base + 1859, oglui::type_any)))
      lock->set_value(data->is_current_sequence_selection_locked);
  // Must follow the choice of the current tab, since it asks the tab widget for that page. After a
  // rebuild this also gives the detached areas a parent again.
  place_center_area();
  sequences_tab_w->update_layout();
}

// Keeps the two areas in the page of the current tab. Without such a page, as when there are no
// sequences, they go into the window itself.
void time_line::place_center_area() {
  if (center_area_w == nullptr || window == nullptr || sequences_tab_w == nullptr) return;
  oglui::container* page = sequences_tab_w->get_current_tab();
  if (page == nullptr || page->get_parent() != sequences_tab_w) page = window;
  bool moved = false;
  // Moved only when the page changed: taking the area out under a drag would end it.
  for (oglui::container* area : {center_area_w, secondary_area_w}) {
    if (area == nullptr || area->get_parent() == page) continue;
    if (area->get_parent() != nullptr) area->get_parent()->remove_item(area, false);
    page->add_item(area);
    area->set_position_policy(0);
    moved = true;
  }
  // Sizes are worked out again only after a move, because the new parent may have another size.
  if (moved) update_widget_sizes();
}

// Passes the current sequence's length on to whatever shows or limits time. It has to run again
// when the duration or the current sequence changes, as the widgets hold copies.
void time_line::update_duration_w() {
  show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (s == nullptr || window == nullptr) return;
  const std::int64_t frames = s->duration.to_frames();
  // The sliders are looked up by id each time, and one that is absent or of another type is
  // skipped.
  for (int offset : {editor_item::current_time, editor_item::region_in, editor_item::region_out})
    if (auto* slider = dynamic_cast<oglui::slider_ltc*>(window->find_item(ui_id_base + offset, oglui::type_any)))
      slider->set_max_value(static_cast<double>(frames));
  // The two push sliders belong to a window of their own, so they are searched for there and only
  // while it exists.
  if (push_window != nullptr)
    for (int offset : {editor_item::push_reference, editor_item::push_offset})
      if (auto* slider = dynamic_cast<oglui::slider_ltc*>(push_window->find_item(ui_id_base + offset, oglui::type_any)))
        slider->set_max_value(static_cast<double>(frames));
  if (time_bar != nullptr) time_bar->set_max_time_frame(s->duration);
  if (timeline_widget != nullptr) timeline_widget->show_duration = frames;
}

// Applies the kept search text to the current sequence, which is needed when another sequence
// becomes current or its screens change.
void time_line::update_screen_filter() {
  show_data* data = get_show_data();
  if (sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr)
    apply_screen_filter(*s, search_filter);
}

// Tells whether names and clip rows still stand for the same layers in the same order. Swapping
// two layers keeps the counts but changes an id at a row, so the answer is false. Names, styles
// and values are not compared: after a rename it is still true.
bool time_line::layer_rows_follow_the_show() const {
  const show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (s == nullptr || timeline_widget == nullptr || layer_list_w == nullptr) return false;
  const std::vector<layer_row> rows = layer_rows_of(*s);
  const std::vector<oglui::layer_widget*> clip_rows = timeline_widget->get_rows();
  // Equal counts make the indexing in the loop valid for both widgets.
  if (clip_rows.size() != rows.size() || layer_list_w->get_row_count() != static_cast<int>(rows.size())) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const oglui::list_item* entry = layer_list_w->get_list_item(static_cast<int>(i));
    if (clip_rows[i]->layer_id != rows[i].row->id || entry == nullptr ||
        entry->get_string_id() != row_string_id(*rows[i].screen, *rows[i].row))
      return false;
  }
  return true;
}

bool time_line::is_window_displayed() const {
  // The toolkit's existence is tested before the window is asked, so is_displayed is not called
  // once the interface is gone.
  return window != nullptr && singleton<oglui::oglui_interface>::exists() && window->is_displayed();
}

}  // namespace oxel::show
