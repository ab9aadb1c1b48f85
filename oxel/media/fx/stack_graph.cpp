/*
 * Turns a stack of effects into a node graph and tells the clip panel about such a graph through
 * interface events. The conversion builds one chain from a texture source through a module for
 * each usable effect to a texture output, then sends an event for the graph list. A separate
 * function posts the panel's settings one event at a time. Both address controls as offsets from
 * the caller's panel base id, and their events are dropped when no interface exists.
 */
#include "oxel/media/fx/stack_graph.h"

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// Clip panel controls.
constexpr int kind_control = 206;
constexpr int graph_control = 40001;
constexpr int scaling_control = 202;
constexpr int snap_to_source_control = 139;
constexpr int free_run_control = 179;
constexpr int source_control = 40004;
// The controller's graph list, and the event type that refreshes it.
constexpr int graph_list_control = 50763229;
constexpr int graph_list_changed_event = 41;
constexpr int fx_graph_kind = 19;

constexpr int module_step = 60;
constexpr int second_source_offset = 160;

void send(oglui::event e) {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  singleton<oglui::oglui_interface>::get_instance()->dispatch_event(std::move(e));
}

void move_by(graph::graph_module& module, int dx, int dy) {
  const auto at = module.get_position();
  module.set_position(at[0] + dx, at[1] + dy);
}

}  // namespace

// The control id is the sum of base and offset: base 1000 with the scaling control gives 1202. The
// caller fills in the value fields that its control needs.
oglui::event make_clip_panel_event(int ui_id_base, int offset) {
  oglui::event e;
  e.type = 0;
  e.id = ui_id_base + offset;
  e.cue_trigger = true;
  e.value_type = oglui::value_type::real;
  return e;
}

graph::graph* convert_stack_to_graph(int ui_id_base, const std::string& clip_name, const stack_fx& stack) {
  graph::graph_manager& manager = *singleton<graph::graph_manager>::get_instance();
  graph::graph* target = manager.create_graph();
  target->set_name(clip_name + " - " + target->get_name());

  graph::graph_module* source = manager.create_graph_module(*target, graph::graph_module::texture_source_type,
                                                            "Texture Source");
  graph::graph_module* second_source = nullptr;
  // Id of the last module in the chain. It moves on only once a module is connected, so a skipped
  // entry leaves no gap in the connections.
  int previous = source->get_module_id();
  int k = 0;
  for (const stack_fx::entry& e : stack.entries) {
    // Counted before the skips, so a module's row follows its place in the stack: if the second of
    // three entries is skipped, the others still move down by 60 and 180.
    ++k;
    // An entry kept as its text has no effect to rebuild: it gives no module.
    if (!e.fx) continue;
    // An effect the factory cannot make again gives no module either; the
    // chain goes on from the module before it.
    if (!singleton<light_fx_factory>::get_instance()->knows(e.fx->get_name())) continue;
    auto* module = dynamic_cast<graph_light_fx_module*>(
        manager.create_graph_module(*target, graph_light_fx_module::module_type, e.fx->get_name()));
    if (module == nullptr) continue;
    module->set_fx(e.fx);
    // An inactive effect stays in the chain as a pass-through module, so its place and its on/off
    // state survive the conversion.
    module->set_pass_through(!e.active);
    move_by(*module, 0, module_step * k);
    target->auto_connect(previous, module->get_module_id());
    previous = module->get_module_id();
    if (e.fx->get_input_count() >= 2) {
      // Made when the first effect with two or more inputs turns up, then shared by the later
      // ones; a stack without such effects gets a single source.
      if (second_source == nullptr) {
        second_source = manager.create_graph_module(*target, graph::graph_module::texture_source_type,
                                                    "Texture Source");
        const auto at = source->get_position();
        second_source->set_position(at[0] + second_source_offset, at[1]);
      }
      target->auto_connect(second_source->get_module_id(), module->get_module_id());
    }
  }
  graph::graph_module* output = manager.create_graph_module(*target, graph::graph_module::texture_output_type,
                                                            "Texture Output");
  // One row below the last entry, skipped ones included: three entries put it 240 down.
  move_by(*output, 0, module_step * (static_cast<int>(stack.entries.size()) + 1));
  // If no entry gave a module, previous is still the source, and the source is connected straight
  // to the output.
  target->auto_connect(previous, output->get_module_id());

  oglui::event refresh = make_clip_panel_event(ui_id_base, graph_list_control);
  refresh.event_type = graph_list_changed_event;
  send(std::move(refresh));
  return target;
}

void post_fx_graph_clip_events(int ui_id_base, bool snap_to_source, bool free_run, int scaling, int source_1_id,
                               const std::vector<std::string>& source_1_texts, int source_2_id,
                               const std::vector<std::string>& source_2_texts) {
  oglui::event kind = make_clip_panel_event(ui_id_base, kind_control);
  kind.event_name = "FX Graph";
  kind.i_value = fx_graph_kind;
  send(std::move(kind));

  oglui::event chosen = make_clip_panel_event(ui_id_base, graph_control);
  graph::graph_manager& manager = *singleton<graph::graph_manager>::get_instance();
  // The graph is not passed in: the one at the manager's last index is announced. If the lookup
  // gives null, the event is still sent, without a graph id or name.
  if (const graph::graph* last = manager.get_graph_by_index(manager.get_graph_count() - 1)) {
    chosen.i_value = last->get_id();
    chosen.s_value = last->get_name();
  }
  send(std::move(chosen));

  static const char* const scaling_names[] = {"Scaling Low", "Scaling Normal", "Scaling High"};
  oglui::event scale = make_clip_panel_event(ui_id_base, scaling_control);
  // The range check guards the array index. A scaling of 1 sends "Scaling Normal"; 3 sends an
  // empty name, with the number itself still in i_value.
  scale.event_name = scaling >= 0 && scaling <= 2 ? scaling_names[scaling] : "";
  scale.i_value = scaling;
  send(std::move(scale));

  oglui::event snap = make_clip_panel_event(ui_id_base, snap_to_source_control);
  snap.event_name = "Snap To Source";
  snap.b_value = snap_to_source;
  send(std::move(snap));

  oglui::event run = make_clip_panel_event(ui_id_base, free_run_control);
  run.event_name = "Free Run";
  run.b_value = free_run;
  send(std::move(run));

  const auto source_event = [ui_id_base](int id, const std::vector<std::string>& texts) {
    // An id of -1 means that the source is not set, and no event is sent for it.
    if (id == -1) return;
    oglui::event e = make_clip_panel_event(ui_id_base, source_control);
    e.event_name = texts.empty() ? "" : texts[0];
    e.i_value = id;
    e.s_value = e.event_name;
    // The first text is the name and the second the string id; a missing one becomes an empty
    // string, so short lists are accepted.
    e.string_id = texts.size() > 1 ? texts[1] : "";
    send(std::move(e));
  };
  // Both sources go to the same control id, so source 1 is sent before source 2.
  source_event(source_1_id, source_1_texts);
  source_event(source_2_id, source_2_texts);
}

}  // namespace oxel::media::fx
