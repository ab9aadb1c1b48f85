// Fuzz entry point of the editor's state records that arrive from outside:
// primitive files, and the camera-view and view-state records another
// server sends. Any bytes go through the four readers (an import, a
// <vcd>, a replicated and an undo <sgui_data>, a <primitive_save> and a
// <primitive_selection>) against a small scene, without a crash or a hang,
// and the scene still writes one <sg> section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/sg/scene_graph.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Ids 1 to 4 exist, the kinds the records name most: a projector with a
// key, a camera, an object's stand-in and a virtual camera.
void fill(oxel::sg::scene_graph& scene) {
  for (const char* kind : {"Projector", "Camera", "Null", "Virtual Camera"}) scene.add_primitive(kind, nullptr);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(editor_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  oxel::sg::scene_graph scene;
  fill(scene);
  oxel::sg::sg_ui& editor = scene.sg_ui_;
  editor.import_primitives(text);
  editor.read_vcd(text);
  oxel::oglui::event replicated(42, editor.ui_id_base + oxel::sg::sg_ui::replicated_primitive_command);
  replicated.network_event = true;
  replicated.s_value = text;
  editor.apply_remote_sgui_data(replicated);
  for (int reader = 0; reader < 3; ++reader) {
    std::istringstream in(text);
    if (reader == 0) editor.read_sgui_data(in);
    else if (reader == 1) editor.read_primitive_save(in);
    else editor.read_primitive_selection(in);
  }
  std::ostringstream out;
  scene.write_xml(out);
  if (out.str().rfind("<sg>\n", 0) != 0) std::abort();
  return 0;
}
