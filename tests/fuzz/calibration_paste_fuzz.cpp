// Fuzz entry point of a calibration paste: any bytes, taken as clipboard text
// from another program, go through the clipboard's check, the paste's parse,
// its key kind and the read of the copied key, replacing or merging into a
// projector's key, without a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/sg/calibration_preset_internal.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(calibration_paste)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // What the clipboard hands the paste box: the bytes themselves when they
  // hold a preset, nothing otherwise.
  oxel::sg::detail::calibration_preset_clipboard_text(oxel::make_text_record(text));
  // One paste per input, the way the box's answer chooses it: a text whose
  // last byte is odd replaces the device's key, any other merges its points
  // into the key's view. A mutation of the last byte turns one into the
  // other, so both are fuzzed on the same texts; the two would read the same
  // key twice over.
  const int mode = !text.empty() && (static_cast<unsigned char>(text.back()) & 1) != 0
                       ? oxel::sg::sg_animation_key_interface::paste_replace
                       : oxel::sg::sg_animation_key_interface::paste_merge;
  oxel::sg::scene_graph scene;
  oxel::sg::sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.ui_id_base = 500;
  scene.add_primitive("Null", nullptr);
  oxel::sg::primitive* device = scene.add_primitive("Projector", nullptr);
  scene.sg_ui_.selected_sg_model = device->get_id();
  oxel::oglui::event answer;
  answer.id = 545;
  answer.event_type = 0;
  answer.i_value = mode;
  answer.s_data = text;
  presets.process_event(answer);
  // Each paste starts from an empty history: the steps of earlier inputs
  // would pile up to the history's limit and name scenes gone.
  oxel::singleton<oxel::undo_manager>::get_instance()->clear();
  return 0;
}
