/*
 * Keeps the views and fixture presets of a projector key, with cur_vc and cur_fd as the indices of
 * the current ones, and stores them as a <pak> text block. Pose and visibility edits go to the
 * current fixture data, which is the selected preset or, without one, the data inside the current
 * view. Poses are copied between that data and the current view's calibration. Adding an item
 * makes it current, so reading a block has to restore the saved indices after the items.
 */
#include "oxel/sg/projector_animation_key.h"

#include <algorithm>

#include "oxel/io/artnet.h"
#include "oxel/math/affine.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {

constexpr const char* pak_source = "oxel/sg/projector_animation_key";

// An index outside the list, such as the -1 that means no selection, gives null. The pointer goes
// into the vector, so adding or removing items can invalidate it.
template <class T>
T* at_index(std::vector<T>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

// Swaps the item with its neighbour and moves the current index one step the same way.
template <class T>
bool move_in(std::vector<T>& list, int index, bool up, std::int32_t& current) {
  const int count = static_cast<int>(list.size());
  // The first item cannot go up and the last cannot go down; both leave the list and the current
  // index unchanged.
  if (index < 0 || index >= count || (up && index == 0) || (!up && index == count - 1)) return false;
  std::swap(list[static_cast<std::size_t>(index)], list[static_cast<std::size_t>(up ? index - 1 : index + 1)]);
  // The current index shifts whichever item was moved, so it follows the selection when the caller
  // passes the current item: moving item 2 up with current 2 leaves 1.
  current += up ? -1 : 1;
  return true;
}

}  // namespace

projector_animation_key::projector_animation_key(std::string key_name, std::int32_t key_id)
    : primitive_animation_key(std::move(key_name), key_id) {
  // A new key starts with one default view, and the removal methods below also put one back when
  // they empty the list.
  views.emplace_back();
  twister.set_grid_size(6, 6, -1, -1, true);
}

// ---- Views ----

view_control* projector_animation_key::get_view(int index) { return at_index(views, index); }

// Returns the first match in list order, or null. Several views may share a reference, and the
// later ones are not reported.
view_control* projector_animation_key::find_view_by_reference(std::int32_t id) {
  for (view_control& v : views)
    if (v.prim_ref_id == id) return &v;
  return nullptr;
}

// The new view becomes current. The returned reference is good only until the list next changes.
view_control& projector_animation_key::add_view() {
  views.emplace_back();
  cur_vc = static_cast<std::int32_t>(views.size()) - 1;
  return views.back();
}

void projector_animation_key::add_view_control(const view_control& view) {
  views.push_back(view);
  cur_vc = static_cast<std::int32_t>(views.size()) - 1;
}

// Removing the only view puts a default one in its place that inherits its fixture data, so that
// data outlives the view. An index out of range removes nothing.
void projector_animation_key::remove_view(int index) {
  view_control replacement;
  if (index >= 0 && index < get_view_count()) {
    // The copy has to be taken before the erase destroys the view that owns the data.
    if (views.size() == 1) replacement.get_fix_data() = views.front().get_fix_data();
    views.erase(views.begin() + index);
    // Keeps the index inside the shorter list: with three views and cur_vc 2, removing one leaves
    // cur_vc 1.
    if (cur_vc >= get_view_count()) cur_vc = get_view_count() - 1;
  }
  if (views.empty()) {
    views.push_back(replacement);
    cur_vc = 0;
  }
}

// Drops all views with this reference. If none is left, a plain default view is added, without the
// fixture data that remove_view would carry over.
void projector_animation_key::remove_views_with_prim_ref_id(std::int32_t id) {
  for (std::size_t i = 0; i < views.size();) {
    if (views[i].prim_ref_id != id) {
      ++i;
      continue;
    }
    // The erase moves the next view into slot i, so i advances only past views that stay.
    views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
    if (cur_vc >= get_view_count()) cur_vc = get_view_count() - 1;
  }
  if (views.empty()) add_view();
}

bool projector_animation_key::move_view(int index, bool up) { return move_in(views, index, up, cur_vc); }

// Hands the base to the calibration of every view with this reference, not just the first one.
void projector_animation_key::rebind_reference_primitive(std::int32_t id, const math::matrix<4, 4, double>& base) {
  for (view_control& v : views) {
    if (v.prim_ref_id != id) continue;
    calibration::calibration_3d_interface& calib = v.get_calib_interface();
    calib.set_transformation_freeze(base, true);
  }
}

// ---- Fixture presets ----

fix_data* projector_animation_key::get_fix_data(int index) { return at_index(fix_presets, index); }

// A preset at cur_fd comes first; a cur_fd of -1 or past the end falls back to the current view's
// own data. Null means there is neither, and the callers below check for it.
fix_data* projector_animation_key::get_current_fix_data() {
  if (fix_data* preset = get_fix_data(cur_fd)) return preset;
  if (view_control* view = get_current_view()) return &view->get_fix_data();
  return nullptr;
}

// Adds a preset as a copy of the current fixture data, with its own name and number, and selects
// it. The returned pointer goes into fix_presets and lasts only until that list changes.
fix_data* projector_animation_key::add_fix_data() {
  std::vector<std::int32_t> ids;
  for (const fix_data& f : fix_presets) ids.push_back(f.id);
  std::sort(ids.begin(), ids.end());
  // Walking the sorted numbers finds the first gap counting from 1: presets 1, 2 and 4 give 3.
  std::int32_t id = 1;
  for (const std::int32_t existing : ids) {
    if (existing != id) break;
    ++id;
  }
  fix_data made;
  // Copied into a local before the push, because the source may itself lie in fix_presets, which
  // can move as it grows. The copied name and id are then replaced.
  if (const fix_data* current = get_current_fix_data()) made = *current;
  made.name = "Preset " + std::to_string(id);
  made.id = id;
  fix_presets.push_back(made);
  cur_fd = static_cast<std::int32_t>(fix_presets.size()) - 1;
  return get_current_fix_data();
}

void projector_animation_key::remove_fix_data(int index) {
  if (index >= 0 && index < static_cast<int>(fix_presets.size())) fix_presets.erase(fix_presets.begin() + index);
  // The selection steps back by one. From 0 it becomes -1, and the current view's own data is used
  // again.
  --cur_fd;
}

bool projector_animation_key::move_fix_data(int index, bool up) { return move_in(fix_presets, index, up, cur_fd); }

void projector_animation_key::set_current_fix_data_id(std::int32_t id) {
  // Cleared first, so an id that no preset has ends with no preset selected. With equal ids the
  // first preset wins.
  cur_fd = -1;
  for (std::size_t i = 0; i < fix_presets.size(); ++i) {
    if (fix_presets[i].id == id) {
      cur_fd = static_cast<std::int32_t>(i);
      return;
    }
  }
}

// Copies the pose and its error from the current view's calibration into the preset. Null stands
// for the current fixture data, which can be the view's own; without a target or a view nothing
// happens.
void projector_animation_key::store_pose_in_fix_data(fix_data* preset) {
  if (preset == nullptr) preset = get_current_fix_data();
  view_control* view = get_current_view();
  if (preset == nullptr || view == nullptr) return;
  preset->pe = view->get_calib_interface().pose_transform;
  preset->pee = view->get_calib_interface().p_err;
}

// The reverse of store_pose_in_fix_data, with the same meaning for null: the view's calibration
// takes the preset's pose and error.
void projector_animation_key::apply_fix_data_pose(fix_data* preset) {
  if (preset == nullptr) preset = get_current_fix_data();
  view_control* view = get_current_view();
  if (preset == nullptr || view == nullptr) return;
  view->get_calib_interface().set_pose_transform(preset->pe);
  view->get_calib_interface().p_err = preset->pee;
}

void projector_animation_key::reset_fix_data_pose() {
  fix_data* current = get_current_fix_data();
  view_control* view = get_current_view();
  if (current == nullptr || view == nullptr) return;
  // The identity goes into both the fixture data and the view's calibration, so the two hold the
  // same pose afterwards.
  current->pe = math::matrix<4, 4, double>::identity();
  view->get_calib_interface().set_pose_transform(current->pe);
  view->get_calib_interface().p_err = 0.0;
}

void projector_animation_key::add_visibility_id(std::int32_t id) {
  fix_data* current = get_current_fix_data();
  // An id already listed is left alone, which keeps its blocker flag; a new one starts as a
  // non-blocker.
  if (current != nullptr && current->find_visibility_entry(id) == nullptr)
    current->visibility_list.push_back({id, false});
}

void projector_animation_key::remove_visibility_id(std::int32_t id) {
  if (fix_data* current = get_current_fix_data()) current->remove_visibility_id(id);
}

// Keeps the entries named in ids, in the order of ids and with their blocker flags. A list of 5,
// 7, 9 with ids 9, 5, 3 becomes 9, 5: the 7 is dropped and the unlisted 3 is not added.
void projector_animation_key::retain_visibility_ids(const std::vector<std::int32_t>& ids) {
  fix_data* current = get_current_fix_data();
  if (current == nullptr) return;
  // Built aside because the entries found are still in the old list, which is replaced only at the
  // end.
  std::vector<visibility_entry> kept;
  for (const std::int32_t id : ids)
    if (const visibility_entry* entry = current->find_visibility_entry(id)) kept.push_back(*entry);
  current->visibility_list = std::move(kept);
}

// Blockers are included only when all is set. The current fixture data alone answers if there is
// any, even when its list is empty.
std::vector<std::int32_t> projector_animation_key::get_visibility_ids(bool all) {
  std::vector<std::int32_t> ids;
  if (const fix_data* current = get_current_fix_data()) {
    for (const visibility_entry& v : current->visibility_list)
      if (all || !v.blocker) ids.push_back(v.id);
    return ids;
  }
  for (const view_control& view : views) {
    const std::vector<std::int32_t> seen = view.get_visibility_ids(all);
    // Each view's ids go in front of those gathered so far and repeats stay: views seeing 1, 2 and
    // then 2, 3 give 2, 3, 1, 2.
    ids.insert(ids.begin(), seen.begin(), seen.end());
  }
  return ids;
}

// The id is repeated in the calibration of each view present now, so assigning fix_id directly
// would leave those links on the old fixture.
void projector_animation_key::set_fix_id(std::int32_t id) {
  fix_id = id;
  for (view_control& v : views) v.get_calib_interface().linked_fixture_id = id;
}

// Records the view's pose together with the fixture's pan and tilt at the same moment, so the two
// can be related later. It reads the fixture named by fix_id, which therefore has to be set first.
void projector_animation_key::capture_fixture_reference(const view_control& view) {
  const io::artnet& fixtures = *singleton<io::artnet>::get_instance();
  fix_center = view.get_position();
  // The linear part has no translation, so -z is turned as a direction and not shifted as a point.
  fix_direction = math::linear_part(view.get_view_matrix()).transform(math::vector<3, double>{0.0, 0.0, -1.0});
  fix_up_vector = {0.0, 1.0, 0.0};
  fix_pt = {fixtures.get_fixture_pan(fix_id), fixtures.get_fixture_tilt(fix_id)};
}

// ---- The <pak> block ----

void projector_animation_key::write(std::ostream& out) const {
  out << "<pak>\n";
  xml::write_name(out, name);
  out << "<id> " << id << " </id>\n";
  const auto field = [&out](const char* tag, const auto& value) {
    out << "<" << tag << "> " << value << " </" << tag << ">\n";
  };
  // Writes 1 or 0 explicitly, so the text does not depend on the stream's bool formatting.
  const auto flag = [&out](const char* tag, bool value) {
    out << "<" << tag << "> " << (value ? 1 : 0) << " </" << tag << ">\n";
  };
  const auto vec = [&out](const char* tag, const auto& value) {
    out << "<" << tag << "> ";
    xml::write_vector(out, value);
    out << " </" << tag << ">\n";
  };
  field("fix_track_mode", fix_track_mode);
  field("fix_screen_id", fix_screen_id);
  field("fix_ost_id", fix_ost_id);
  flag("fix_st_enable", fix_st_enable);
  field("fix_target_diameter", fix_target_diameter);
  field("fix_target_vertical_dampening", fix_target_vertical_dampening);
  field("fix_target_min_distance_tracking", fix_target_min_distance_tracking);
  field("fix_flip_fade_angle", fix_flip_fade_angle);
  flag("fix_flip_quick_tilt", fix_flip_quick_tilt);
  field("fix_flip_fade_time", fix_flip_fade_time);
  field("fix_flip_ease_in", fix_flip_ease_in);
  field("fix_flip_ease_out", fix_flip_ease_out);
  field("fix_block_in", fix_block_in);
  field("fix_block_out", fix_block_out);
  field("blob_dist", blob_dist);
  field("blob_time", blob_time);
  field("blob_diam", blob_diam);
  field("track_fade", track_fade);
  field("tracker_lost_fade", tracker_lost_fade);
  field("fix_id", fix_id);
  vec("fix_center", fix_center);
  vec("fix_direction", fix_direction);
  vec("fix_up_vector", fix_up_vector);
  vec("fix_pt", fix_pt);
  vec("fix_to", fix_to);
  field("fix_vc", fix_vc);
  flag("fix_rt_calib", fix_rt_calib);
  for (const view_control& v : views) {
    out << "<vc_iter>\n";
    v.save_xml(out);
    out << "</vc_iter>\n";
  }
  for (const fix_data& f : fix_presets) {
    out << "<fd_iter>\n";
    f.save_xml(out);
    out << "</fd_iter>\n";
  }
  // Written after the views and presets because reading each of those moves its index; these saved
  // values then have the last word.
  out << "<cur_vc> " << cur_vc << " </cur_vc>\n<cur_fd> " << cur_fd << " </cur_fd>\n";
  out << " <twister> ";
  gl::splines::warp::write(out, twister);
  out << " </twister>\n";
  out << "</pak>\n";
}

void projector_animation_key::read(std::istream& in) {
  // Without the opening tag the key keeps all its values.
  if (!xml_utils::read_open_tag(in, "pak")) return;
  std::string token;
  // Emptied first so the items in the block replace the present ones, including the constructor's
  // default view.
  views.clear();
  fix_presets.clear();
  const auto value = [&in](const std::string& tag, auto& field) {
    in >> field;
    xml::expect_close(in, ("</" + tag + ">").c_str(), pak_source);
  };
  const auto vec = [&in](const std::string& tag, auto& field) {
    xml::read_vector(in, field);
    xml::expect_close(in, ("</" + tag + ">").c_str(), pak_source);
  };
  // Ends at the closing tag or when the stream fails; in the second case the values read so far
  // stay.
  while (in >> token && token != "</pak>") {
    // Strips the brackets, so "<id>" becomes "id". Any other token gives an empty tag that matches
    // no branch, and so unknown elements are passed over token by token.
    const std::string tag = token.size() > 2 && token.front() == '<' && token.back() == '>'
                                ? token.substr(1, token.size() - 2)
                                : std::string();
    if (tag == "name") {
      name = xml::read_name(in, "</name>", pak_source);
    } else if (tag == "id") {
      value(tag, id);
    } else if (tag == "fix_track_mode") {
      value(tag, fix_track_mode);
    } else if (tag == "fix_screen_id") {
      value(tag, fix_screen_id);
    } else if (tag == "fix_ost_id") {
      value(tag, fix_ost_id);
    } else if (tag == "fix_st_enable") {
      value(tag, fix_st_enable);
    } else if (tag == "fix_target_diameter") {
      value(tag, fix_target_diameter);
    } else if (tag == "fix_target_vertical_dampening") {
      value(tag, fix_target_vertical_dampening);
    } else if (tag == "fix_target_min_distance_tracking") {
      value(tag, fix_target_min_distance_tracking);
    } else if (tag == "fix_flip_fade_angle") {
      value(tag, fix_flip_fade_angle);
    } else if (tag == "fix_flip_quick_tilt") {
      value(tag, fix_flip_quick_tilt);
    } else if (tag == "fix_flip_fade_time") {
      value(tag, fix_flip_fade_time);
    } else if (tag == "fix_flip_ease_in") {
      value(tag, fix_flip_ease_in);
    } else if (tag == "fix_flip_ease_out") {
      value(tag, fix_flip_ease_out);
    } else if (tag == "fix_block_in") {
      value(tag, fix_block_in);
    } else if (tag == "fix_block_out") {
      value(tag, fix_block_out);
    } else if (tag == "blob_dist") {
      value(tag, blob_dist);
    } else if (tag == "blob_time") {
      value(tag, blob_time);
    } else if (tag == "blob_diam") {
      value(tag, blob_diam);
    } else if (tag == "track_fade") {
      value(tag, track_fade);
    } else if (tag == "tracker_lost_fade") {
      value(tag, tracker_lost_fade);
    } else if (tag == "fix_id") {
      std::int32_t fixture = -1;
      value(tag, fixture);
      // Goes through the setter so that views already read are linked too.
      set_fix_id(fixture);
    } else if (tag == "fix_center") {
      vec(tag, fix_center);
    } else if (tag == "fix_direction") {
      vec(tag, fix_direction);
    } else if (tag == "fix_up_vector") {
      vec(tag, fix_up_vector);
    } else if (tag == "fix_pt") {
      vec(tag, fix_pt);
    } else if (tag == "fix_to") {
      vec(tag, fix_to);
    } else if (tag == "fix_vc") {
      value(tag, fix_vc);
    } else if (tag == "fix_rt_calib") {
      value(tag, fix_rt_calib);
    } else if (tag == "vc_iter") {
      view_control view;
      view.load_xml(in);
      add_view_control(view);
      xml::expect_close(in, "</vc_iter>", pak_source);
    } else if (tag == "fd_iter" || tag == "fd_iter_v2") {
      // The preset is created in the list first and then loaded in place; add_fix_data gives it a
      // provisional name and number.
      fix_data* preset = add_fix_data();
      if (preset != nullptr) preset->load_xml(in);
      xml::expect_close(in, ("</" + tag + ">").c_str(), pak_source);
    } else if (tag == "cur_vc") {
      value(tag, cur_vc);
    } else if (tag == "cur_fd") {
      // Replaces the index that add_fix_data moved. A value outside the list selects no preset, as
      // get_fix_data then returns null.
      value(tag, cur_fd);
    } else if (tag == "twister") {
      gl::splines::warp::read(in, twister);
      xml::expect_close(in, "</twister>", pak_source);
    }
  }
}

}  // namespace oxel::sg
