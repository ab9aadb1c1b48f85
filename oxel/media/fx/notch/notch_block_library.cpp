#include "oxel/media/fx/notch/notch_block_library.h"

#include <algorithm>
#include <iostream>

#include "oxel/media/fx/notch/notch_instance.h"
#include "platform/notch/simulated_device.h"

namespace oxel::media::fx {

namespace {

template <typename F>
void resolve(void* module, const char* name, F& slot) {
  slot = reinterpret_cast<F>(platform::notch::find_entry(module, name));
}

}  // namespace

notch_block_library::~notch_block_library() {
  if (table.release != nullptr) table.release();
  instances.clear();
}

bool notch_block_library::resolve_entry_points() {
  std::cout << "LoadLibrary()" << file_name << std::endl;
  std::string error;
  module = platform::notch::load_module(file_name, error);
  if (module == nullptr) {
    std::cout << " - failed with error : " << error << std::endl;
    return false;
  }
  std::cout << "ok" << std::endl;
  notch_entry_table& t = table;
  resolve(module, "DemolitionCreate", t.create);
  resolve(module, "DemolitionRelease", t.release);
  resolve(module, "DemolitionInitRenderDeviceD3D11", t.init_render_device);
  resolve(module, "DemolitionLoadDFX", t.load_dfx);
  resolve(module, "DemolitionInitialiseDFX", t.initialise_dfx);
  resolve(module, "DemolitionReleaseDFXInstance", t.release_dfx_instance);
  resolve(module, "DemolitionDeactivateDFX", t.deactivate_dfx);
  resolve(module, "DemolitionPurgeVRAMPool", t.purge_vram_pool);
  resolve(module, "DemolitionSetCurrentDocumentHandle", t.set_current_document);
  resolve(module, "DemolitionGetCurrentDocumentHandle", t.get_current_document);
  resolve(module, "DemolitionResetState", t.reset_state);
  resolve(module, "DemolitionSetTime", t.set_time);
  resolve(module, "DemolitionRenderFrameToRenderTarget", t.render_frame);
  resolve(module, "DemolitionGetCurrentLayerGUID", t.get_current_layer_guid);
  resolve(module, "DemolitionGetLayerGUID", t.get_layer_guid);
  resolve(module, "DemolitionGetLayerIndexByGUID", t.get_layer_index_by_guid);
  resolve(module, "DemolitionGetNumProperties", t.get_num_properties);
  resolve(module, "DemolitionGetPropertyUniqueIdByIndex", t.get_property_id_by_index);
  resolve(module, "DemolitionGetPropertyNameById", t.get_property_name);
  resolve(module, "DemolitionGetPropertyGroupNameById", t.get_property_group);
  resolve(module, "DemolitionGetPropertyTypeById", t.get_property_type);
  resolve(module, "DemolitionGetPropertyEnumsById", t.get_property_enums);
  resolve(module, "DemolitionGetPropertyValueById", t.get_property_value);
  resolve(module, "DemolitionSetPropertyValueById", t.set_property_value);
  resolve(module, "DemolitionGetPropertyRangeById", t.get_property_range);
  resolve(module, "DemolitionSetPropertyDX11TextureSRVValueById", t.set_property_texture);
  resolve(module, "DemolitionIsPropertyActiveInLayer", t.is_property_active_in_layer);
  resolve(module, "DemolitionSetFloatPropertyValueByIndex", t.set_float_property_by_index);
  resolve(module, "DemolitionSetFloatPropertyValueById", t.set_float_property);
  resolve(module, "DemolitionGetPropertyDMXOffset", t.get_property_dmx_offset);
  resolve(module, "DemolitionGetPropertyDMX16Bit", t.get_property_dmx_16bit);
  resolve(module, "DemolitionGetPropertyReadable", t.get_property_readable);
  resolve(module, "DemolitionGetVersion", t.get_version);
  resolve(module, "DemolitionGetVRAMUsage", t.get_vram_usage);
  resolve(module, "GetCreatorsString", t.get_creators_string);
  std::cout << "LoadLibrary() - complete" << std::endl;
  return true;
}

bool notch_block_library::load(const std::string& file, void* device, void* immediate_context,
                               const std::vector<std::string>& extra) {
  file_name = file;
  std::cout << "loading DLL : " << file_name << std::endl;
  if (!resolve_entry_points()) return false;
  std::cout << "loading DLL - ok" << std::endl;
  std::string command = "+document test.dfx +nopassword +exposecoloursascolours 1 ";
  for (const std::string& argument : extra) command += argument + " ";
  std::cout << "create fx " << std::endl;
  if (table.create == nullptr || table.create(command.c_str()) == 0) return false;
  std::cout << " - ok" << std::endl << "load the fx " << std::endl;
  if (table.load_dfx == nullptr || table.load_dfx(file_name.c_str()) == 0) return false;
  std::cout << " - ok" << std::endl << "init fx " << std::endl;
  if (table.init_render_device == nullptr || table.init_render_device(device, immediate_context) == 0) return false;
  std::cout << " - ok" << std::endl;
  return true;
}

notch_instance* notch_block_library::create_instance() {
  if (table.initialise_dfx == nullptr) return nullptr;
  const std::int32_t document = table.initialise_dfx();
  if (document == 0) return nullptr;
  instances.push_back(std::make_unique<notch_instance>(this, document));
  return instances.back().get();
}

bool notch_block_library::remove_instance(notch_instance* instance) {
  if (instance == nullptr) return false;
  const auto found = std::find_if(instances.begin(), instances.end(),
                                  [&](const std::unique_ptr<notch_instance>& held) { return held.get() == instance; });
  if (found == instances.end()) return false;
  instances.erase(found);
  return true;
}

}  // namespace oxel::media::fx
