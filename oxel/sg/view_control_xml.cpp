// The <view_control>, <fix_data> and <vs> elements.
#include <algorithm>
#include <cmath>

#include "oxel/io/artnet.h"
#include "oxel/math/affine.h"
#include "oxel/math/matrix_io.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/sg/view_control.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {

constexpr const char* source = "oxel/sg/view_control";

using vector3 = view_control::vector3;

// The smallest value of the fixture's Pan control; 0 without one.
double type3_control_minimum(std::int32_t fixture_id) {
  // The 0 set here is the result whenever the lookup leaves `pan_min` untouched.
  double pan_min = 0.0, pan_max = 65535.0, tilt_min = 0.0, tilt_max = 65535.0;
  singleton<io::artnet>::get_instance()->get_fixture_pan_tilt_dmx_range(fixture_id, pan_min, pan_max, tilt_min,
                                                                        tilt_max);
  return pan_min;
}

}  // namespace

void visibility_entry::load_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "vs")) return;
  std::string token;
  // Children may come in any order and unknown tokens are skipped one by one. The loop also ends
  // when the stream fails; `token` is then not the closing tag, which the check after the loop
  // gets to see.
  while (in >> token && token != "</vs>") {
    if (token == "<id>") {
      in >> id;
      xml::expect_close(in, "</id>", source);
    } else if (token == "<blocker>") {
      in >> blocker;
      xml::expect_close(in, "</blocker>", source);
    }
  }
  xml::check_close(token, "</vs>", source);
}

// Tags stand apart by white space because the loader splits the text with `>>`. A number may touch
// its closing tag, as `pee` does, since reading a number stops at the `<`.
void fix_data::save_xml(std::ostream& out) const {
  using math::operator<<;
  out << "<fix_data>\n";
  out << "\n<name>\n" << xml::name_text(name) << "\n</name>\n";
  out << "\n<id>\n" << id << "\n</id>\n";
  out << "\n<pan>\n" << pan << "\n</pan>\n";
  // The tag name tells the loader how to take the value: `tilt_v2` is read back as it stands,
  // while a plain `tilt` has the control minimum added.
  out << "\n<tilt_v2>\n" << tilt << "\n</tilt_v2>\n";
  out << "<pee>\n" << pee << "</pee>\n";
  out << "<pe>\n" << pe << "</pe>\n";
  out << "<bpd>\n";
  bpd.write(out);
  out << "\n</bpd>\n";
  for (const visibility_entry& v : visibility_list) {
    // The flag goes out as 1 or 0, the form in which a stream reads a bool by default.
    out << "<vis_iter_v2>\n<vs>\n\n<id>\n" << v.id << "\n</id>\n\n<blocker>\n" << (v.blocker ? 1 : 0)
        << "\n</blocker>\n</vs>\n\n</vis_iter_v2>\n";
  }
  out << "</fix_data>\n";
}

void fix_data::load_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "fix_data")) return;
  // Loading replaces the list instead of adding to it. The other fields keep their present values
  // when their elements are absent.
  visibility_list.clear();
  std::string token;
  while (in >> token && token != "</fix_data>") {
    if (token == "<name>") {
      name = xml::read_name(in, "</name>", source);
    } else if (token == "<id>") {
      in >> id;
      xml::expect_close(in, "</id>", source);
    } else if (token == "<pan>") {
      in >> pan;
      xml::expect_close(in, "</pan>", source);
    } else if (token == "<tilt_v2>") {
      in >> tilt;
      xml::expect_close(in, "</tilt_v2>", source);
    } else if (token == "<tilt>") {
      // Older files kept the tilt without the fixture's control minimum.
      double value = 0.0;
      in >> value;
      // The lookup uses the `id` held at this moment, so the id element has to come before the
      // tilt for the file's own id to count. With a minimum of 100, a stored 20 becomes 120.
      tilt = value + type3_control_minimum(id);
      xml::expect_close(in, "</tilt>", source);
    } else if (token == "<pee>") {
      in >> pee;
      xml::expect_close(in, "</pee>", source);
    } else if (token == "<pe>") {
      in >> pe;
      xml::expect_close(in, "</pe>", source);
    } else if (token == "<bpd>") {
      // The nested reader must leave `</bpd>` in the stream, because the next call expects it
      // there.
      bpd.read(in);
      xml::expect_close(in, "</bpd>", source);
    } else if (token == "<vis_iter>") {
      // This form holds a bare id, so `blocker` stays false.
      visibility_entry v;
      in >> v.id;
      visibility_list.push_back(v);
      xml::expect_close(in, "</vis_iter>", source);
    } else if (token == "<vis_iter_v2>") {
      visibility_entry v;
      v.load_xml(in);
      visibility_list.push_back(v);
      xml::expect_close(in, "</vis_iter_v2>", source);
    }
  }
}

// Plain numbers such as pan and distance are printed with the precision the stream already has. At
// the default of six digits, 1.23456789 is saved as 1.23457.
void view_control::save_xml(std::ostream& out) const {
  using math::operator<<;
  out << "<view_control>\n";
  out << "<frame> " << frame << " </frame>\n";
  out << "<pan> " << pan << " </pan>\n";
  out << "<tilt> " << tilt << " </tilt>\n";
  out << "<distance> " << distance << " </distance>\n";
  // The eye, look-at point and up vector are derived from the pose. `load_xml` uses them only when
  // it met no frame element, so editing them in a file that has a frame changes nothing.
  out << "<view_eye> ";
  xml::write_vector(out, get_position());
  out << " </view_eye>\n<view_look_at> ";
  xml::write_vector(out, get_look_at_point());
  out << " </view_look_at>\n<view_up_vector> ";
  const vector3 up = frame.get_column(1);
  xml::write_vector(out, up);
  out << " </view_up_vector>\n";
  // An exact comparison: an up vector off by a rounding error gives 0. `load_xml` has no case for
  // this element and skips its tokens.
  out << "<up_vector_locked> " << (up == vector3{0.0, 1.0, 0.0} ? 1 : 0) << " </up_vector_locked>\n";
  out << "<c_offset> ";
  xml::write_vector(out, c_offset);
  out << " </c_offset>\n";
  out << "<view_fovy> " << view_fovy << " </view_fovy>\n";
  out << "<ortho_width> " << ortho_width << " </ortho_width>\n";
  out << "<ortho_height> " << ortho_height << " </ortho_height>\n";
  out << "<view_aspect_ratio> " << view_aspect_ratio << " </view_aspect_ratio>\n";
  out << " <pyramid_length> " << pyramid_length << " </pyramid_length>\n";
  out << " <max_plength> " << max_plength << " </max_plength>\n";
  out << " <portrait_mode> " << (portrait_mode ? 1 : 0) << " </portrait_mode>\n";
  out << " <projection_mode> " << projection_mode << " </projection_mode>\n";
  out << " <fmin> " << fmin << " </fmin>\n";
  out << " <fmax> " << fmax << " </fmax>\n";
  out << " <prim_ref_id> " << prim_ref_id << " </prim_ref_id>\n";
  out << " <calib_interface> ";
  calib_interface.write(out);
  out << " </calib_interface>\n";
  // Here the tag wraps the whole fixture block, while inside that block the same tag wraps one
  // visibility entry. Which reader is active decides the meaning.
  out << "<vis_iter_v2>\n";
  fixture_data.save_xml(out);
  out << "\n</vis_iter_v2>\n";
  out << "</view_control>\n";
}

void view_control::load_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "view_control")) return;
  // Cleared here as well as in the fixture loader, because files with bare ids directly in this
  // element may hold no fixture block that would clear the list.
  fixture_data.visibility_list.clear();
  bool frame_read = false;
  vector3 eye{0.0, 0.0, 0.0};
  vector3 look{0.0, 0.0, 0.0};
  vector3 up{0.0, 0.0, 0.0};
  std::string token;
  const auto read_double = [&](double& field, const char* close) {
    in >> field;
    xml::expect_close(in, close, source);
  };
  while (in >> token && token != "</view_control>") {
    if (token == "<frame>") {
      // Three rows of four numbers, row by row. The last number of each row is a coordinate of the
      // eye, which `get_position` takes from column 3.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) in >> frame(r, c);
      xml::expect_close(in, "</frame>", source);
      frame_read = true;
    } else if (token == "<pan>") {
      read_double(pan, "</pan>");
    } else if (token == "<tilt>") {
      read_double(tilt, "</tilt>");
    } else if (token == "<distance>") {
      read_double(distance, "</distance>");
    } else if (token == "<c_offset>") {
      xml::read_vector(in, c_offset);
      xml::expect_close(in, "</c_offset>", source);
    } else if (token == "<view_fovy>") {
      read_double(view_fovy, "</view_fovy>");
    } else if (token == "<ortho_width>") {
      read_double(ortho_width, "</ortho_width>");
    } else if (token == "<ortho_height>") {
      read_double(ortho_height, "</ortho_height>");
    } else if (token == "<view_aspect_ratio>") {
      read_double(view_aspect_ratio, "</view_aspect_ratio>");
    } else if (token == "<pyramid_length>") {
      read_double(pyramid_length, "</pyramid_length>");
    } else if (token == "<max_plength>") {
      read_double(max_plength, "</max_plength>");
    } else if (token == "<portrait_mode>") {
      in >> portrait_mode;
      xml::expect_close(in, "</portrait_mode>", source);
    } else if (token == "<projection_mode>") {
      in >> projection_mode;
      xml::expect_close(in, "</projection_mode>", source);
    } else if (token == "<fmin>") {
      read_double(fmin, "</fmin>");
    } else if (token == "<fmax>") {
      read_double(fmax, "</fmax>");
    } else if (token == "<use_custom_matrix>") {
      in >> use_custom_matrix;
      xml::expect_close(in, "</use_custom_matrix>", source);
    } else if (token == "<prim_ref_id>") {
      in >> prim_ref_id;
      xml::expect_close(in, "</prim_ref_id>", source);
    } else if (token == "<calib_interface>") {
      calib_interface.read(in);
      xml::expect_close(in, "</calib_interface>", source);
    } else if (token == "<vis_iter_v2>") {
      // The fixture loader consumes everything up to `</fix_data>`, so the inner elements of the
      // same name do not reach this loop. It also clears the list, dropping bare ids read before
      // it.
      fixture_data.load_xml(in);
      xml::expect_close(in, "</vis_iter_v2>", source);
    } else if (token == "<vis_iter>") {
      visibility_entry v;
      in >> v.id;
      fixture_data.visibility_list.push_back(v);
      xml::expect_close(in, "</vis_iter>", source);
    } else if (token == "<view_eye>") {
      // Only noted here, since a frame element may still follow; the three vectors are applied
      // after the loop.
      xml::read_vector(in, eye);
      xml::expect_close(in, "</view_eye>", source);
    } else if (token == "<view_look_at>") {
      xml::read_vector(in, look);
      xml::expect_close(in, "</view_look_at>", source);
    } else if (token == "<view_up_vector>") {
      xml::read_vector(in, up);
      xml::expect_close(in, "</view_up_vector>", source);
    } else if (token == "<view_origin_x>" || token == "<view_origin_y>" ||
               token == "<view_dolly>" || token == "<view_center_x>" || token == "<view_center_y>" ||
               token == "<view_center_z>") {
      // Strips the angle brackets: `<view_dolly>` has 12 characters, so `substr(1, 10)` leaves
      // `view_dolly`. The bare name selects the coordinate and rebuilds the closing tag.
      const std::string tag = token.substr(1, token.size() - 2);
      double value = 0.0;
      in >> value;
      if (tag == "view_origin_x") eye.x() = value;
      if (tag == "view_origin_y") eye.y() = value;
      // The eye's z comes from the dolly element, next to x and y from the origin elements. These
      // write to the same `eye` and `look` as the vector elements, so the later one in the file
      // wins.
      if (tag == "view_dolly") eye.z() = value;
      if (tag == "view_center_x") look.x() = value;
      if (tag == "view_center_y") look.y() = value;
      if (tag == "view_center_z") look.z() = value;
      xml::expect_close(in, ("</" + tag + ">").c_str(), source);
    }
  }
  xml::check_close(token, "</view_control>", source);
  if (!frame_read) {
    // Files from before frames: the eye, the look-at point and the up vector.
    const double angle = std::acos(std::clamp(up.y(), -1.0, 1.0));
    // The axis and angle that turn +y onto `up`, which has to be of unit length for the arc cosine
    // to be the angle. For `up` = (1, 0, 0) the angle is 90 degrees and the axis (0, 0, -1).
    vector3 axis = math::cross(vector3{0.0, 1.0, 0.0}, up);
    matrix3 rotation;
    // The cross product is zero for `up` = (0, 1, 0) and for the zero vector left when the file
    // gives none. The test then prevents a division by zero and `rotation` stays as constructed.
    if (math::dot(axis, axis) > 0.0) rotation = math::rotation_axis_angle(angle, axis / math::length(axis));
    frame = matrix34(rotation, eye);
    aim_at(look);
  }
}

}  // namespace oxel::sg
