// The <primitive> block that every primitive class's block wraps.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/primitive_factory.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/singleton.h"
#include "oxel/text_section.h"

namespace oxel::sg {

namespace {

constexpr const char* source = "oxel/sg/primitive_impl";

// How deep the block being read sits in a <children> nesting.
thread_local int children_depth = 0;
// Set while `restore` reads a block into a live primitive.
thread_local bool restoring = false;

void expect(std::istream& in, const char* close) { block::expect_close(in, close, source); }

// How the closing-tag warnings of a primitive's block name it.
std::function<std::string()> record_of(const primitive& p) {
  // Captures the primitive by reference and builds the text when called, so a warning shows the
  // label and id as read up to then, for example primitive "Wall" (Plane, id 12). The primitive
  // must outlive the returned function.
  return [&p] {
    return "primitive \"" + p.get_label() + "\" (" + p.get_model_name() + ", id " + std::to_string(p.get_id()) + ")";
  };
}

// Line breaks around the value keep tag, value and closing tag apart as three tokens, which the
// reader needs because it extracts by whitespace: an id of 12 gives <id>, 12 and </id>.
template <class T>
void write_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}
// Doubles pass through xml::finite first, because stream extraction is not a dependable way to
// read back text such as nan or inf.
void write_double(std::ostream& out, const char* tag, double value) { write_value(out, tag, xml::finite(value)); }
template <int N>
void write_vec(std::ostream& out, const char* tag, const math::vector<N, double>& v) {
  out << "<" << tag << ">\n";
  xml::write_vector(out, v);
  out << "\n</" << tag << ">\n";
}
void write_mat(std::ostream& out, const char* tag, const matrix4& m) {
  out << "<" << tag << ">\n";
  block::write_matrix(out, m);
  out << "\n</" << tag << ">\n";
}

// Reads the value and then its closing tag, so a branch of the block reader that calls this
// consumes its element in one step. Callers name T when they pass no fallback value.
template <class T>
T read_number(std::istream& in, const char* close, T value = T()) {
  in >> value;
  expect(in, close);
  return value;
}
template <int N>
math::vector<N, double> read_vec(std::istream& in, const char* close) {
  math::vector<N, double> v;
  // Zeroed first, so components the text does not supply come out as 0.
  for (int i = 0; i < N; ++i) v[i] = 0.0;
  xml::read_vector(in, v);
  expect(in, close);
  return v;
}
matrix4 read_mat(std::istream& in, const char* close) {
  // Starts from the identity, so m holds a usable matrix before read_matrix fills it.
  matrix4 m = matrix4::identity();
  block::read_matrix(in, m);
  expect(in, close);
  return m;
}

// Passes a <children> element whose opening tag was read, nested ones included.
void skip_children(std::istream& in) {
  // Counts the opening tag the caller has already read. The tokens <children>, </children>,
  // </children> take the count to 2, 1 and 0, which ends the skip. Text that runs out ends it too,
  // leaving the stream in a failed state.
  int open = 1;
  std::string token;
  while (open > 0 && in >> token) {
    if (token == "<children>") ++open;
    else if (token == "</children>") --open;
  }
}

}  // namespace

// The reader picks its branch by tag, but it also calls the setters in the order written here, so
// moving elements changes the order of those calls. One dependency is strict: id_version has to
// come before the ps_item_v2 elements.
std::ostream& primitive::write_primitive_block(std::ostream& out) const {
  out << "<primitive>\n";
  // Names, labels and smd are free text, so they are escaped to keep their characters from being
  // taken for tags.
  out << "<model_name>\n" << xml_utils::escape_text(model_name_) << "\n</model_name>\n";
  out << "<label>\n" << xml_utils::escape_text(label_) << "\n</label>\n";
  write_mat(out, "init_pose", init_pose_);
  write_mat(out, "pose_matrix", pose_matrix_);
  write_mat(out, "transformation_freeze", transformation_freeze_);
  write_vec(out, "translation_abs", translation_);
  write_vec(out, "scale_abs", scale_);
  write_vec(out, "rotation_abs", rotation_);
  write_vec(out, "axis_rotation", axis_rotation_);
  write_double(out, "axis_rotation_angle", axis_rotation_angle_);
  write_vec(out, "scale_freeze", scale_freeze_);
  write_vec(out, "tco", tco_);
  write_vec(out, "translation_offset", translation_offset_);
  write_vec(out, "rotation_offset", rotation_offset_);
  write_double(out, "rotation_angle_offset", rotation_angle_offset_);
  write_vec(out, "tex_transfer_start", tex_transfer_start_);
  write_vec(out, "tex_transfer_end", tex_transfer_end_);
  write_double(out, "opacity", opacity_);
  write_double(out, "silhouette_opacity", silhouette_opacity_);
  write_double(out, "silhouette_pj_size", silhouette_pj_size_);
  write_double(out, "max_speed_t", max_speed_t_);
  write_double(out, "max_acc_t", max_acc_t_);
  write_double(out, "max_speed_r", max_speed_r_);
  write_double(out, "max_acc_r", max_acc_r_);
  write_double(out, "max_speed_s", max_speed_s_);
  write_double(out, "max_acc_s", max_acc_s_);
  write_double(out, "v_radius", v_radius_);
  write_double(out, "v_sigma", v_sigma_);
  write_double(out, "v_gauss_norm", v_gauss_norm_);
  write_double(out, "v_fade_time", v_fade_time_);
  write_value(out, "v_max_track", v_max_track_);
  write_value(out, "v_tracking", v_tracking_);
  // For a child this number appears a second time as <key> in the parent's list, and on reading
  // the key has the last word.
  write_value(out, "id", get_id());
  write_value(out, "normalize_tex", normalize_tex_);
  write_value(out, "fade_bbox", fade_bbox_);
  write_value(out, "silh_aa", silh_aa_);
  write_value(out, "model_culling", model_culling_);
  write_value(out, "front_face_culling", front_face_culling_);
  write_value(out, "sel", sel);
  write_value(out, "sel_anim", sel_anim);
  write_value(out, "rse", rse);
  write_value(out, "ipt", ipt);
  // A nonzero version tells the reader to accept the tracker ids in ps_item_v2; a version above 1
  // makes it log a warning.
  write_value(out, "id_version", 1);
  out << "<pix_res>\n" << pix_res_[0] << " " << pix_res_[1] << "\n</pix_res>\n";
  out << "<smd>\n" << xml_utils::escape_text(smd_) << "\n</smd>\n";
  for (const automation_data& d : automation_data_list_) {
    out << "<adl_iter>\n";
    write_automation_data(out, d);
    out << "\n</adl_iter>\n";
  }
  write_value(out, "current_ad_id", current_ad_id_);
  // The validity flag is not written as a value. The presence of <vertex_info_list> stands for it,
  // so an empty but valid list still has to be written.
  if (weights_valid_) {
    write_value(out, "sel_vertex_index", sel_vertex_index_);
    out << "<vertex_info_list>\n";
    for (const vertex_info& info : vertex_info_list_) {
      out << "<vil_iter>\n";
      write_vertex_info(out, info);
      out << "\n</vil_iter>\n";
    }
    out << "</vertex_info_list>\n";
  }
  for (const ps_item& item : ps_items_) {
    out << "<ps_item_v2> " << item.tracker_id << " ";
    xml::write_vector(out, item.position);
    out << "</ps_item_v2>\n";
  }
  write_value(out, "ucsx", ucsx_);
  write_value(out, "ucsy", ucsy_);
  write_mat(out, "csbbti", csbbti_);
  out << "<csbbm>\n";
  csbbm_.write(out);
  out << "\n</csbbm>\n";
  out << "<csbbo>\n" << xml::finite(csbbo_.x()) << " " << xml::finite(csbbo_.y()) << "\n</csbbo>\n";
  out << "<primitive_pski>\n";
  keys_.write(out);
  out << "\n</primitive_pski>\n";
  write_vec(out, "ambiant_c", ambiant_c);
  write_vec(out, "diffuse_c", diffuse_c);
  write_vec(out, "specular_c", specular_c);
  write_double(out, "specular_decay", specular_decay);
  out << "<children>\n";
  for (const primitive* child : get_children()) {
    // Key and type go ahead of the data because read_child needs both to find or make the
    // primitive before it can load the block.
    out << "<child_iter>\n<key> " << child->get_id() << " </key>\n";
    out << "<type>\n" << child->type() << "\n</type>\n<data>\n";
    // The child's own save writes its record, whose primitive block holds a further <children>
    // list, so the whole subtree nests in this element.
    child->save(out);
    out << "\n</data>\n</child_iter>\n";
  }
  out << "</children>\n";
  write_value(out, "children_collapsed", children_collapsed);
  out << "\n</primitive>\n";
  return out;
}

// Reads one block by dispatching on tags. A tag without a branch is ignored, and its content then
// passes through the loop token by token. If the next token opens no primitive block, the stream
// is put back and the primitive stays as it was.
std::istream& primitive::read_primitive_block(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || (token != "<primitive>" && token != "<object>")) {
    block::rewind(in, start);
    return in;
  }
  // Used for the report when the block does not end properly.
  const char* close = token == "<object>" ? "</object>" : "</primitive>";
  // Read as a part of the record around it (a primitive's wrapper, a view
  // record), or as the record.
  const xml_utils::record_scope record(xml_utils::record_scope::part, record_of(*this), this, "scene_graph");
  // The elements for these two lists append, so without clearing them a second read into the same
  // primitive would double the entries.
  ps_items_.clear();
  automation_data_list_.clear();
  // A restore keeps the children until their <children> element is read.
  const bool in_place = restoring;
  // Tells a block without a <children> element from one whose list was read, which decides at the
  // end whether kept children stay.
  bool children_read = false;
  if (!in_place) clear();
  // Becomes true again when a <vertex_info_list> turns up, so a block without one leaves the
  // weights invalid.
  weights_valid_ = false;
  int id_version = 0;
  // The token still holds the opening tag on entry, so the first test passes. Closing tags of
  // nested primitives do not end this loop, since the <children> branch consumes the whole list
  // before coming back.
  while (in && token != "</primitive>" && token != "</object>") {
    if (!(in >> token)) break;
    if (token == "<model_name>") {
      std::string name = block::read_text(in, "</model_name>", source);
      if (name == "Plan 3D") name = "Plane";
      set_model_name(name, true);
    } else if (token == "<label>") {
      label_ = block::read_text(in, "</label>", source);
      invalidate();
    } else if (token == "<init_pose>") {
      set_init_pose(read_mat(in, "</init_pose>"));
    } else if (token == "<pose_matrix>") {
      set_pose_matrix(read_mat(in, "</pose_matrix>"));
    } else if (token == "<transformation_freeze>") {
      transformation_freeze_ = read_mat(in, "</transformation_freeze>");
    } else if (token == "<translation_abs>") {
      set_translation(read_vec<3>(in, "</translation_abs>"), false);
    } else if (token == "<scale_abs>") {
      set_scale(read_vec<3>(in, "</scale_abs>"), false);
    } else if (token == "<rotation_abs>") {
      set_rotation(read_vec<3>(in, "</rotation_abs>"), false);
    } else if (token == "<axis_rotation>") {
      set_axis_rotation(read_vec<3>(in, "</axis_rotation>"));
    } else if (token == "<axis_rotation_angle>") {
      set_axis_rotation_angle(read_number<double>(in, "</axis_rotation_angle>"), false);
    } else if (token == "<scale_freeze>") {
      scale_freeze_ = read_vec<3>(in, "</scale_freeze>");
    } else if (token == "<tco>") {
      tco_ = read_vec<3>(in, "</tco>");
    } else if (token == "<translation_offset>") {
      set_translation_offset(read_vec<3>(in, "</translation_offset>"));
    } else if (token == "<rotation_offset>") {
      set_rotation_offset(read_vec<3>(in, "</rotation_offset>"));
    } else if (token == "<rotation_angle_offset>") {
      rotation_angle_offset_ = read_number<double>(in, "</rotation_angle_offset>");
    } else if (token == "<tex_transfer_start>") {
      set_tex_transfer_start(read_vec<2>(in, "</tex_transfer_start>"));
    } else if (token == "<tex_transfer_end>") {
      set_tex_transfer_end(read_vec<2>(in, "</tex_transfer_end>"));
    } else if (token == "<opacity>") {
      set_opacity(read_number<double>(in, "</opacity>"), false);
    } else if (token == "<silhouette_opacity>") {
      set_silhouette_opacity(read_number<double>(in, "</silhouette_opacity>"));
    } else if (token == "<silhouette_pj_size>") {
      set_silhouette_pj_size(read_number<double>(in, "</silhouette_pj_size>"));
    } else if (token == "<max_speed_t>") {
      set_max_speed_t(read_number<double>(in, "</max_speed_t>", -1.0));
    } else if (token == "<max_speed_r>") {
      set_max_speed_r(read_number<double>(in, "</max_speed_r>", -1.0));
    } else if (token == "<max_speed_s>") {
      set_max_speed_s(read_number<double>(in, "</max_speed_s>", -1.0));
    } else if (token == "<max_acc_t>") {
      set_max_acc_t(read_number<double>(in, "</max_acc_t>", -1.0));
    } else if (token == "<max_acc_r>") {
      set_max_acc_r(read_number<double>(in, "</max_acc_r>", -1.0));
    } else if (token == "<max_acc_s>") {
      set_max_acc_s(read_number<double>(in, "</max_acc_s>", -1.0));
    } else if (token == "<v_radius>") {
      set_v_radius(read_number<double>(in, "</v_radius>", v_radius_));
    } else if (token == "<v_sigma>") {
      set_v_sigma(read_number<double>(in, "</v_sigma>", v_sigma_));
    } else if (token == "<v_gauss_norm>") {
      set_v_gauss_norm(read_number<double>(in, "</v_gauss_norm>", v_gauss_norm_));
    } else if (token == "<v_fade_time>") {
      set_v_fade_time(read_number<double>(in, "</v_fade_time>", v_fade_time_));
    } else if (token == "<v_max_track>") {
      set_v_max_track(read_number<std::int32_t>(in, "</v_max_track>", v_max_track_));
    } else if (token == "<v_tracking>") {
      set_v_tracking(read_number<bool>(in, "</v_tracking>", v_tracking_));
    } else if (token == "<id>") {
      set_id(read_number<std::int32_t>(in, "</id>", get_id()));
      invalidate();
    } else if (token == "<normalize_tex>") {
      set_normalize_tex(read_number<bool>(in, "</normalize_tex>"));
    } else if (token == "<fade_bbox>") {
      set_fade_bbox(read_number<std::int32_t>(in, "</fade_bbox>", -1));
    } else if (token == "<silh_aa>") {
      set_silh_aa(read_number<bool>(in, "</silh_aa>"));
    } else if (token == "<model_culling>") {
      set_model_culling(read_number<bool>(in, "</model_culling>"));
    } else if (token == "<front_face_culling>") {
      set_front_face_culling(read_number<bool>(in, "</front_face_culling>"));
    } else if (token == "<sel>") {
      sel = read_number<bool>(in, "</sel>");
    } else if (token == "<sel_anim>") {
      sel_anim = read_number<bool>(in, "</sel_anim>");
    } else if (token == "<rse>") {
      rse = read_number<bool>(in, "</rse>");
    } else if (token == "<ipt>") {
      ipt = read_number<bool>(in, "</ipt>");
    } else if (token == "<id_version>") {
      id_version = read_number<int>(in, "</id_version>");
    } else if (token == "<pix_res>") {
      in >> pix_res_[0] >> pix_res_[1];
      expect(in, "</pix_res>");
    } else if (token == "<smd>") {
      smd_ = block::read_text(in, "</smd>", source);
    } else if (token == "<automation_data>") {
      // This form fills the first record in place, creating a default one if the list is empty,
      // while <adl_iter> appends a new record each time.
      if (automation_data_list_.empty()) add_default_automation_data();
      read_automation_data(in, automation_data_list_.front(), true);
    } else if (token == "<adl_iter>") {
      automation_data record;
      read_automation_data(in, record);
      automation_data_list_.push_back(record);
      expect(in, "</adl_iter>");
    } else if (token == "<current_ad_id>") {
      current_ad_id_ = read_number<std::int32_t>(in, "</current_ad_id>", current_ad_id_);
    } else if (token == "<sel_vertex_index>") {
      sel_vertex_index_ = read_number<std::int32_t>(in, "</sel_vertex_index>", sel_vertex_index_);
    } else if (token == "<vertex_info_list>") {
      // The list was not cleared at the start of the read, so it is emptied here before the new
      // entries are appended.
      vertex_info_list_.clear();
      weights_valid_ = true;
      warped_copy_stale_ = true;
      // Uses the same token as the outer loop. If the text ends inside the list, the failed stream
      // stops both loops and the check after them reports the open block.
      while (in >> token && token != "</vertex_info_list>") {
        if (token != "<vil_iter>") continue;
        vertex_info info;
        read_vertex_info(in, info);
        vertex_info_list_.push_back(std::move(info));
        expect(in, "</vil_iter>");
      }
    } else if (token == "<ps_item>") {
      ps_item item;
      item.position = read_vec<3>(in, "</ps_item>");
      ps_items_.push_back(item);
    } else if (token == "<ps_item_v2>") {
      // The tracker number is read in any case, since the position follows it, but it is kept only
      // if a nonzero id_version came earlier. For an item starting with 7, version 1 stores 7 and
      // no version stores -1.
      std::int32_t tracker = -1;
      in >> tracker;
      ps_item item;
      item.position = read_vec<3>(in, "</ps_item_v2>");
      item.tracker_id = id_version != 0 ? tracker : -1;
      ps_items_.push_back(item);
    } else if (token == "<primitive_pski>") {
      keys_.read(in);
      expect(in, "</primitive_pski>");
    } else if (token == "<ucsx>") {
      ucsx_ = read_number<bool>(in, "</ucsx>", ucsx_);
    } else if (token == "<ucsy>") {
      ucsy_ = read_number<bool>(in, "</ucsy>", ucsy_);
    } else if (token == "<csbbti>") {
      csbbti_ = read_mat(in, "</csbbti>");
    } else if (token == "<csbbm>") {
      csbbm_.read(in);
      expect(in, "</csbbm>");
    } else if (token == "<csbbo>") {
      in >> csbbo_.x() >> csbbo_.y();
      expect(in, "</csbbo>");
    } else if (token == "<ambiant_c>") {
      ambiant_c = read_vec<3>(in, "</ambiant_c>");
    } else if (token == "<diffuse_c>") {
      diffuse_c = read_vec<3>(in, "</diffuse_c>");
    } else if (token == "<specular_c>") {
      specular_c = read_vec<3>(in, "</specular_c>");
    } else if (token == "<specular_decay>") {
      specular_decay = read_number<double>(in, "</specular_decay>", specular_decay);
    } else if (token == "<children>") {
      // The counter is kept per thread and goes up around each nested read, which bounds the
      // recursion through read_child and load. At the limit the list is skipped as a whole, so its
      // closing tags cannot end this block.
      if (children_depth >= max_children_depth) {
        singleton<log_manager>::get_instance()->add_message(
            "primitive::load() : children nested deeper than " + std::to_string(max_children_depth) +
                " levels are skipped.",
            ERROR, "scene_graph");
        skip_children(in);
        continue;
      }
      ++children_depth;
      if (in_place) {
        // Moves the present children out of the primitive, and read_children puts back those the
        // text names again. The rest are released with this vector, unless something else still
        // owns them.
        std::vector<std::shared_ptr<primitive>> former = take_children();
        read_children(in, &former);
      } else {
        read_children(in, nullptr);
      }
      children_read = true;
      --children_depth;
    } else if (token == "<children_collapsed>") {
      children_collapsed = read_number<bool>(in, "</children_collapsed>", children_collapsed);
      invalidate();
    }
  }
  // Either closing tag ends the block, whichever opened it.
  if (token != "</primitive>" && token != "</object>") xml::check_close(in ? token : std::string(), close, source);
  // During a restore the children were kept up to this point; a block that never listed any means
  // there are none, so they go now.
  if (in_place && !children_read) clear();
  // The content has been read by this point, so a newer version causes a warning and not a
  // rejection.
  if (id_version > 1)
    singleton<log_manager>::get_instance()->add_message("primitive::load() : Invalid Light Tracker ID version.",
                                                        WARNING, "scene_graph");
  invalidate();
  return in;
}

// An ordinary load with the restoring flag set around it. The flag stays set while children load,
// so their own children are matched and reused as well, down the whole tree.
std::istream& primitive::restore(std::istream& in) {
  struct restoring_scope {
    // Initialised before the constructor body runs, so it takes the flag's earlier value. The
    // destructor puts that value back on every way out, exceptions included, and a restore inside
    // another one leaves the flag set.
    bool outer = restoring;
    restoring_scope() { restoring = true; }
    ~restoring_scope() { restoring = outer; }
  } scope;
  return load(in);
}

// Cuts the list into one bounded stretch of text per child, so a damaged child cannot read on into
// its siblings. With reusable set, former children may be taken from it; null means new ones are
// made.
void primitive::read_children(std::istream& in, std::vector<std::shared_ptr<primitive>>* reusable) {
  // A child ends at its closing tag, or at the next child or the end of the
  // list; the children it holds nest in it.
  static const text_section::end_rule child_rule = [] {
    // Built by the lambda on the first call and shared by later ones.
    text_section::end_rule rule = text_section::record_rule("child_iter", "<children>", {});
    rule.parent_nests = true;
    return rule;
  }();
  std::string token;
  while (in >> token && token != "</children>") {
    if (token != "<child_iter>") continue;
    // The place just after the opening tag. The search for the end moves the stream and may run
    // into the end of the text, so the state is cleared before seeking back: seekg does nothing on
    // a failed stream.
    const std::streampos body = in.tellg();
    const text_section::stream_span extent = text_section::find_end(in, child_rule);
    in.clear();
    in.seekg(body);
    // No end was found, so the child reads from the outer stream directly, and the loop stops
    // because the search saw no further child.
    if (extent.end == std::streampos(-1)) {
      // The text ends inside it: it is read as far as it goes.
      read_child(in, reusable);
      break;
    }
    {
      // The inner braces end the bounded stream before the outer one is moved again.
      text_section::bounded_stream child(in, extent);
      read_child(child, reusable);
    }
    in.clear();
    // Continues at the end found earlier, wherever the child stopped reading, so a child that
    // reads too little does not shift the next one.
    in.seekg(extent.end);
  }
  // After the break above, token is still <child_iter>, so the check is given something other than
  // the closing tag it expects.
  xml::check_close(token, "</children>", source);
}

// Relies on <key> and <type> coming before <data>, as the writer puts them. Both are 0 until read,
// and they are used as soon as the data opens.
void primitive::read_child(std::istream& in, std::vector<std::shared_ptr<primitive>>* reusable) {
  std::string token;
  std::int32_t key = 0;
  std::int32_t type_id = 0;
  while (in >> token && token != "</child_iter>") {
    if (token == "<key>") {
      key = read_number<std::int32_t>(in, "</key>");
    } else if (token == "<type>") {
      type_id = read_number<std::int32_t>(in, "</type>");
    } else if (token == "<data>") {
      // A type the factory cannot make leaves its block to be passed token by token.
      std::shared_ptr<primitive> child;
      if (reusable != nullptr) {
        // Both id and type must match: a former child with id 5 but another type is not reused,
        // and a new primitive is made. Claimed entries are left null by the move below, hence the
        // null test, so a repeated key cannot claim the same primitive twice.
        const auto same = std::find_if(reusable->begin(), reusable->end(), [&](const auto& former) {
          return former && former->get_id() == key && former->type() == type_id;
        });
        if (same != reusable->end()) child = std::move(*same);
      }
      if (!child) child = make_primitive(type_id, "");
      if (!child) continue;
      // Each child is a record of its own.
      const xml_utils::record_scope child_record(record_of(*child), "scene_graph", child.get());
      child->load(in);
      // Loading may have set the id from the block's own <id>, so the key is applied afterwards:
      // with key 12 and an inner id of 9 the child ends up as 12. It joins the parent after that,
      // already carrying its final id.
      child->set_id(key);
      child->invalidate();
      add_child(child);
      expect(in, "</data>");
    }
  }
  xml::check_close(token, "</child_iter>", source);
}

}  // namespace oxel::sg
