// The editor's saved settings: the <sg_ui_data> record that the scene keeps
// inside its <sg_ui> element, and the <pss> record nested in it.
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <tuple>

#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {

constexpr const char* data_source = "oxel/sg/sg_ui";

// Reads one value of the stream's extraction for its type, then the closing
// tag; a value that cannot be read keeps the field.
template <typename... T>
void read_values(std::istream& in, const char* close, T&... values) {
  // Reading is all or nothing. The values go into a tuple that starts as a copy of the fields, and
  // the fields change only if every extraction succeeds. With the text "800 abc" for two integers
  // the first succeeds and the second fails, so both fields stay as they were.
  std::tuple<T...> read{values...};
  const bool all = std::apply([&in](auto&... v) { return static_cast<bool>((in >> ... >> v)); }, read);
  if (all) std::tie(values...) = read;
  else in.clear();
  // The error state has to be cleared by now; otherwise this read of the closing tag and all the
  // reads after it would fail as well.
  xml::expect_close(in, close, data_source);
}

// The integer starts from the present flag, so an unreadable value leads back to the same flag.
// Any nonzero number, such as 2, counts as true.
void read_flag(std::istream& in, const char* close, bool& flag) {
  int value = flag ? 1 : 0;
  read_values(in, close, value);
  flag = value != 0;
}

void write_rgb(std::ostream& out, const char* open, const math::vector<3, double>& c, const char* close) {
  out << open << "\n";
  xml::write_vector(out, c);
  out << "\n" << close << "\n";
}

}  // namespace

// ---- <pss> ----

void projection_study_settings::write(std::ostream& out) const {
  out << "<pss>\n<mode> " << mode << " </mode>\n<lmin> " << lmin << " </lmin>\n<lmax> " << lmax
      << " </lmax>\n</pss>\n";
}

// The elements may come in any order, unknown tokens are skipped and an absent element leaves its
// field alone. The loop also ends when the stream does, so the last token is checked afterwards to
// tell a closed record from one that broke off.
void projection_study_settings::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "pss")) return;
  std::string token;
  while (in >> token && token != "</pss>") {
    if (token == "<mode>") read_values(in, "</mode>", mode);
    else if (token == "<lmin>") read_values(in, "</lmin>", lmin);
    else if (token == "<lmax>") read_values(in, "</lmax>", lmax);
  }
  xml::check_close(token, "</pss>", data_source);
}

// ---- <sg_ui_data> ----

void sg_ui::write_data(std::ostream& out) const {
  // Each element written here has a branch in read_data that knows it by its opening tag. A new
  // setting needs both, or it will be skipped on loading; its position in the record is free.
  out << "<sg_ui_data>\n";
  out << "<selected_sg_model> " << selected_sg_model << " </selected_sg_model>\n";
  out << "<selected_reference_model> " << selected_reference_model << " </selected_reference_model>\n";
  out << "<selected_calibration_display_id> " << selected_calibration_display_id
      << " </selected_calibration_display_id>\n";
  out << "<task_mode>\n" << task_mode << "\n</task_mode>\n";
  out << "<sg_tm>\n" << sg_tm << "\n</sg_tm>\n";
  out << "<view_control> ";
  view_control.save_xml(out);
  out << " </view_control>\n";
  out << "<show_grid> " << (show_grid ? 1 : 0) << " </show_grid>\n";
  out << "<show_axis> " << (show_axis ? 1 : 0) << " </show_axis>\n";
  out << "<view_size> " << view_size[0] << " " << view_size[1] << " </view_size>\n";
  out << "<rendering_mode> " << rendering_mode << " </rendering_mode>\n";
  out << "<sg_cdo> ";
  cdo.write(out);
  out << " </sg_cdo>\n";
  out << "<sg_fvs> " << fvs[0] << " " << fvs[1] << " </sg_fvs>\n";
  xml_utils::write_line_value(out, "search_filter", search_filter);
  xml_utils::write_line_value(out, "search_display_filter", search_display_filter);
  out << "<sav>\n" << (sav ? 1 : 0) << "\n</sav>\n";
  // The nested record writes its own <pss> pair, so the tag appears doubled in the output. The
  // reader relies on this: read_data consumes the outer opening tag, pss.read the inner pair, and
  // expect_close the outer closing tag.
  out << "<pss>\n";
  pss.write(out);
  out << "</pss>\n";
  out << "<v3vwm>\n" << v3vwm << "\n</v3vwm>\n";
  out << "<vcom>\n" << vcom << "\n</vcom>\n";
  write_rgb(out, "<ps_bg>", ps_bg, "</ps_bg>");
  write_rgb(out, "<o_bg>", o_bg, "</o_bg>");
  write_rgb(out, "<m_bg>", m_bg, "</m_bg>");
  out << "<twister_sigma>\n" << xml::finite(twister_sigma) << "\n</twister_sigma>\n";
  out << "</sg_ui_data>\n";
}

// Settings are applied as their elements arrive, so a record that breaks off keeps what was read
// up to then. An absent element leaves its field unchanged, except for the view size, which is set
// in any case.
void sg_ui::read_data(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "sg_ui_data")) return;
  const xml_utils::record_scope record([] { return std::string("scene editor record <sg_ui_data>"); }, "scene_graph");
  // A record without a <view_size> element resets the view to 640 by 640 rather than keeping the
  // current size.
  std::array<std::int32_t, 2> kept_view_size{640, 640};
  std::string token;
  while (in >> token && token != "</sg_ui_data>") {
    // A record cut short ends with the element that holds it.
    if (token == "</sg_ui>") {
      // The tag belongs to the enclosing element, so the stream steps back over its 8 characters
      // and the outer reader can still find it. This needs a seekable stream.
      in.seekg(-static_cast<std::streamoff>(token.size()), std::ios::cur);
      break;
    }
    if (token == "<selected_sg_model>") {
      std::int32_t id = -1;
      read_values(in, "</selected_sg_model>", id);
      // The saved id is accepted only if the scene holds a primitive with it, so the primitives
      // have to be loaded before this record. Otherwise nothing is selected, which is -1.
      selected_sg_model = sg_ != nullptr && sg_->get_primitive(id) != nullptr ? id : -1;
      update_oglui();
      layout_view_panel();
    } else if (token == "<selected_reference_model>") {
      read_values(in, "</selected_reference_model>", selected_reference_model);
    } else if (token == "<selected_calibration_display_id>") {
      // The local starts from the current id, so an unreadable value hands the setter the id
      // already in place.
      std::int32_t id = selected_calibration_display_id;
      read_values(in, "</selected_calibration_display_id>", id);
      set_selected_calibration_display(id);
    } else if (token == "<view_control>") {
      // Loading goes into a fresh control that then replaces the old one, so nothing of the
      // previous view carries over.
      sg::view_control read;
      read.load_xml(in);
      view_control = read;
      xml::expect_close(in, "</view_control>", data_source);
    } else if (token == "<task_mode>") {
      read_values(in, "</task_mode>", task_mode);
    } else if (token == "<sg_tm>") {
      read_values(in, "</sg_tm>", sg_tm);
    } else if (token == "<rendering_mode>") {
      read_values(in, "</rendering_mode>", rendering_mode);
    } else if (token == "<v3vwm>") {
      read_values(in, "</v3vwm>", v3vwm);
    } else if (token == "<vcom>") {
      read_values(in, "</vcom>", vcom);
    } else if (token == "<show_grid>") {
      read_flag(in, "</show_grid>", show_grid);
    } else if (token == "<show_axis>") {
      read_flag(in, "</show_axis>", show_axis);
    } else if (token == "<view_size>") {
      read_values(in, "</view_size>", kept_view_size[0], kept_view_size[1]);
    } else if (token == "<sg_cdo>") {
      cdo.read(in);
      xml::expect_close(in, "</sg_cdo>", data_source);
    } else if (token == "<sg_fvs>") {
      // As with the display id, the pair goes through its setter, and starting from the present
      // sizes makes an unreadable pair change nothing.
      std::array<std::int32_t, 2> size = fvs;
      read_values(in, "</sg_fvs>", size[0], size[1]);
      set_fvs(size);
    } else if (token == "<search_filter>") {
      // Search text can contain spaces, where extraction with >> would stop, so both filters use
      // the line-value functions instead of read_values.
      xml_utils::read_line_value(in, "search_filter", search_filter);
    } else if (token == "<search_display_filter>") {
      xml_utils::read_line_value(in, "search_display_filter", search_display_filter);
    } else if (token == "<sav>") {
      read_flag(in, "</sav>", sav);
    } else if (token == "<pss>") {
      pss.read(in);
      xml::expect_close(in, "</pss>", data_source);
    } else if (token == "<ps_bg>") {
      read_values(in, "</ps_bg>", ps_bg[0], ps_bg[1], ps_bg[2]);
    } else if (token == "<o_bg>") {
      read_values(in, "</o_bg>", o_bg[0], o_bg[1], o_bg[2]);
    } else if (token == "<m_bg>") {
      read_values(in, "</m_bg>", m_bg[0], m_bg[1], m_bg[2]);
    } else if (token == "<twister_sigma>") {
      read_values(in, "</twister_sigma>", twister_sigma);
    }
  }
  // Filtering waits until the loop is done, because the search texts can stand anywhere in the
  // record.
  filter_primitive_list(search_filter);
  filter_display_list(search_display_filter);
  update_oglui();
  set_view_size(kept_view_size);
  // After an early break the token is still </sg_ui>, so the check is given the mismatch.
  xml::check_close(token, "</sg_ui_data>", data_source);
}

}  // namespace oxel::sg
