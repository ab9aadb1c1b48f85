/*
 * Answers how an object takes part in mapping and whose texture it shows, and saves and loads its
 * settings as tagged text. save writes a single layout, object_2, with the primitive's part in a
 * nested block. load accepts that and the older object layout, whose primitive values stand
 * directly among the object's own, and passes each tag to read_element. There the older flag
 * decides which tags are known, and a value is stored only once its tag has been matched, so the
 * order of elements matters only where several tags set the same field.
 */
#include <string>

#include "oxel/assert.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/sg_xml.h"

namespace oxel::sg {

namespace {

constexpr const char* object_source = "oxel/sg/object_impl";

// The line breaks around the value are needed: load takes tags as tokens separated by white space,
// so a value written against its tag would be read as part of it.
template <class T>
void object_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

}  // namespace

// Hierarchy mode 2 rules the object out even without a parent, whereas get_texture needs both the
// mode and a parent.
bool object::is_mapping_surface() const {
  return get_mapping_surface_flag() && hierarchy_mode != 2 && display_mode != display_decorative &&
         blend_mode != blending_blender && blend_mode != blending_blocker;
}

// The call on the parent is virtual, so in a chain of child objects it climbs until it meets one
// that is not a child or has no parent.
const gl::texture_rectangle& object::get_texture() const {
  if (hierarchy_mode == 2 && get_parent() != nullptr) return get_parent()->get_texture();
  return primitive::get_texture();
}

void object::set_hierarchy_mode(std::uint32_t mode, bool propagate) {
  hierarchy_mode = mode;
  if (!propagate) return;
  // Only modes 1 and 2 make the objects below into children: 1 gives them 2, while 0 or 3 gives
  // them 0.
  const std::uint32_t below = mode == 1 || mode == 2 ? 2u : 0u;
  // The list is already flattened, so each object is set without propagate; passing it on would
  // walk the same branches again from every object.
  for (primitive* p : get_flattened())
    if (p->is_type_of(default_object_type))
      if (auto* o = dynamic_cast<object*>(p)) o->set_hierarchy_mode(below, false);
}

std::ostream& object::save(std::ostream& out) const {
  out << "<object_2>\n<obj_prim>\n";
  write_primitive_block(out);
  out << "</obj_prim>\n";
  object_value(out, "blending_threshold", xml::finite(blending_threshold));
  object_value(out, "blend_mode", blend_mode);
  object_value(out, "ignore_blending", ignore_blending);
  object_value(out, "normal_based_blending", normal_based_blending);
  object_value(out, "normal_culling", normal_culling);
  object_value(out, "normal_invert", normal_invert);
  object_value(out, "swap_zy", swap_zy);
  object_value(out, "tex_repeat", tex_repeat);
  object_value(out, "shadow_check", shadow_check);
  object_value(out, "center_pivot", center_pivot);
  object_value(out, "splitting", splitting);
  object_value(out, "use_alpha", use_alpha);
  object_value(out, "convergence", xml::finite(convergence));
  object_value(out, "calibration_texture_name", calibration_texture_name);
  object_value(out, "display_mode", display_mode);
  object_value(out, "hierarchy_mode", hierarchy_mode);
  object_value(out, "preview_transformation", preview_transformation);
  out << "\n</object_2>\n";
  return out;
}

// Reads the element that token opens, through its closing tag, and returns true; false means that
// the tag is unknown and nothing more was taken from the stream. load then goes on with the next
// token, so the content of an unknown element is passed over word by word, and a known tag inside
// it is still read.
bool object::read_element(std::istream& in, const std::string& token, bool older) {
  const auto close = [&](const char* tag) { block::expect_close(in, tag, object_source); };
  const auto read = [&](auto& value, const char* tag) {
    in >> value;
    close(tag);
  };
  const auto read_flag = [&](bool& value, const char* tag) { read(value, tag); };
  // Take values that are dropped or that are turned into another field, so that their elements are
  // still consumed whole.
  bool flag = false;
  double number = 0.0;
  if (token == "<soft_edge_u>") {
    read(number, "</soft_edge_u>");
  } else if (token == "<soft_edge_v>") {
    read(number, "</soft_edge_v>");
  } else if (token == "<blending_threshold>") {
    read(blending_threshold, "</blending_threshold>");
  } else if (token == "<convergence>") {
    read(convergence, "</convergence>");
  } else if (token == "<display_mode>") {
    read(display_mode, "</display_mode>");
  } else if (token == "<use_blending>") {
    // This flag, blocker and blender all end in blend_mode. A 0 changes nothing, and of several
    // set flags the last in the file wins: use_blending 1 followed by blocker 1 gives a blocker.
    read(flag, "</use_blending>");
    if (flag) blend_mode = blending_use_in_blending;
  } else if (token == "<blocker>") {
    read(flag, "</blocker>");
    if (flag) blend_mode = blending_blocker;
  } else if (token == "<blender>") {
    read(flag, "</blender>");
    if (flag) blend_mode = blending_blender;
  } else if (token == "<ignore_blending>") {
    read_flag(ignore_blending, "</ignore_blending>");
  } else if (token == "<normal_based_blending>") {
    read_flag(normal_based_blending, "</normal_based_blending>");
  } else if (token == "<normal_invert>") {
    read_flag(normal_invert, "</normal_invert>");
  } else if (token == "<normal_culling>") {
    read_flag(normal_culling, "</normal_culling>");
  } else if (token == "<center_pivot>") {
    read_flag(center_pivot, "</center_pivot>");
  } else if (token == "<splitting>") {
    read_flag(splitting, "</splitting>");
  } else if (token == "<use_alpha>") {
    read_flag(use_alpha, "</use_alpha>");
  } else if (token == "<calibration_texture_name>") {
    // Read as text up to the closing tag, as >> would end a name at its first space.
    calibration_texture_name = block::read_text(in, "</calibration_texture_name>", object_source);
    if (calibration_texture_name.empty()) calibration_texture_name = "default";
  } else if (token == "<display_calibration_texture>") {
    read(flag, "</display_calibration_texture>");
    // Unlike the blending flags, a 0 here also writes the field, so it replaces a display_mode
    // read earlier.
    display_mode = flag ? display_decorative : display_projection_surface;
  } else if (token == "<hierarchy_mode>") {
    std::uint32_t mode = hierarchy_mode;
    read(mode, "</hierarchy_mode>");
    // Without propagate, so that loading one object leaves the modes of the objects below it
    // alone.
    set_hierarchy_mode(mode, false);
  } else if (token == "<tracking_anchors>") {
    long long count = 0;
    in >> count;
    // Each anchor is three numbers, read and dropped: a count of 2 takes six. Testing the stream
    // ends the loop at the first failed read, however large the count.
    for (long long i = 0; i < count && in; ++i) in >> number >> number >> number;
    close("</tracking_anchors>");
  } else if (!older && token == "<obj_prim>") {
    // The older layout has no such nested block; its primitive values are read by the branches
    // below that require older.
    read_primitive_block(in);
    close("</obj_prim>");
  } else if (!older && token == "<blend_mode>") {
    read(blend_mode, "</blend_mode>");
  } else if (!older && token == "<swap_zy>") {
    read_flag(swap_zy, "</swap_zy>");
  } else if (!older && token == "<tex_repeat>") {
    read_flag(tex_repeat, "</tex_repeat>");
  } else if (!older && token == "<shadow_check>") {
    read_flag(shadow_check, "</shadow_check>");
  } else if (!older && token == "<preview_transformation>") {
    read_flag(preview_transformation, "</preview_transformation>");
  } else if (older && token == "<model_name>") {
    set_model_name(block::read_text(in, "</model_name>", object_source), true);
  } else if (older && token == "<label>") {
    set_label(block::read_text(in, "</label>", object_source));
    invalidate();
  } else if (older && token == "<id>") {
    std::int32_t id = get_id();
    read(id, "</id>");
    set_id(id);
    invalidate();
  } else if (older && (token == "<init_pose>" || token == "<pose_matrix>")) {
    matrix4 m = matrix4::identity();
    block::read_matrix(in, m);
    // Both tags carry the same kind of matrix, so one read serves them, but the closing tag and
    // the setter have to match the tag that was opened.
    if (token == "<init_pose>") {
      close("</init_pose>");
      set_init_pose(m);
    } else {
      close("</pose_matrix>");
      set_pose_matrix(m);
    }
  } else if (older && (token == "<translation_abs>" || token == "<scale_abs>" || token == "<rotation_abs>")) {
    vector3 v{0.0, 0.0, 0.0};
    xml::read_vector(in, v);
    if (token == "<translation_abs>") {
      close("</translation_abs>");
      set_translation(v, false);
    } else if (token == "<scale_abs>") {
      close("</scale_abs>");
      set_scale(v, false);
    } else {
      close("</rotation_abs>");
      set_rotation(v, false);
    }
  } else if (older && (token == "<tex_transfer_start>" || token == "<tex_transfer_end>")) {
    vector2 v{0.0, 0.0};
    xml::read_vector(in, v);
    if (token == "<tex_transfer_start>") {
      close("</tex_transfer_start>");
      set_tex_transfer_start(v);
    } else {
      close("</tex_transfer_end>");
      set_tex_transfer_end(v);
    }
  } else if (older && token == "<opacity>") {
    read(number, "</opacity>");
    set_opacity(number, false);
  } else if (older && token == "<silhouette_opacity>") {
    read(number, "</silhouette_opacity>");
    set_silhouette_opacity(number);
  } else if (older && token == "<normalize_tex>") {
    read(flag, "</normalize_tex>");
    set_normalize_tex(flag);
  } else if (older && token == "<silh_aa>") {
    read(flag, "</silh_aa>");
    set_silh_aa(flag);
  } else if (older && token == "<model_culling>") {
    read(flag, "</model_culling>");
    set_model_culling(flag);
  } else if (older && token == "<front_face_culling>") {
    read(flag, "</front_face_culling>");
    set_front_face_culling(flag);
  } else if (older && token == "<automation_data>") {
    // Entry 0 has to exist before it is dereferenced on the next line; an object that already has
    // one reads into it instead of gaining another.
    if (get_automation_data_count() == 0) add_default_automation_data();
    read_automation_data(in, *get_automation_data(0), true);
  } else {
    return false;
  }
  return true;
}

std::istream& object::load(std::istream& in) {
  // Taken before the first token, so that a block of another kind can be handed back unread.
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || (token != "<object_2>" && token != "<object>")) {
    block::rewind(in, start);
    return in;
  }
  const bool older = token == "<object>";
  // The end has to match the tag that opened the block, since the loop below stops at this exact
  // token.
  const std::string end = older ? "</object>" : "</object_2>";
  while (in >> token && token != end) read_element(in, token, older);
  // The loop also ends when the stream runs out; token is then not the closing tag, and this check
  // is where the two are compared.
  xml::check_close(token, end.c_str(), object_source);
  return in;
}

}  // namespace oxel::sg
