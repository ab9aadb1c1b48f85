#pragma once

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::graph {
class graph;
}

namespace oxel::media::fx {

class stack_fx;

// Builds, in the graph manager, a new graph that does what the stack does: a
// "Texture Source", one effect module per entry (in order, 60 apart, an
// inactive entry passed through), a "Texture Output", linked in a chain, and
// a second source for the effects that take two inputs. The graph is named
// after the clip and the name the manager gave it; the stack is untouched.
// Ends with the graph-list refresh event. Returns the new graph.
graph::graph* convert_stack_to_graph(int ui_id_base, const std::string& clip_name, const stack_fx& stack);

// Sends the clip panel the events that make its clip play the manager's last
// graph: kind "FX Graph", the graph, scaling, snap to source, free run and
// the sources whose id is not -1 (each with the first two of its texts).
void post_fx_graph_clip_events(int ui_id_base, bool snap_to_source, bool free_run, int scaling, int source_1_id,
                               const std::vector<std::string>& source_1_texts, int source_2_id,
                               const std::vector<std::string>& source_2_texts);

// A button event of the clip panel's control at `offset`, raised as a cue
// would raise it (undoable, real value type).
oglui::event make_clip_panel_event(int ui_id_base, int offset);

}  // namespace oxel::media::fx
