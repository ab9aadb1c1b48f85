// The Clip Editor's page of an FX Graph clip: the graph it plays, a layer
// for each of the graph's texture sources, the values and keyframing of its
// numeric sources and the clip's scaling, snap and free-run parameters; and
// the handlers of the page's items.
#include <cstdint>
#include <memory>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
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

constexpr int anonymous = oglui::invalid_id;
constexpr int page_width = 425;
// Offsets from ui_id_base: build_fx_graph_properties_w gives base + offset to the items, and
// on_fx_graph_event subtracts the base again to see which item spoke.
constexpr int graph_combo = 40001;
constexpr int source_rows = 40002;
constexpr int source_label = 40003;
constexpr int source_combo = 40004;
constexpr int numeric_rows = 40005;
// The four offsets from here to keyframe_toggle must stay consecutive, since on_fx_graph_event
// accepts them as one range, 40006 to 40009.
constexpr int value_slider = 40006;
constexpr int value_text = 40007;
constexpr int value_toggle = 40008;
constexpr int keyframe_toggle = 40009;
constexpr int graph_sources_box = 40010;
// These three offsets lie outside what on_fx_graph_event accepts, so it returns false for their
// events; the page itself just builds the items and shows the clip's values in them.
constexpr int scaling_combo = 202;
constexpr int snap_toggle = 139;
constexpr int free_run_toggle = 179;
constexpr int link_icon_style = 79;

graph::graph_manager& graphs() { return *singleton<graph::graph_manager>::get_instance(); }

oglui::widget* box(const std::string& label, int id, int layout_mode, bool titled = false) {
  auto* w = new oglui::widget(label, id, true, titled, true);
  w->set_layout_mode(layout_mode);
  return w;
}

// Walks depth first and takes a child before its own children, so matches come back in display
// order. Rows repeat the same ids, and the texture source update relies on this order to pair the
// k-th label and k-th combo with the k-th module. A null holder gives an empty list.
std::vector<oglui::item*> children_with_id(const oglui::container* holder, int id) {
  std::vector<oglui::item*> found;
  if (holder == nullptr) return found;
  for (oglui::item* child : holder->get_items()) {
    if (child == nullptr) continue;
    if (child->get_id() == id) found.push_back(child);
    if (const oglui::container* inner = oglui::as_container(child))
      for (oglui::item* deeper : children_with_id(inner, id)) found.push_back(deeper);
  }
  return found;
}

// A combo holding exactly `entries`: refilled when the ids differ, relabelled otherwise.
void fill_combo(oglui::combo& c, const std::vector<std::pair<std::string, int>>& entries) {
  // Ids are compared by position, so a changed order counts as different: a combo with -1, 4, 9 is
  // refilled for -1, 9, 4. When they match, the items stay and just their texts are rewritten,
  // which covers a renamed graph or layer.
  bool same = c.get_item_count() == static_cast<int>(entries.size());
  for (int i = 0; same && i < c.get_item_count(); ++i) same = c.get_item(i)->id == entries[static_cast<std::size_t>(i)].second;
  if (!same) {
    c.clear();
    for (const auto& [text, id] : entries) c.add_item(oglui::combo_item(text, id));
    return;
  }
  for (int i = 0; i < c.get_item_count(); ++i) c.set_item_name(i, entries[static_cast<std::size_t>(i)].first);
}

const char* component_label(int components, int j) {
  static const char* const names[] = {"X", "Y", "Z"};
  // A single component needs no letter, and a fourth one (j = 3) has none, so both give an empty
  // label; the j < 3 test also keeps the index inside names.
  return components > 1 && j < 3 ? names[j] : "";
}

}  // namespace

std::int64_t layer_interface::graph_parameter_id(int module_id, int component) {
  // Each module owns a block of 256 ids: module 3, component 2 is the base + 770. A component must
  // stay within 0 to 255, because component 256 of module 3 would equal component 0 of module 4
  // (both the base + 1024). The multiplication is done in 64 bits so a large module id does not
  // overflow int.
  return fx_graph_parameter_base + 256 * static_cast<std::int64_t>(module_id) + component;
}

std::vector<std::pair<std::string, int>> layer_interface::get_source_candidates(
    const sequence& seq, const std::shared_ptr<layer_container>& clip) {
  std::vector<std::pair<std::string, int>> candidates;
  const sub_sequence* root = seq.find_sub_sequence_by_screen(-1);
  const sub_sequence* own = clip ? seq.find_sub_sequence_of_container(clip->id) : nullptr;
  const layer* holder = clip ? seq.find_layer_of_container(clip) : nullptr;
  // A null clip, a clip without a layer or sub-sequence, or a sequence without the sub-sequence of
  // screen -1 offers no layers; the caller then shows "No source" alone.
  if (root == nullptr || own == nullptr || holder == nullptr) return candidates;
  for (const layer* row : seq.get_layers_below(holder->id)) {
    // A clip in another sub-sequence also sees layers of the root one, and the prefix tells them
    // apart: row "Camera" of root "Main" reads "(Main) Camera". The pointer comparison makes sure
    // the row is the root's own layer and not another one with the same id. Clips in the root
    // itself get plain names.
    const bool from_root = own != root && root->find_layer(row->id) == row;
    candidates.emplace_back(from_root ? "(" + root->name + ") " + row->name : row->name, row->id);
  }
  return candidates;
}

void layer_interface::build_fx_graph_properties_w() {
  // An existing page is kept, so repeated calls do not build a second one.
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_fx_graph) != nullptr) return;
  const int base = ui_id_base;
  auto* page = new oglui::widget("", anonymous, true, false, true);
  page->set_margin(0);
  page->set_spacing(0);
  page->set_layout_mode(0);

  oglui::widget* graph_box = box("FX Graph", anonymous, 0, true);
  graph_box->set_layout_alignment(0, 0);
  graph_box->set_min_size(page_width, graph_box->get_min_size().y());
  graph_box->set_max_size(page_width, graph_box->get_max_size().y());
  oglui::widget* chooser = box("", anonymous, 1);
  chooser->add_item(new oglui::label("FX Graph : ", anonymous));
  chooser->add_item(new oglui::combo("FX Graphs", base + graph_combo));
  graph_box->add_item(chooser);
  oglui::widget* scaling_row = box("", anonymous, 1);
  auto* scaling = new oglui::combo("Scaling Quality", base + scaling_combo);
  // The item ids are the values of clip parameter 144, which update_fx_graph_properties_w casts to
  // int and selects by id; changing an id changes which stored value shows as which quality.
  scaling->add_item(oglui::combo_item("Scaling Low", 0));
  scaling->add_item(oglui::combo_item("Scaling Normal", 1));
  scaling->add_item(oglui::combo_item("Scaling High", 2));
  scaling_row->add_item(scaling);
  graph_box->add_item(scaling_row);
  oglui::widget* toggles = box("", anonymous, 1);
  toggles->add_item(new oglui::toggle("Snap To Source", base + snap_toggle, false));
  toggles->add_item(new oglui::toggle("Free Run", base + free_run_toggle, false));
  graph_box->add_item(toggles);
  page->add_item(graph_box);
  page->add_item(new oglui::line(page_width, 8, 1.0f, false, anonymous));

  oglui::widget* sources = box("Graph Sources", base + graph_sources_box, 0, true);
  sources->set_min_size(page_width, sources->get_min_size().y());
  sources->set_max_size(page_width, sources->get_max_size().y());
  // Both row holders start empty. update_fx_graph_properties_w finds them by id and has them
  // filled to suit the graph of the selected clip.
  sources->add_item(box("", base + source_rows, 0));
  sources->add_item(box("", base + numeric_rows, 0));
  page->add_item(sources);
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_fx_graph] = page;
}

void layer_interface::follow_graph_sources_with_snap(layer_container& clip) {
  update_snap_to_source_item(clip.state.fxts);
  // With no source linked the clip's snap goes off with its toggle.
  bool linked = false;
  // A layer id of -1 stands for "No source". A map such as {3: -1, 5: 12} counts as linked through
  // module 5, while an empty map counts as not linked.
  for (const auto& [module, layer_id] : clip.state.fxts.fxtsrcs) linked = linked || layer_id != -1;
  // Parameter 7 is written only where the clip already has a default keyframe for it, so this does
  // not introduce the parameter to a clip without one.
  if (!linked && clip.has_default_keyframe(7)) clip.set_default_value(7, 0.0);
}

// Works in two passes: the rows are rebuilt if their number is wrong, then every row is refreshed
// from the clip's links. The second pass runs each time, so renamed modules, new layers and
// changed links show without new widgets.
void layer_interface::update_fx_graph_texture_sources(oglui::container& rows, sequence& seq, int sub_id,
                                                      const std::shared_ptr<layer_container>& clip_ptr,
                                                      const graph::graph& g) {
  layer_container& clip = *clip_ptr;
  const std::vector<graph::graph_module*> modules = g.get_modules_of_type(graph::graph_module::texture_source_type);
  const auto rebuild = [&] {
    rows.delete_all_items(false);
    // The clip's links are rebuilt along with the rows: links of modules still in the graph keep
    // their layer, new modules start at -1 and those of vanished modules drop out. With links {3:
    // 12, 5: 8} and modules 3 and 7, the result is {3: 12, 7: -1}.
    std::map<int, int> kept;
    for (const graph::graph_module* m : modules) {
      oglui::widget* row = box("", anonymous, 1);
      row->add_item(new oglui::label(m->get_module_name(), ui_id_base + source_label));
      row->add_item(new oglui::combo(m->get_module_name(), ui_id_base + source_combo));
      rows.add_item(row);
      const auto found = clip.state.fxts.fxtsrcs.find(m->get_module_id());
      kept[m->get_module_id()] = found != clip.state.fxts.fxtsrcs.end() ? found->second : -1;
    }
    clip.state.fxts.fxtsrcs = std::move(kept);
    rows.update_layout();
  };
  if (static_cast<int>(rows.get_items().size()) != static_cast<int>(modules.size())) rebuild();
  // The items are collected after a possible rebuild, since that deletes the earlier rows and
  // pointers taken before it would dangle.
  const std::vector<oglui::item*> labels = children_with_id(&rows, ui_id_base + source_label);
  const std::vector<oglui::item*> combos = children_with_id(&rows, ui_id_base + source_combo);
  // Together the two checks mean all three lists have the same length, which the shared index k
  // below depends on. On a mismatch the rows are removed, so the next update finds a differing
  // count and builds them afresh.
  const bool counts_agree = OXEL_ASSERT(modules.size() == labels.size(), "texture_source_modules.size() == sources_lbl.size()") &&
                            OXEL_ASSERT(labels.size() == combos.size(), "sources_lbl.size() == sources_cb.size()");
  if (!counts_agree) {
    rows.delete_all_items(true);
  } else {
    std::vector<std::pair<std::string, int>> entries{{"No source", -1}};
    for (const auto& candidate : get_source_candidates(seq, clip_ptr)) entries.push_back(candidate);
    for (std::size_t k = 0; k < modules.size(); ++k) {
      labels[k]->set_label(modules[k]->get_module_name());
      auto* c = dynamic_cast<oglui::combo*>(combos[k]);
      if (c == nullptr) continue;
      fill_combo(*c, entries);
      // Looked up with find so that showing a module without a link does not add an entry to the
      // clip's map.
      const auto mapped = clip.state.fxts.fxtsrcs.find(modules[k]->get_module_id());
      c->set_selected_by_id(mapped != clip.state.fxts.fxtsrcs.end() ? mapped->second : -1);
      // The string id carries the clip and the module id back to on_fx_graph_event, which decodes
      // the module id as parameter_id. It is renewed on each update because the same combo serves
      // whichever clip is selected.
      c->set_string_id(encode_selection_item(seq.id, sub_id, clip.id, clip.state.mm, modules[k]->get_module_id(), -1));
    }
  }
}

// Keeps three levels in step with the graph: a titled box per numeric module, a row per component,
// and in each row the value item followed by its keyframe toggle. A level is rebuilt when its
// count differs; otherwise the widgets stay and take new values.
void layer_interface::update_fx_graph_numeric_sources(oglui::container& holder, sequence& seq, int sub_id,
                                                      layer_container& clip, const graph::graph& g) {
  std::vector<graph::graph_numeric_source_module*> modules;
  for (graph::graph_module* m : g.get_modules_of_type(graph::graph_module::numeric_source_family))
    if (auto* numeric = dynamic_cast<graph::graph_numeric_source_module*>(m)) modules.push_back(numeric);
  if (holder.get_items().size() != modules.size()) {
    holder.delete_all_items(false);
    for (std::size_t i = 0; i < modules.size(); ++i) holder.add_item(box("", anonymous, 0, true));
    holder.update_layout();
  }
  const std::vector<oglui::item*> boxes = holder.get_items();
  for (std::size_t i = 0; i < modules.size() && i < boxes.size(); ++i) {
    graph::graph_numeric_source_module& m = *modules[i];
    oglui::container* module_box = oglui::as_container(boxes[i]);
    if (module_box == nullptr) continue;
    if (module_box->get_label() != m.get_module_name()) module_box->set_label(m.get_module_name());
    const int components = m.get_component_count();
    // A box just created has no rows, so this also fills new boxes; a module going from one
    // component to three gets its rows replaced.
    if (static_cast<int>(module_box->get_items().size()) != components) {
      module_box->delete_all_items(false);
      for (int j = 0; j < components; ++j) {
        oglui::widget* row = box("", anonymous, 1);
        oglui::item* value_item = nullptr;
        // The item kind decides which event field on_fx_graph_event reads later: b_value for the
        // toggle, s_value for the integer's text and d_value for the slider.
        if (m.is_bool()) {
          value_item = new oglui::toggle(m.get_module_name(), ui_id_base + value_toggle, false);
        } else if (m.is_integer()) {
          auto* text = new oglui::label("", ui_id_base + value_text);
          text->set_editable(true);
          value_item = text;
        } else {
          auto* s = new oglui::slider(component_label(components, j), ui_id_base + value_slider, 0.0, m.get_min(j),
                                      m.get_max(j));
          s->set_precision(5);
          value_item = s;
        }
        value_item->set_size(200, 16);
        row->add_item(value_item);
        auto* link = new oglui::toggle("", ui_id_base + keyframe_toggle, false);
        link->set_style(link_icon_style);
        row->add_item(link);
        module_box->add_item(row);
      }
      module_box->update_layout();
    }
    const std::vector<oglui::item*> rows = module_box->get_items();
    for (int j = 0; j < components && j < static_cast<int>(rows.size()); ++j) {
      auto* row = oglui::as_container(rows[static_cast<std::size_t>(j)]);
      if (row == nullptr || row->get_items().size() < 2) continue;
      // The order in which the row was filled matters here: item 0 is the value, item 1 the
      // keyframe toggle.
      oglui::item* value_item = row->get_items()[0];
      auto* link = dynamic_cast<oglui::toggle*>(row->get_items()[1]);
      const std::int64_t p = graph_parameter_id(m.get_module_id(), j);
      // An "unlinked" component takes its value from the clip's keyframes at current_time instead
      // of from the graph's module. If the clip has no default keyframe for it, 0 is shown.
      const bool keyframed = clip.state.fxts.has_unlinked_source(p);
      double value = m.get_value(j);
      if (keyframed) {
        value = 0.0;
        if (clip.has_default_keyframe(p)) clip.get_keyframed_value(current_time, p, value);
      }
      if (auto* s = dynamic_cast<oglui::slider*>(value_item)) {
        s->set_value(value, true);
      } else if (auto* t = dynamic_cast<oglui::toggle*>(value_item)) {
        t->set_label(m.get_module_name());
        t->set_value(value != 0.0);
      } else {
        // What is neither slider nor toggle is the integer's text label; the cast drops the
        // fraction toward zero, so 7.9 shows as "7" and -2.7 as "-2".
        value_item->set_label(std::to_string(static_cast<long long>(value)));
      }
      if (link != nullptr) link->set_value(keyframed);
      // The component index goes in as the last part and comes back as key_id, so the handler can
      // tell the rows of one module apart. The value item and its toggle share the same string id
      // and differ by item id.
      const std::string sid = encode_selection_item(seq.id, sub_id, clip.id, clip.state.mm, m.get_module_id(), j);
      value_item->set_string_id(sid);
      if (link != nullptr) link->set_string_id(sid);
      // Enabled first, because an earlier pass for another clip or time may have disabled this
      // same widget. It is disabled again below if the component is unlinked and has keyframes
      // enabled, so its shown value then can't be edited here.
      value_item->set_enabled(true);
      const parameter_entry* state = clip.find_parameter_state(p);
      if (state != nullptr && state->keyframes_enabled) {
        value_item->set_contextual_menu(animation_menu);
        if (keyframed) value_item->set_enabled(false);
      } else {
        value_item->set_contextual_menu(animate_menu);
      }
    }
  }
}

void layer_interface::update_fx_graph_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_fx_graph);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  // 1. The selection.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  sub_sequence* current = seq->get_current_sub_sequence();
  // The sub-sequence of screen -1 is required as well because get_source_candidates can offer no
  // layers without it. Any of these early returns leaves the page showing what it last showed.
  if (current == nullptr || seq->find_sub_sequence_by_screen(-1) == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  // 2. The graph combo.
  graph::graph_manager& manager = graphs();
  if (auto* chooser = oglui::find_typed_item<oglui::combo>(page, ui_id_base + graph_combo, oglui::type_combo)) {
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < manager.get_graph_count(); ++i) {
      const graph::graph* g = manager.get_graph_by_index(i);
      entries.emplace_back(g->get_name(), g->get_id());
    }
    fill_combo(*chooser, entries);
    // A clip whose graph is not among the manager's graphs gets index -1, so the combo does not go
    // on showing the previous clip's graph.
    if (!chooser->set_selected_by_id(clip->state.fxts.fxtid)) chooser->set_selected_index(-1);
  }
  // 3. to 5. The graph's sources.
  const graph::graph* g = manager.find_graph_by_id(clip->state.fxts.fxtid);
  if (oglui::item* sources = page->find_item(ui_id_base + graph_sources_box, oglui::type_widget))
    sources->set_visible(g != nullptr);
  // Without a graph the rows are left alone as well as hidden, and the clip's source links are
  // kept, since rebuilding rows is what would prune them.
  if (g != nullptr) {
    if (auto* rows = oglui::as_container(page->find_item(ui_id_base + source_rows, oglui::type_widget)))
      update_fx_graph_texture_sources(*rows, *seq, current->id, clip, *g);
    if (auto* rows = oglui::as_container(page->find_item(ui_id_base + numeric_rows, oglui::type_widget)))
      update_fx_graph_numeric_sources(*rows, *seq, current->id, *clip, *g);
  }
  // 6. The clip's own parameters.
  if (auto* scaling = oglui::find_typed_item<oglui::combo>(page, ui_id_base + scaling_combo, oglui::type_combo))
    scaling->set_selected_by_id(static_cast<int>(clip->get_default_value(144)));
  // A disabled snap toggle is not written to, so it keeps the state it was given elsewhere, even
  // if parameter 7 says otherwise.
  if (auto* snap = oglui::find_typed_item<oglui::toggle>(page, ui_id_base + snap_toggle, oglui::type_toggle))
    if (snap->is_enabled()) snap->set_value(clip->get_default_value(7) > 0.5);
  if (auto* run = oglui::find_typed_item<oglui::toggle>(page, ui_id_base + free_run_toggle, oglui::type_toggle))
    run->set_value(clip->get_default_value(9) > 0.5);
}

void layer_interface::record_labelled_edit(const selection_item& item, const oglui::event& e, const char* label) {
  // Edits arriving over the network add no undo step here. The action covers the first container
  // of the item, which is also the one on_fx_graph_event changes.
  if (e.network_event || item.seq == nullptr || item.containers.empty()) return;
  if (auto action =
          push_modify_containers_action(item.seq->id, multiple_selection_item_id, {item.containers.front()->id}, label, false))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

// Returns false for ids it does not handle and true once the event is its own, even when nothing
// could be changed. The undo step is recorded before the clip is touched, and every edit ends by
// checking whether snap may stay on.
bool layer_interface::on_fx_graph_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset != graph_combo && offset != source_combo && (offset < value_slider || offset > keyframe_toggle))
    return false;
  const selection_item item = decode_selection_item(e.string_id);
  // The clip named by the string id may no longer be found; the event is then consumed without
  // effect.
  if (item.seq == nullptr || item.containers.empty()) return true;
  layer_container& clip = *item.containers.front();
  graph_link& link = clip.state.fxts;
  if (offset == graph_combo) {
    record_labelled_edit(item, e, "FX Graph Selection Changed");
    if (link.fxtid != e.i_value) {
      // The old token must be released while link.fxtid still names the old graph, and the new one
      // acquired after the id has changed. Choosing the same graph again leaves the token as it
      // is.
      singleton<graph::graph_manager>::get_instance()->release_user_token(link.fxtid, link.user_token);
      link.user_token.reset();
      link.fxtid = e.i_value;
      link.acquire_user_token();
    }
    follow_graph_sources_with_snap(clip);
    item.seq->set_container_media_name(clip.id, e.s_value, false);
    call_update_callback_ids(1, 6u);
    return true;
  }
  record_labelled_edit(item, e, "FX Graph Source Changed");
  if (offset == source_combo) {
    // "No source" arrives as -1 and is stored as such rather than erased, so the module keeps an
    // entry in the map.
    link.fxtsrcs[item.parameter_id] = e.i_value;
    follow_graph_sources_with_snap(clip);
    return true;
  }
  const int module_id = item.parameter_id;
  const int component = static_cast<int>(item.key_id);
  const std::int64_t p = graph_parameter_id(module_id, component);
  graph::graph* g = graphs().find_graph_by_id(link.fxtid);
  auto* module =
      dynamic_cast<graph::graph_numeric_source_module*>(g != nullptr ? g->find_module_by_id(module_id) : nullptr);
  // The component comes from a decoded string, so its range is checked before use; a value outside
  // 0 to 255 would address another module's parameter. A missing graph, or a module that is not
  // numeric, also skips the change.
  if (module != nullptr && component >= 0 && component < 256) {
    if (offset == keyframe_toggle) {
      if (e.b_value) {
        link.unlinked_sources.insert(p);
        // Turning the toggle off erases just the mark and leaves the keyframes, so turning it on
        // again finds the earlier ones and must not add a new default.
        if (!clip.has_default_keyframe(p)) clip.add_graph_default_keyframe(p);
      } else {
        link.unlinked_sources.erase(p);
      }
    } else {
      double value = e.d_value;
      if (offset == value_text) {
        try {
          // std::stoi reads the leading number, so "12abc" gives 12 and "3.7" gives 3; text
          // without a number, or one too large for int, throws and becomes 0.
          value = static_cast<double>(std::stoi(e.s_value));
        } catch (const std::exception&) {
          value = 0.0;
        }
      }
      if (offset == value_toggle) value = e.b_value ? 1.0 : 0.0;
      const float single = static_cast<float>(value);
      // An unlinked component is stored in this clip alone. Otherwise the value goes into the
      // graph's own module, found through the graph manager, so it is the graph that changes and
      // not the clip.
      if (link.has_unlinked_source(p)) clip.set_default_value(p, single);
      else module->set_value(component, single);
    }
  }
  follow_graph_sources_with_snap(clip);
  return true;
}

}  // namespace oxel::show
