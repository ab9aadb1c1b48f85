// The Clip Editor's pages of Proxy and Virtual Projector clips: the source
// layer each shows, the Proxy's "draw only in composer" and the projector's
// scaling, shadows, shading and virtual camera; and the Proxy page's edits.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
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
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {

namespace {

// For pages, rows and lines that are never looked up by id; the pages are reached through
// kind_pages_ instead.
constexpr int proxy_anonymous = oglui::invalid_id;
constexpr int projector_page_width = 425;
constexpr int proxy_source_item = 50643040;
constexpr int draw_only_in_composer_item = 50643041;
// Both kinds of clip keep their source in state.fs1, but each page has a combo with an id of its
// own.
constexpr int projector_source_item = 137;
constexpr int projector_scaling_item = 202;
constexpr int projector_camera_list_item = 3075;
constexpr int projector_shadows_item = 3089;
constexpr int projector_shading_item = 3090;
constexpr int projector_camera_row_width = 405;
// The camera list leaves this much of the page area's height below it.
constexpr int projector_camera_list_margin = 100;

// The builders get a bare page, fill it and then hand it to page_area_w_. With margin and spacing
// at 0, the items lie directly against each other.
oglui::widget* proxy_stacked_page() {
  auto* page = new oglui::widget("", proxy_anonymous, true, false, true);
  page->set_margin(0);
  page->set_spacing(0);
  page->set_layout_mode(0);
  return page;
}

// A source combo holds "No source" and the candidates; it is refilled only
// when their ids differ, so a renamed layer keeps its text until then.
// Answers whether it was refilled.
bool proxy_fill_source_combo(oglui::combo& c, const std::vector<std::pair<std::string, int>>& candidates) {
  // The extra one is the "No source" row at index 0 with id -1. Candidates 7 and 9 match only a
  // combo holding -1, 7, 9 in that order, so a mere reordering refills it too. The count is
  // compared first, so get_item is not asked for a row that isn't there.
  bool same = c.get_item_count() == static_cast<int>(candidates.size()) + 1 && c.get_item(0)->id == -1;
  for (std::size_t k = 0; same && k < candidates.size(); ++k)
    same = c.get_item(static_cast<int>(k) + 1)->id == candidates[k].second;
  // Leaving an unchanged combo alone lets the updates run often without rebuilding its items. Both
  // update methods select the source again after this call, whether or not it refilled.
  if (same) return false;
  c.clear();
  c.add_item(oglui::combo_item("No source", -1));
  for (const auto& [text, id] : candidates) c.add_item(oglui::combo_item(text, id));
  return true;
}

// The source combo's selection shows the clip's source; a source that is no
// candidate shows none, and the clip keeps it.
void proxy_select_source(oglui::combo& c, int layer_id) {
  // Id and index differ here: a layer id of -1 selects the "No source" row, while index -1 selects
  // no row at all.
  if (!c.set_selected_by_id(layer_id)) c.set_selected_index(-1);
}

}  // namespace

// Does nothing without a window or a page area, or when the page already exists, so it can be
// called repeatedly without adding a second page. The items start with neutral values;
// update_proxy_properties_w brings in those of the clip.
void layer_interface::build_proxy_properties_w() {
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_proxy) != nullptr) return;
  oglui::widget* page = proxy_stacked_page();
  auto* source = new oglui::combo("Proxy source selection", ui_id_base + proxy_source_item);
  source->set_size(200, source->get_height());
  source->set_dropdown_max_height(300);
  // The only row until the first update. If there are no candidates then, the combo already
  // matches and is not refilled.
  source->add_item(oglui::combo_item("No source", -1));
  page->add_item(source);
  auto* draw_only = new oglui::toggle("draw only in composer", ui_id_base + draw_only_in_composer_item, false);
  draw_only->set_size(200, draw_only->get_height());
  page->add_item(draw_only);
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_proxy] = page;
}

// Copies the state of the one selected clip into the page. Without a current sequence, a current
// sub-sequence, one for screen -1 and a single selected clip, it returns early and the page keeps
// showing its earlier values.
void layer_interface::update_proxy_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_proxy);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  sub_sequence* current = seq->get_current_sub_sequence();
  if (current == nullptr || seq->find_sub_sequence_by_screen(-1) == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  auto* source = oglui::find_typed_item<oglui::combo>(page, ui_id_base + proxy_source_item, oglui::type_combo);
  // The candidates are only gathered for a clip that lies in a layer of this sequence. The toggle
  // further down needs no layer and is set either way.
  if (source != nullptr && seq->find_layer_of_container(clip) != nullptr) {
    // The edit handlers find their clip by decoding the string_id of the event. A refill creates
    // new combo items, so the whole page is given the id of the current selection again; without
    // it an edit could not be traced to its clip.
    if (proxy_fill_source_combo(*source, get_source_candidates(*seq, clip)))
      page->set_string_id_recursive(encode_selection_item(seq->id, current->id, clip->id, clip->state.mm, -1, -1),
                                    true, true);
    proxy_select_source(*source, clip->state.fs1);
  }
  page->set_toggle_value_by_id(ui_id_base + draw_only_in_composer_item, clip->state.pd, false);
}

// True means the event belonged to this page, even if its handler found no clip and changed
// nothing. False leaves it for others to handle.
bool layer_interface::on_proxy_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset == proxy_source_item) {
    on_proxy_source_event(e);
    return true;
  }
  if (offset == draw_only_in_composer_item) {
    on_proxy_draw_only_in_composer_event(e);
    return true;
  }
  return false;
}

// The clip comes from the event's string_id and not from the current selection, so the edit
// reaches the clip the page was showing. An id that decodes to no sequence or no clip is ignored,
// and of several clips only the first is changed.
void layer_interface::on_proxy_source_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  // Recorded before the write, while the clip still holds its old source. Moving it below would
  // record the state after the change.
  record_labelled_edit(item, e, e.event_name.c_str());
  // This has to be an item id and not a row number, since proxy_select_source later looks fs1 up
  // by id. Choosing "No source" therefore stores -1.
  clip.state.fs1 = e.i_value;
  // The media name changes together with the source, so the clip isn't left with the name of the
  // former one.
  item.seq->set_container_media_name(clip.id, e.s_value, false);
  call_update_callback_ids(1, 6u);
}

void layer_interface::on_proxy_draw_only_in_composer_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  // As with the source, the record is taken before the flag changes. Neither a media name nor an
  // update callback is involved here.
  record_labelled_edit(item, e, e.event_name.c_str());
  item.containers.front()->state.pd = e.b_value;
}

// Builds the page once, under the same conditions as the Proxy's page. The candidates and cameras
// are still missing afterwards; update_virtual_projector_properties_w fills them in.
void layer_interface::build_virtual_projector_properties_w() {
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_virtual_projector) != nullptr) return;
  const int base = ui_id_base;
  oglui::widget* page = proxy_stacked_page();
  auto* source = new oglui::combo(" ", base + projector_source_item);
  // Equal minimum and maximum widths pin the combo to the page's width, while its height limits
  // stay as they were.
  source->set_min_size(projector_page_width, source->get_min_size().y());
  source->set_max_size(projector_page_width, source->get_max_size().y());
  source->set_dropdown_max_height(300);
  source->add_item(oglui::combo_item("No source", -1));
  page->add_item(source);
  auto* row = new oglui::widget("", proxy_anonymous, true, false, true);
  row->set_layout_mode(1);
  auto* scaling = new oglui::combo("Scaling Quality", base + projector_scaling_item);
  // The ids 0 to 2 must match what the update passes to set_selected_by_id from the clip's value
  // 144; a changed id would leave the stored quality without its row.
  scaling->add_item(oglui::combo_item("Scaling Low", 0));
  scaling->add_item(oglui::combo_item("Scaling Normal", 1));
  scaling->add_item(oglui::combo_item("Scaling High", 2));
  row->add_item(scaling);
  page->add_item(row);
  auto* shadows = new oglui::toggle("Enable Shadows", base + projector_shadows_item, false);
  shadows->set_size(projector_page_width, shadows->get_height());
  page->add_item(shadows);
  auto* shading = new oglui::slider("Normal Shading", base + projector_shading_item, 0.0, 0.0, 1.0);
  shading->set_size(projector_page_width, shading->get_height());
  page->add_item(shading);
  page->add_item(new oglui::line(projector_page_width, 8, 1.0f, false, proxy_anonymous));
  auto* cameras = new oglui::list("Select Virtual Projector", base + projector_camera_list_item, true, true, true);
  cameras->set_selection_mode(1);
  page->add_item(cameras);
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_virtual_projector] = page;
}

// Shows the selected clip's state on the page. Unlike the Proxy's update it also needs the scene
// graph, and without one it leaves even the source and the toggles untouched.
void layer_interface::update_virtual_projector_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_virtual_projector);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  // 1. The selection and the scene.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  if (seq->find_sub_sequence_by_screen(-1) == nullptr || seq->get_current_sub_sequence() == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  sg::scene_graph* scene = data_->sequence_iface.scene_graph;
  if (scene == nullptr) return;
  // 2. The virtual cameras.
  if (auto* cameras = oglui::find_typed_item<oglui::list>(page, ui_id_base + projector_camera_list_item, oglui::type_list)) {
    // Ids and labels are parallel lists, matched by position; the loop below ends at the shorter
    // one.
    const std::vector<int> ids = scene->get_virtual_camera_ids();
    const std::vector<std::string> labels = scene->get_virtual_camera_labels();
    // The height follows the page area at each update: an area 600 high gives a list of 500.
    cameras->set_size(projector_page_width, page_area_w_->get_height() - projector_camera_list_margin);
    cameras->set_items_size(projector_camera_row_width, cameras->get_items_size().y());
    // Only the number of rows decides. With 3 rows and 4 labels the list is cleared and filled
    // anew; with 3 and 3 the rows stay and just get their current labels, so a renamed camera
    // shows up without a rebuild.
    const bool rebuild = cameras->get_row_count() != static_cast<int>(labels.size());
    if (rebuild) cameras->clear();
    // Cleared first, so that no row stays marked from the previous clip when no camera has the id
    // in state.vri.
    cameras->select_item(-1);
    for (std::size_t i = 0; i < labels.size() && i < ids.size(); ++i) {
      const sg::primitive* camera = scene->get_primitive(ids[i]);
      if (camera == nullptr) continue;
      if (rebuild) cameras->add_item(new oglui::list_item(labels[i], -1));
      else if (oglui::list_item* row = cameras->get_list_item(static_cast<int>(i))) row->set_label(labels[i]);
      if (camera->get_id() == clip->state.vri) cameras->select_item(static_cast<int>(i));
    }
  }
  // 3. The source layer, and the FX Stack page's snap follows it.
  if (auto* source = oglui::find_typed_item<oglui::combo>(page, ui_id_base + projector_source_item, oglui::type_combo)) {
    proxy_fill_source_combo(*source, get_source_candidates(*seq, clip));
    proxy_select_source(*source, clip->state.fs1);
  }
  // Outside the combo's block on purpose of its input: it needs only the clip's layer id, so it
  // runs even if the page has no source combo.
  update_snap_to_source_toggle(clip->state.fs1);
  // 4. Scaling, shadows and shading.
  if (auto* scaling = oglui::find_typed_item<oglui::combo>(page, ui_id_base + projector_scaling_item, oglui::type_combo))
    scaling->set_selected_by_id(static_cast<int>(clip->get_default_value(144)));
  page->set_toggle_value_by_id(ui_id_base + projector_shadows_item, clip->state.vrs, false);
  page->set_slider_value(ui_id_base + projector_shading_item, clip->state.vra, false);
}

}  // namespace oxel::show
