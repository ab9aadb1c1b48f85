/*
 * Sets up a projector device, switches it between projector, camera and moving light, lays out its
 * child copies as an array, answers which primitives it shows, and saves and loads its text block.
 * Much of the state sits in the current projector_animation_key, so methods reach the view and
 * presets through that key and fall back on the camera's own view when it has none. Saving writes
 * one tagged value per field; loading accepts the tags in any order, so the two need only agree on
 * tag names and value formats.
 */
#include <GL/glew.h>

#include <cmath>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/engine.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Names this reader as the source in mismatch reports and in the block helpers that check closing
// tags.
constexpr const char* projector_source = "oxel/sg/projector_impl";
constexpr double projector_pi = 3.14159265358979323846;

// The value stands between line breaks, so load can read it with the stream operator and then meet
// the closing tag as a token of its own.
template <class T>
void projector_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

}  // namespace

// Key sets of another key type are emptied before the type changes, so no key of the former kind
// stays beside the new unnamed one.
projector::projector(const std::string& name) : virtual_camera(name) {
  projection_color = {0.2, 1.0, 0.2, 1.0};
  body_model = {projector_type, "Empty", "projector.obj"};
  if (keys_.key_type != key_projector) {
    keys_.clear();
    keys_.key_type = key_projector;
    keys_.add_key("");
  }
}

// The result may live in the key's vector of views, so don't hold the reference across a call that
// adds or removes views.
view_control& projector::get_current_view_control() {
  if (projector_animation_key* key = get_current_projector_key())
    if (view_control* view = key->get_current_view()) return *view;
  return get_view_control();
}

// Works on view 0, whichever view is current. A moving light is first posed from its fixture,
// because the capture reads the view's position and direction and would otherwise record the old
// pose.
void projector::refresh_fixture_home() {
  projector_animation_key* key = get_current_projector_key();
  view_control* first = key != nullptr ? key->get_view(0) : nullptr;
  if (first == nullptr) return;
  if (type_ == moving_light_type) {
    first->get_calib_interface().update_pose_from_fixture();
    first->update_from_calibration(get_parent_world_matrix());
  }
  key->capture_fixture_reference(*first);
}

void projector::set_type(std::int32_t t) {
  if (!OXEL_ASSERT(t == projector_type || t == camera_type || t == moving_light_type,
                   "t == projector_type || t == camera_type || t == moving_light_type"))
    return;
  struct kind {
    std::int32_t type;
    const char* model;
    std::array<double, 4> colour;
    double aspect, fovy;
    int width, height;
  };
  // Each aspect ratio matches its resolution: 1920 / 1080 = 1.7778, 1280 / 1024 = 1.25 and 1 / 1 =
  // 1. Change them together.
  static const kind kinds[] = {
      {projector_type, "Projector", {0.2, 1.0, 0.2, 1.0}, 1.777777777777778, 30.0, 1920, 1080},
      {camera_type, "Camera", {0.2, 0.2, 1.0, 1.0}, 1.25, 46.0, 1280, 1024},
      {moving_light_type, "Moving Light", {1.0, 1.0, 0.2, 1.0}, 1.0, 5.0, 1, 1}};
  for (const kind& k : kinds) {
    if (k.type != t) continue;
    type_ = t;
    projection_color = k.colour;
    view_control& view = get_current_view_control();
    view.view_aspect_ratio = k.aspect;
    // The calibration takes the same lens when it is solved or manual.
    view.set_view_fovy(k.fovy);
    projector_resolution = {k.width, k.height};
    body_model = singleton<device_model_library>::get_instance()->find("Empty", t);
    // A label still equal to the old model name follows the new one; a label such as "Left" stays.
    // The comparison must come before set_model_name replaces the old name.
    if (get_label() == get_model_name()) set_label(k.model);
    set_model_name(k.model, false);
    invalidate();
    return;
  }
}

// The device itself is the cell (0, 0) and the children fill the others, so a 3 by 2 array needs
// exactly 5 children. Any other number returns false and moves nothing.
bool projector::update_array() {
  if (array.aw == 1 && array.ah == 1) return true;
  // A call that arrives while the children are being moved returns at once instead of starting a
  // second layout.
  if (laying_out_) return true;
  const std::vector<primitive*> cells = get_children();
  if (static_cast<long long>(array.aw) * array.ah != static_cast<long long>(cells.size()) + 1) return false;
  laying_out_ = true;
  view_control& view = get_current_view_control();
  vector3 dir = view.get_view_direction();
  math::normalize(dir);
  const vector3 view_target = view.get_look_at_point();
  vector3 target = view_target;
  if (array.ad == 2 || array.ad == 3) target = view.get_position() + dir * array.atl;
  // n is the number of columns in a full turn. Mode 2 spreads the columns over the whole circle,
  // so aw = 4 steps by 90 degrees; mode 3 derives it from the spacing, so awo = 5 gives n = 10 and
  // steps of 36 degrees.
  const double n = array.ad == 3 ? 50.0 / array.awo : static_cast<double>(array.aw);
  std::size_t k = 0;
  for (int i = 0; i < array.aw; ++i) {
    // Column numbers are centred on the device: aw = 3 gives -1, 0, 1 and aw = 4 gives -2 to 1.
    const int c = i - array.aw / 2;
    for (int r = -array.ah / 2; r + array.ah / 2 < array.ah; ++r) {
      if (c == 0 && r == 0) continue;
      if (k >= cells.size()) break;
      primitive* child = cells[k++];
      const vector3 p = get_translation();
      const vector3 rot = get_rotation() * (2.0 * projector_pi / 360.0);
      matrix4 rm = math::rotation4_x(rot.x()) * math::rotation4_y(rot.y()) * math::rotation4_z(rot.z());
      vector3 o{array.awo * c, 0.0, 0.0};
      if (array.ad == 2 || array.ad == 3) {
        const double a = 2.0 * projector_pi * c / n;
        // Subtracting 1 puts the device on the circle, since c = 0 gives a zero offset.
        o = {std::sin(a), 0.0, std::cos(a) - 1.0};
        // Stretches the unit circle into an ellipse before the rotation: the offset (1, 0, -1)
        // with z_offset 3 and awo 2 becomes (3, 0, -2).
        if (array.ad == 2) rm = rm * matrix4::scaling(array.z_offset, 1.0, array.awo);
      }
      o.y() += r * array.aho;
      o = rm.transform_point(o);
      child->set_translation(p + o, true);
      // Without alt the target moves by the same offset as the child, which keeps the lines of
      // sight parallel.
      if (auto* cam = dynamic_cast<virtual_camera*>(child)) cam->look_at(array.alt ? target : o + view_target);
    }
  }
  laying_out_ = false;
  return true;
}

// The preset at cur_fd replaces the view's list and is not merged with it. A blocker entry doesn't
// end the search, so a later plain entry with the same id still counts.
bool projector::is_primitive_visible(projector& device, const primitive* p, bool include_blockers) {
  projector_animation_key* key = device.get_current_projector_key();
  if (key == nullptr || p == nullptr) return false;
  const fix_data* preset = key->get_fix_data(key->cur_fd);
  const std::vector<visibility_entry>& list =
      preset != nullptr ? preset->visibility_list : device.get_current_view_control().get_visibility_list();
  for (const visibility_entry& v : list)
    if (v.id == p->get_id() && (include_blockers || !v.blocker)) return true;
  return false;
}

std::ostream& projector::save(std::ostream& out) const {
  out << "<projector>\n";
  write_camera_elements(out);
  // The type goes out ahead of the body name, because load stamps an unknown body with the type
  // read so far.
  projector_value(out, "type", type_);
  projector_value(out, "calib_view", calib_view);
  projector_value(out, "view_flip", view_flip);
  projector_value(out, "view_rotation", view_rotation);
  projector_value(out, "brightness", xml::finite(brightness));
  projector_value(out, "contrast", xml::finite(contrast));
  projector_value(out, "mlvi", xml::finite(mlvi));
  projector_value(out, "mlf", xml::finite(mlf));
  projector_value(out, "mlgi", mlgi);
  projector_value(out, "mlgs", xml::finite(mlgs));
  projector_value(out, "ml_iris", xml::finite(ml_iris));
  projector_value(out, "bmn", body_model.model_name);
  out << "<pda>\n";
  write_array_data(out, array);
  out << "</pda>\n";
  out << "<version>\n2</version>\n";
  out << "\n</projector>\n";
  return out;
}

// When the first token is not the projector tag, the stream goes back to where it was and the
// device is unchanged.
std::istream& projector::load(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<projector>") {
    block::rewind(in, start);
    return in;
  }
  int version = 1;
  const auto read = [&](auto& value, const char* close) {
    in >> value;
    block::expect_close(in, close, projector_source);
  };
  // An unknown tag is not an error: its value and closing tag are read as further tokens that
  // match no branch.
  while (in >> token && token != "</projector>") {
    if (read_camera_element(in, token, projector_source)) continue;
    if (token == "<type>") {
      // Only the three kinds this class draws: another id would be saved as
      // a child type the reader cannot make, and the child lost.
      std::int32_t kind = type_;
      read(kind, "</type>");
      if (kind == projector_type || kind == camera_type || kind == moving_light_type)
        type_ = kind;
      else
        xml::report_mismatch("type " + std::to_string(kind) + " is a projector, camera or moving light",
                             projector_source);
    } else if (token == "<cam_mode>") {
      bool camera = false;
      read(camera, "</cam_mode>");
      type_ = camera ? camera_type : projector_type;
    } else if (token == "<calib_view>") {
      read(calib_view, "</calib_view>");
    } else if (token == "<view_flip>") {
      read(view_flip, "</view_flip>");
    } else if (token == "<view_rotation>") {
      read(view_rotation, "</view_rotation>");
    } else if (token == "<brightness>") {
      read(brightness, "</brightness>");
    } else if (token == "<contrast>") {
      read(contrast, "</contrast>");
    } else if (token == "<mlvi>") {
      read(mlvi, "</mlvi>");
    } else if (token == "<mlf>") {
      read(mlf, "</mlf>");
    } else if (token == "<mlgi>") {
      read(mlgi, "</mlgi>");
    } else if (token == "<mlgs>") {
      read(mlgs, "</mlgs>");
    } else if (token == "<ml_iris>") {
      read(ml_iris, "</ml_iris>");
    } else if (token == "<bmn>") {
      // An empty name leaves the present body in place.
      const std::string name = block::read_text(in, "</bmn>", projector_source);
      if (!name.empty()) {
        device_model found = singleton<device_model_library>::get_instance()->find(name, -1);
        // A body the catalogue does not hold keeps its name, so that saving
        // again writes what was read.
        if (found.model_name != name) found = {type_, name, body_model.model_file_name};
        body_model = found;
      }
    } else if (token == "<pda>") {
      read_array_data(in, array);
      block::expect_close(in, "</pda>", projector_source);
    } else if (token == "<version>") {
      read(version, "</version>");
    }
  }
  // Blocks without a version tag count as version 1; save writes 2, so its own output skips this.
  if (version == 1) ipt = true;
  xml::check_close(token, "</projector>", projector_source);
  return in;
}

}  // namespace oxel::sg
