#include "oxel/sg/model_serializers.h"

#include "oxel/sg/fbx_loader.h"
#include "oxel/string_utils.h"

namespace oxel::sg::model_serializers {

bool read_model_file(const std::string& path, mesh_model& model) {
  if (path.empty()) return false;
  model.clear();
  const std::string extension = string_utils::to_lower(string_utils::get_extension(path));
  bool read = false;
  if (extension == ".xsi" || extension == ".rng") read = read_xsi(path, model);
  else if (extension == ".led") read = read_led(path, model);
  else if (extension == ".igs") read = read_iges_points(path, model);
  else if (extension == ".idx") read = read_idx(path, model);
  else if (extension == ".xml") read = read_cg_points(path, model);
  else if (extension == ".obj") read = read_obj(path, model);
  // The whole path, letter case kept: a file in a folder named "flat" gives
  // one model instead of one sub-model per node.
  else if (extension == ".fbx" || extension == ".3ds") read = fbx_loader::load(path, model, path.find("flat") != std::string::npos);
  else if (extension == ".xyz") read = read_xyz(path, model);
  else if (extension == ".dxf") read = read_dxf(path, model);
  else return false;
  if (read) {
    model.triangulate_concave_faces();
    model.compute_bounding_box();
  }
  return read;
}

}  // namespace oxel::sg::model_serializers
