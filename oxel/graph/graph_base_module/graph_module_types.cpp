/*
 * Tells the graph manager how to make a module from its type number and a name. Most families
 * bring their own registration function, called here in turn; plug-ins, number sources, the
 * texture source and output and the time source are registered directly. The creators run later,
 * when a module is wanted, so what they need is captured or looked up at that time.
 */
#include "oxel/graph/graph_base_module/graph_module_types.h"

#include <filesystem>
#include <memory>

#include "oxel/graph/graph_base_module/graph_3d_modules.h"
#include "oxel/graph/graph_base_module/graph_artnet_modules.h"
#include "oxel/graph/graph_base_module/graph_blobs_modules.h"
#include "oxel/graph/graph_base_module/graph_device_modules.h"
#include "oxel/graph/graph_base_module/graph_fx_modules_impl.h"
#include "oxel/graph/graph_base_module/graph_serializer_modules.h"
#include "oxel/graph/graph_base_module/graph_video_modules.h"
#include "oxel/graph/graph_base_module/graph_mapper_modules.h"
#include "oxel/graph/graph_base_module/graph_network_modules.h"
#include "oxel/graph/graph_base_module/graph_numeric_modules.h"
#include "oxel/graph/graph_base_module/graph_signal_generator_modules.h"
#include "oxel/graph/graph_base_module/graph_text_modules.h"
#include "oxel/graph/graph_base_module/graph_time_modules.h"
#include "oxel/graph/graph_base_module/graph_output_modules.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module_plugins.h"
#include "oxel/graph/plugin/graph_plugin_module_impl.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

// For classes whose constructor takes just the name. The type number is passed separately, so the
// caller must pair it with the right class.
template <typename Module>
void register_type(int type) {
  graph_manager::register_module_creator(type,
                                         [](const std::string& name) { return std::make_unique<Module>(name); });
}

}  // namespace

void register_graph_module_types() {
  register_numeric_module_types();
  register_signal_generator_module_types();
  register_text_module_types();
  register_time_and_cue_module_types();
  register_mapper_module_types();
  register_image_module_types();
  register_3d_module_types();
  register_blob_module_types();
  register_serializer_module_types();
  register_video_module_types();
  register_device_module_types();
  register_network_module_types();
  register_artnet_module_types();
  // A plug-in module is made by its plug-in's name; the scan's table gives
  // the file (none for a name it does not hold: the module stays unbound).
  graph_manager::register_module_creator(graph_plugin_module::plugin_type, [](const std::string& name) {
    // The lookup happens when a module is made, not at registration, so it sees the plug-in table
    // as it is then.
    const std::string path = singleton<graph_module_plugins>::get_instance()->get_path(name);
    // Only the last part of the path is passed on: "plugins/blur.so" gives "blur.so".
    return std::make_unique<graph_plugin_module>(std::filesystem::path(path).filename().string(), name);
  });
  // The loop includes both ends and relies on the source types being consecutive numbers.
  for (int type = graph_numeric_source_module::float_type; type <= graph_numeric_source_module::vec3_type; ++type)
    graph_manager::register_module_creator(type, [type](const std::string& name) {
      // One class serves all these types, so each creator holds its own copy of the number and
      // hands it to the constructor.
      return std::make_unique<graph_numeric_source_module>(name, type);
    });
  register_type<graph_texture_source_module>(graph_module::texture_source_type);
  register_type<graph_time_source_module>(graph_time_source_module::time_source_type);
  register_type<graph_texture_output_module>(graph_module::texture_output_type);
}

}  // namespace oxel::graph
