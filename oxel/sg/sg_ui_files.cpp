// The editor's files: its file dialogs, the primitive files (".trd"), the
// model export (".obj"), the scan points (".xsi") and the projection-study
// table (".csv").
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/log_manager.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::sg {

namespace {

// One toolkit file dialog of the editor, named by the command its choice
// comes back to.
struct file_dialog_request {
  // This is both the key of the table and the offset from ui_id_base that makes up the id handed
  // to the dialog.
  int result_command;
  const char* filter;
  const char* pattern;
  // Either save_mode or open_mode.
  int mode;
  const char* title;
  const char* button;
};

constexpr int save_mode = oglui::file_dialog::save_file;
constexpr int open_mode = oglui::file_dialog::open_file;

// The result commands must be unique, because open_file_dialog stops at the first match. The order
// of the rows does not matter.
const file_dialog_request file_dialogs[] = {
    {2370, "CSV File (*.csv)", "*.csv", save_mode, "Export CSV", "Export"},
    {2366, "OBJ File (*.obj)", "*.obj", save_mode, "Export model", "Export"},
    {2357, "TRD File (*.trd)", "*.trd", save_mode, "Export primitives", "Export"},
    {2359, "XSI File (*.xsi)", "*.xsi", save_mode, "Export scan points", "Export"},
    {2358, "PNG File (*.png)", "*.png", save_mode, "Export UV map", "Export"},
    {2360, "PNG File (*.png)", "*.png", save_mode, "Print snapshot", "Save"},
    {2356, "TRD File (*.trd)", "*.trd", open_mode, "Import primitives", "Import"},
    {2702, "XML File (*.xml)", "*.xml", open_mode, "Import Lighting Fixture", "Import"},
};

void log_warning(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, WARNING, "sg.sg_ui");
}

// The path with the extension appended when it occurs nowhere in it.
std::string with_extension(const std::string& path, const std::string& extension) {
  // The search is case-sensitive and covers the whole path, not just its end: "rig" becomes
  // "rig.trd", while "rig.trd.bak" stays as it is.
  return path.find(extension) == std::string::npos ? path + extension : path;
}

}  // namespace

// ---- Dialogs ----

void sg_ui::open_file_dialog(int result_command) {
  // A command that is not in the table opens nothing.
  for (const file_dialog_request& r : file_dialogs)
    if (r.result_command == result_command) {
      oglui::run_file_dialog(ui_id_base + result_command, {oglui::file_filter{r.filter, {r.pattern}}}, ".", r.mode,
                             r.title, r.button, false);
      return;
    }
}

void sg_ui::open_export_csv_dialog() { open_file_dialog(2370); }
void sg_ui::open_export_model_dialog() { open_file_dialog(2366); }
void sg_ui::open_export_primitives_dialog() { open_file_dialog(2357); }
void sg_ui::open_export_scan_points_dialog() { open_file_dialog(2359); }
void sg_ui::open_export_uv_map_dialog() { open_file_dialog(2358); }
void sg_ui::open_print_snapshot_dialog() { open_file_dialog(2360); }
void sg_ui::open_import_primitives_dialog() { open_file_dialog(2356); }

void sg_ui::open_import_lighting_fixture_dialog(const oglui::event& e) {
  // The deferral is tried only while menu state 31 is off; with it on, the dialog opens at once.
  // When the deferral returns true this call opens nothing, so the dialog does not appear twice.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  // Both dialogs are the toolkit's here; without the new dialog the event
  // first waits until full screen is left.
  if (!config_singleton::get_static_menu_state(31) &&
      singleton<oglui::oglui_interface>::get_instance()->defer_event_outside_fullscreen(e))
    return;
  open_file_dialog(2702);
}

// ---- Primitive files ----

void sg_ui::export_primitives(const std::string& path) {
  // Paths of up to three characters are ignored. The test comes before the file is opened, so a
  // rejected path creates or empties no file.
  if (path.size() <= 3 || sg_ == nullptr) return;
  const std::string name = with_extension(path, ".trd");
  // An existing file is replaced, and binary mode keeps the line ends as written on every
  // platform.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) {
    log_warning("Export primitives error: \nunable to write to file : " + name);
    return;
  }
  out << "<primitive_save>\n";
  // Each selected primitive becomes one record of its id, its type and the data it saves itself.
  // With an empty selection the file holds just the outer element.
  for (const primitive* p : sg_->get_selected_primitives()) {
    out << "<primitive_save_iter>\n<key> " << p->get_id() << " </key>\n<type>\n" << p->type() << "\n</type>\n<data>\n";
    p->save(out);
    out << "\n</data>\n</primitive_save_iter>\n";
  }
  out << "</primitive_save>\n";
}

// An empty result can mean a path that is too short, a file that cannot be opened or a file that
// is empty. Only the second of these logs a warning, so callers should treat an empty string as
// nothing to import.
std::string sg_ui::read_primitive_file(const std::string& path) {
  if (path.size() <= 3) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log_warning("Import primitives error: \nunable to find file : " + path);
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Model export ----

void sg_ui::export_model(const std::string& path) {
  if (path.empty()) return;
  write_selected_models_obj(with_extension(path, ".obj"));
}

// Each selected primitive gets a file of its own. A single one uses the path as given; with more,
// the label goes before the extension, so "rig.obj" and the label "A" give "rig_A.obj".
void sg_ui::write_selected_models_obj(const std::string& path) {
  if (sg_ == nullptr) return;
  model_library& library = *singleton<model_library>::get_instance();
  const std::vector<primitive*> selected = sg_->get_selected_primitives();
  for (primitive* p : selected) {
    const std::string file = selected.size() == 1 ? path
                                                  : string_utils::remove_extension(path) + "_" + p->get_label() +
                                                        string_utils::get_extension(path);
    if (p->is_type_of(virtual_camera_type)) {
      auto* device = dynamic_cast<virtual_camera*>(p);
      if (device == nullptr) continue;
      // The view volume in world coordinates, with the device's body.
      mesh_model shape;
      // The frustum comes first, so a device is exported even when its body model is not found.
      device->build_frustum_mesh(shape);
      // A plain virtual camera has no body to add; only the types derived from it look one up.
      if (p->type() != virtual_camera_type)
        if (const mesh_model* body = library.find_model(p->get_model_name()))
          shape.append_transformed(*body, device->get_device_model_matrix());
      // The shape is already in world coordinates, so the identity keeps it from being transformed
      // a second time.
      write_obj_file(file, shape, matrix4::identity());
      continue;
    }
    const mesh_model* model = library.find_model(p->get_model_name());
    if (model == nullptr) {
      // One missing model costs only its own file.
      log_warning("Export model: the model \"" + p->get_model_name() + "\" of " + p->get_label() +
                  " is not loaded; it is not exported");
      continue;
    }
    // These positions replace nothing when the list is empty: a null pointer is passed then. The
    // list is a local that has to outlive the call, since just its address is handed over.
    const std::vector<vector3> warped = p->get_vertex_info_positions();
    write_obj_file(file, *model, p->get_world_matrix(false), warped.empty() ? nullptr : &warped);
  }
}

// ---- Scan points and the projection-study table ----

void sg_ui::export_scan_points(const std::string& path) {
  // The extension is settled here, and the writer below takes its path as given. The model and
  // table exports are split in the same way.
  if (path.empty()) return;
  write_scan_points_xsi(with_extension(path, ".xsi"));
}

// The source is the one primitive in selected_sg_model, not the selection list that the other
// primitive exports walk. If that id names no primitive, as with -1, no file is written.
void sg_ui::write_scan_points_xsi(const std::string& path) {
  if (path.empty() || sg_ == nullptr) return;
  const primitive* p = sg_->get_primitive(selected_sg_model);
  if (p == nullptr) return;
  // The mesh is just a carrier for the points: it receives world-space vertices and no faces.
  mesh_model points;
  for (const vector3& v : p->get_model_vertices_world()) points.add_vertex(v);
  model_serializers::write_xsi_points(path, points);
}

// An empty path ends the export before the extension is added; otherwise ".csv" alone would become
// the file name.
void sg_ui::export_projection_study_csv(const std::string& path) {
  if (path.empty()) return;
  write_projection_study_csv(with_extension(path, ".csv"));
}

}  // namespace oxel::sg
