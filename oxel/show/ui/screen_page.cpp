// The Clip Editor's page of a Screen clip: the settings of the sub-sequence
// that holds it and of its screen (render resolution, post processing, the
// input screen, the screen object's metadata) and the sub-sequence's own
// clock with its transport, time code and region triggers; and its edits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/time_region.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// Creates the page once, refreshes it from the show's data and writes the user's edits back to
// that data. All three steps meet in the item numbers below, added to the window's id base. The
// refresh starts from the selected clip and finds the sub-sequence that holds it; an edit finds
// its target through the event's text instead. Edits change the data and not the other widgets, so
// their effects, such as the clock group appearing, show with the next refresh. An undo record is
// taken before the change.
constexpr int screen_page_anonymous = oglui::invalid_id;
constexpr int screen_width_item = 1109;
constexpr int screen_height_item = 1110;
constexpr int screen_post_processing_item = 1111;
constexpr int screen_input_item = 1112;
constexpr int screen_internal_time_item = 1239;
constexpr int screen_internal_enabled_item = 1240;
constexpr int screen_speed_item = 1241;
constexpr int screen_play_item = 1242;
constexpr int screen_pause_item = 1243;
constexpr int screen_next_key_item = 1244;
constexpr int screen_previous_key_item = 1245;
constexpr int screen_regions_item = 1246;
constexpr int screen_internal_group_item = 1247;
constexpr int screen_time_code_item = 1352;
constexpr int screen_time_code_enable_item = 1353;
constexpr int screen_auto_play_item = 1356;
constexpr int screen_auto_pause_item = 1357;
constexpr int screen_metadata_item = 50863202;
constexpr int screen_region_row_width = 400;

// An empty title gives a plain layout box without margin or spacing, so nested boxes add no gaps;
// a titled one gets 2 of each.
oglui::widget* screen_page_box(const std::string& title, int id, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, !title.empty(), true);
  w->set_margin(title.empty() ? 0 : 2);
  w->set_spacing(title.empty() ? 0 : 2);
  w->set_layout_mode(layout_mode);
  return w;
}

// The boxes have no id of their own: the box holding the item of `id`.
oglui::item* screen_page_box_of(oglui::container* page, int id, int type) {
  // Gives null when the page or the item is absent, and callers test for it before they show or
  // hide the box.
  oglui::item* it = page != nullptr ? page->find_item(id, type) : nullptr;
  return it != nullptr ? it->get_parent() : nullptr;
}

// Every other sub-sequence whose screen takes content (the surface flag the
// sequence keeps from its scene object) can be this one's input.
std::vector<const sub_sequence*> screen_page_inputs(const sequence& seq, const sub_sequence& part) {
  std::vector<const sub_sequence*> out;
  // The part itself is left out, so a screen is not offered as its own input. The pointers are
  // borrowed from the sequence and serve for one refresh.
  for (const sub_sequence* other : seq.get_sub_sequences())
    if (other != nullptr && other != &part && other->surface_flag) out.push_back(other);
  return out;
}

}  // namespace

// Does nothing once a page for this kind exists, so it can be called again without making a second
// one. The values given to the controls here are placeholders that the refresh replaces.
void layer_interface::build_screen_properties_w() {
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_master) != nullptr) return;
  const int base = ui_id_base;
  oglui::widget* page = screen_page_box("", screen_page_anonymous, 0);

  // 1. The screen's settings.
  oglui::widget* settings = screen_page_box("", screen_page_anonymous, 1);
  oglui::widget* left = screen_page_box("", screen_page_anonymous, 0);
  auto* post = new oglui::toggle("Post Processing Rendering", base + screen_post_processing_item, false);
  post->set_size(200, post->get_height());
  left->add_item(post);
  oglui::widget* resolution = screen_page_box("Render Resolution (px)", screen_page_anonymous, 0);
  // Width and height share one setup; both run from 100 to 8096 and show no decimals.
  for (const auto& [text, id] : {std::pair{"Width", screen_width_item}, {"Height", screen_height_item}}) {
    auto* s = new oglui::slider(text, base + id, 0, 100, 8096);
    s->set_size(200, s->get_height());
    s->set_precision(0);
    resolution->add_item(s);
  }
  left->add_item(resolution);
  oglui::widget* input = screen_page_box("Input Screen Texture", screen_page_anonymous, 0);
  auto* screens = new oglui::combo("Screen Name", base + screen_input_item);
  screens->set_size(200, screens->get_height());
  // The refresh counts this entry along with the inputs, and a linked_id of -1 selects it.
  screens->add_item(oglui::combo_item("Not Linked", -1));
  input->add_item(screens);
  left->add_item(input);
  settings->add_item(left);
  oglui::widget* search = screen_page_box("Search Meta Data", screen_page_anonymous, 0);
  auto* metadata = new oglui::label("", base + screen_metadata_item);
  metadata->set_editable(true);
  metadata->set_text_mode(2);
  metadata->set_alignment(1, 1);
  metadata->set_style(15);
  metadata->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
  metadata->set_size(200, 100);
  search->add_item(metadata);
  settings->add_item(search);
  page->add_item(settings);

  // 2. The own clock's switch.
  auto* enabled = new oglui::toggle("Internal Time Enabled", base + screen_internal_enabled_item, false);
  enabled->set_size(400, enabled->get_height());
  page->add_item(enabled);

  // 3. The own clock.
  oglui::widget* group = screen_page_box("", base + screen_internal_group_item, 0);
  oglui::widget* clock_row = screen_page_box("", screen_page_anonymous, 1);
  oglui::widget* times = screen_page_box("", screen_page_anonymous, 0);
  // The range is empty until the refresh sets the maximum from the sequence's duration.
  auto* internal = new oglui::slider_ltc("Internal Time", base + screen_internal_time_item, 0, 0, 0);
  internal->set_size(200, 16);
  times->add_item(internal);
  auto* speed = new oglui::slider("speed", base + screen_speed_item, 0, -5, 5);
  speed->set_size(200, speed->get_height());
  times->add_item(speed);
  clock_row->add_item(times);
  oglui::widget* transport = screen_page_box("", screen_page_anonymous, 1);
  auto* previous = new oglui::button("previous key", base + screen_previous_key_item);
  previous->set_style(30);
  transport->add_item(previous);
  // Play and Pause are toggles rather than buttons, so that the refresh can show which state the
  // clock is in.
  auto* play = new oglui::toggle("Play", base + screen_play_item, false);
  play->set_style(25);
  transport->add_item(play);
  auto* pause = new oglui::toggle("Pause", base + screen_pause_item, false);
  pause->set_style(28);
  transport->add_item(pause);
  auto* next = new oglui::button("next key", base + screen_next_key_item);
  next->set_style(31);
  transport->add_item(next);
  clock_row->add_item(transport);
  group->add_item(clock_row);
  oglui::widget* code_row = screen_page_box("", screen_page_anonymous, 1);
  code_row->add_item(new oglui::label("Time Code : ", screen_page_anonymous));
  // Starts without entries; the refresh lists the show's time codes in it.
  auto* codes = new oglui::combo("Time Code", base + screen_time_code_item);
  codes->set_size(140, codes->get_height());
  code_row->add_item(codes);
  code_row->add_item(new oglui::toggle("Enable", base + screen_time_code_enable_item, false));
  group->add_item(code_row);
  oglui::widget* auto_row = screen_page_box("", screen_page_anonymous, 1);
  auto_row->add_item(new oglui::toggle("Auto Play", base + screen_auto_play_item, false));
  auto_row->add_item(new oglui::toggle("Auto Pause", base + screen_auto_pause_item, false));
  group->add_item(auto_row);
  auto* regions = new oglui::list("Regions Trigger", base + screen_regions_item, true, true, true);
  regions->set_items_size(screen_region_row_width, 16);
  // Minimum and maximum width are equal, which fixes the width: 400 plus the spacing on both
  // sides, 404 for a spacing of 2. The height may still grow to 160.
  regions->set_max_size(screen_region_row_width + 2 * regions->get_spacing(), 160);
  regions->set_min_size(screen_region_row_width + 2 * regions->get_spacing(), regions->get_height());
  regions->set_selection_mode(1);
  group->add_item(regions);
  // Hidden at first; it appears when a refresh meets a sub-sequence with its own clock switched
  // on.
  group->set_visible(false);
  page->add_item(group);

  page_area_w_->add_item(page);
  // This entry is what the test at the top finds on the next call, and what the refresh takes as
  // its page.
  kind_pages_[clip_kind_master] = page;
}

// Works from the selection down: current sequence, single selected clip, the sub-sequence holding
// it. When one of them is absent, it returns early and the page keeps what it last showed.
void layer_interface::update_screen_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_master);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  const int base = ui_id_base;
  // 1. The selection and the sub-sequence holding it.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  // The clip is selected, but the page edits its holder, so two clips in the same sub-sequence
  // show the same settings.
  sub_sequence* part = seq->find_sub_sequence_of_container(clip->id);
  if (part == nullptr) return;
  time_engine& clock = part->get_time_engine();
  // 2. The own clock's switch and the time code options.
  if (oglui::item* group = page->find_item(base + screen_internal_group_item, oglui::type_widget))
    if (group->is_visible() != part->ite) group->set_visible(part->ite);
  page->set_toggle_value_by_id(base + screen_internal_enabled_item, part->ite, false);
  page->set_toggle_value_by_id(base + screen_time_code_enable_item, part->itc_enable, false);
  page->set_toggle_value_by_id(base + screen_auto_play_item, part->itc_aplay, false);
  page->set_toggle_value_by_id(base + screen_auto_pause_item, part->itc_apause, false);
  // 3. The own clock.
  if (part->ite) {
    const double speed = clock.get_play_speed();
    // Exactly one of the two is lit: Play for any speed other than 0, backwards included, and
    // Pause for 0.
    page->set_toggle_value_by_id(base + screen_play_item, speed != 0.0, false);
    page->set_toggle_value_by_id(base + screen_pause_item, speed == 0.0, false);
    if (auto* s = oglui::find_typed_item<oglui::slider>(page, base + screen_speed_item, oglui::type_slider))
      s->set_value(speed, true);
    // Kept for the whole refresh, so the time slider and the region selection below agree even
    // while the clock runs.
    const timing::time now = clock.get_current_time();
    if (auto* s = oglui::find_typed_item<oglui::slider_ltc>(page, base + screen_internal_time_item, oglui::type_slider_ltc)) {
      // The maximum goes first, as the slider was built with a maximum of 0 and the value has to
      // fit the new range.
      s->set_max_value(static_cast<double>(seq->duration.to_frames()));
      s->set_value(static_cast<double>(now.to_frames()), true);
    }
    if (auto* codes = oglui::find_typed_item<oglui::combo>(page, base + screen_time_code_item, oglui::type_combo)) {
      const auto& inputs = data_->time_codes.time_codes;
      // Compares the number of entries and then the ids in order. Ids 1, 2, 3 against 1, 2, 3 need
      // only new names; against 1, 2, 4 the list is emptied and filled again. Entries that still
      // match are thus not recreated at each refresh.
      bool same = codes->get_item_count() == static_cast<int>(inputs.size());
      if (same) {
        int k = 0;
        for (const auto& [id, code] : inputs) {
          same = same && codes->get_item(k)->id == id;
          ++k;
        }
      }
      if (!same) codes->clear();
      int k = 0;
      for (const auto& [id, code] : inputs) {
        // A null entry gets an empty name but keeps its place, so that index k goes on matching
        // the map's order.
        const std::string name = code ? code->name : std::string();
        if (same)
          codes->set_item_name(k, name);
        else
          codes->add_item(oglui::combo_item(name, id));
        ++k;
      }
      // An id that is no longer in the list leaves the combo without a selection; the stored id is
      // not changed.
      if (!codes->set_selected_by_id(part->itc_id)) codes->set_selected_index(-1);
    }
    // The regions of the current sequence's root, not followed into a composition.
    const sequence* unfollowed = data_->sequence_iface.get_current_sequence(false);
    const sub_sequence* root = unfollowed != nullptr ? unfollowed->find_sub_sequence_by_screen(-1) : nullptr;
    auto* regions = oglui::find_typed_item<oglui::list>(page, base + screen_regions_item, oglui::type_list);
    if (regions != nullptr && root != nullptr) {
      const std::vector<time_region>& list = root->regions;
      // With an equal count the rows are relabelled in place and the selection follows the clock.
      // With another count the rows are made anew, and the region triggered last is selected.
      if (regions->get_row_count() == static_cast<int>(list.size())) {
        // Cleared before the search, so a clock that stands outside all regions leaves no row
        // selected.
        regions->select_item(-1);
        for (std::size_t i = 0; i < list.size(); ++i) {
          oglui::list_item* row = regions->get_list_item(static_cast<int>(i));
          if (row == nullptr) continue;
          row->set_label(list[i].name);
          row->set_custom_id(list[i].id);
          // The start belongs to the region and the end does not: with start 100 and duration 50,
          // frame 149 selects the row and frame 150 does not.
          if (!(now < list[i].start) && now < list[i].start + list[i].duration)
            regions->select_item(static_cast<int>(i));
        }
      } else {
        regions->clear();
        // The region's id goes into the row because the selection event hands it back as
        // caller_id.
        for (const time_region& r : list) regions->add_item(new oglui::list_item(r.name, r.id));
        regions->select_item(-1);
        for (std::size_t i = 0; i < list.size(); ++i)
          if (list[i].id == part->triggered_region_id) regions->select_item(static_cast<int>(i));
      }
    }
  }
  // 4. The screen object's metadata.
  const bool has_screen = part->screen_id != -1;
  if (oglui::item* box = screen_page_box_of(page, base + screen_metadata_item, oglui::type_label)) {
    if (box->is_visible() != has_screen) box->set_visible(has_screen);
  }
  if (auto* text = oglui::find_typed_item<oglui::label>(page, base + screen_metadata_item, oglui::type_label)) {
    sg::scene_graph* scene = data_->sequence_iface.scene_graph;
    // Null without a scene, without a screen, or when the scene does not know the id; the field is
    // then disabled and its text left alone.
    sg::object* object = scene != nullptr && has_screen ? scene->get_object_primitive(part->screen_id) : nullptr;
    text->set_enabled(object != nullptr);
    // Text is replaced only when it differs and nobody is typing in it; otherwise a refresh would
    // overwrite a half-written entry.
    if (object != nullptr && !text->is_editing() && text->get_label() != object->get_smd())
      text->apply_text(object->get_smd());
  }
  // 5. The resolution and post processing.
  const std::pair<int, int> size = seq->get_screen_resolution(part->screen_id);
  if (auto* s = oglui::find_typed_item<oglui::slider>(page, base + screen_width_item, oglui::type_slider))
    s->set_value(size.first, true);
  if (auto* s = oglui::find_typed_item<oglui::slider>(page, base + screen_height_item, oglui::type_slider))
    s->set_value(size.second, true);
  page->set_toggle_value_by_id(base + screen_post_processing_item, part->has_master_layer_pass(), false);
  // 6. The input screen.
  if (oglui::item* box = screen_page_box_of(page, base + screen_input_item, oglui::type_combo)) {
    if (box->is_visible() != has_screen) box->set_visible(has_screen);
  }
  if (auto* screens = oglui::find_typed_item<oglui::combo>(page, base + screen_input_item, oglui::type_combo)) {
    const std::vector<const sub_sequence*> inputs = screen_page_inputs(*seq, *part);
    // The added 1 is the "Not Linked" entry: two possible inputs make three rows.
    if (screens->get_item_count() != static_cast<int>(inputs.size()) + 1) {
      screens->clear();
      screens->add_item(oglui::combo_item("Not Linked", -1));
      for (const sub_sequence* other : inputs) screens->add_item(oglui::combo_item(other->name, other->id));
    }
    // A link to a screen that is not among the inputs shows as no selection, while linked_id keeps
    // its value.
    if (!screens->set_selected_by_id(part->linked_id)) screens->set_selected_index(-1);
  }
}

void layer_interface::on_sub_sequence_property_event(oglui::event& e) { on_screen_properties_event(e); }

// Decodes the event's text into a sequence and sub-sequence, records the old state for undo, then
// applies the one setting that the item number names. Without a sequence or sub-sequence the event
// is dropped before anything is recorded.
void layer_interface::on_screen_properties_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.sub == nullptr || data_ == nullptr) return;
  sub_sequence& part = *item.sub;
  // Taking the base off gives back the constants the controls were built with.
  const int offset = e.id - ui_id_base;
  // A slider records its drag once, on the event that starts it.
  const bool slider =
      e.type == oglui::type_slider || e.type == oglui::type_slider_ltc || e.type == oglui::type_slider_2d;
  // Must come before the switch, since the record has to hold the values from before the edit.
  // Events from the network are not recorded. For sliders, b_value marks the first event of a
  // drag, so a drag of fifty events gives one undo step; a toggle is recorded whether it goes on
  // or off.
  if (!e.network_event && (!slider || e.b_value))
    if (auto action = push_modify_screen_properties(part.id))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  time_engine& clock = part.get_time_engine();
  const auto seek = [&clock](const timing::time& t) { clock.set_time(t, 0); };
  switch (offset) {
    case screen_width_item: item.seq->set_screen_width(part.screen_id, static_cast<int>(e.d_value)); break;
    case screen_height_item: item.seq->set_screen_height(part.screen_id, static_cast<int>(e.d_value)); break;
    case screen_post_processing_item: part.set_master_layer_pass(e.b_value); break;
    case screen_input_item:
      part.linked_id = e.i_value;
      // Removing the link also resets the input state to 0; choosing another input leaves it as it
      // is.
      if (e.i_value == -1) part.linked_input_state = 0.0;
      break;
    case screen_internal_time_item: {
      timing::time t;
      // The slider's value is cut to a whole frame: 120.7 seeks to frame 120.
      t.from_frames(static_cast<std::int64_t>(e.d_value));
      seek(t);
      break;
    }
    case screen_internal_enabled_item:
      part.ite = e.b_value;
      // Switching in either direction first takes over the master clock's time and speed, so the
      // sub-sequence's clock begins in step with the show and not at a time left from earlier use.
      part.set_time(data_->master_clock.get_current_time());
      clock.set_play_speed(data_->master_clock.get_running_speed());
      break;
    case screen_speed_item: clock.set_play_speed(e.d_value); break;
    // The toggle's own value is not looked at: pressing Play while it is lit keeps the clock
    // running, and brings a speed of 2 back to 1.
    case screen_play_item: clock.set_play_speed(1.0); break;
    case screen_pause_item: clock.set_play_speed(0.0); break;
    case screen_next_key_item:
      // The search starts at the sub-sequence's own time, not the master's, and is given the
      // sequence's duration.
      seek(part.get_next_edge(clock.get_current_time(), false, false, item.seq->duration));
      break;
    case screen_previous_key_item:
      seek(part.get_previous_edge(clock.get_current_time(), false, false, item.seq->duration));
      break;
    case screen_regions_item: {
      // Other events of the list carry no new choice and are ignored, though they reach this
      // handler too.
      if (e.event_type != oglui::event_type::selection_changed) break;
      // Asks for the same unfollowed sequence as the refresh, so the region ids in the rows are
      // looked up in the list they came from.
      sequence* current = data_->sequence_iface.get_current_sequence(false);
      sub_sequence* root = current != nullptr ? current->find_sub_sequence_by_screen(-1) : nullptr;
      if (root == nullptr) break;
      // The id is stored even if the region is no longer found; the clock moves only if it is. The
      // refresh uses the stored id to select a row after it has rebuilt the list.
      part.triggered_region_id = e.caller_id;
      if (const time_region* r = root->find_region(e.caller_id)) seek(r->start);
      break;
    }
    // This and the three cases below just store the time code options; the clock is not touched
    // here.
    case screen_time_code_item: part.itc_id = e.i_value; break;
    case screen_time_code_enable_item: part.itc_enable = e.b_value; break;
    case screen_auto_play_item: part.itc_aplay = e.b_value; break;
    case screen_auto_pause_item: part.itc_apause = e.b_value; break;
    case screen_metadata_item: {
      sg::scene_graph* scene = data_->sequence_iface.scene_graph;
      // The metadata belongs to the scene object, not to the sub-sequence, so without a screen or
      // a scene there is nowhere to write it.
      if (part.screen_id == -1 || scene == nullptr) break;
      if (sg::object* object = scene->get_object_primitive(part.screen_id)) object->set_smd(e.s_value);
      break;
    }
    default: break;
  }
}

}  // namespace oxel::show
