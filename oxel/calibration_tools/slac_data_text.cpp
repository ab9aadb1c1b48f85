// The saved form of the auto-calibration records: one element per field in
// the layout each tag has always had (block or inline), older tags read and
// never written.
#include "oxel/calibration/tagged_text.h"
#include "oxel/calibration_tools/slac_data.h"
#include "oxel/calibration_tools/slac_input_settings.h"

namespace oxel::calibration {

namespace tt = tagged_text;

namespace {

// Writes the auto-calibration records as tagged text and reads them back, each record as its own
// element nested inside its owner's. Every reader first probes for its open tag, then hands
// read_elements a callback that matches one token at a time, so elements may come in any order and
// unknown ones are passed over. Fields whose element is absent keep the value they had, while the
// camera and output lists are emptied and refilled. The same_saved_fields methods compare what the
// writers save, so a new saved field has to go into the writer, the reader and the comparison
// together.
constexpr const char* source = "oxel/calibration_tools/slac_data";

// Reads one value of a known element and its close tag; false when the
// token is not the element's open tag.
template <class T>
bool read_element(std::istream& in, const std::string& token, const char* tag, T& value) {
  // The length test comes first and keeps the later calls in range: a token that passes has at
  // least two characters, so front, back and compare from position 1 are valid. For the tag gain,
  // the bracketed token has 4 + 2 = 6 characters and the 4 in the middle must equal the name, so
  // id never matches input_id.
  if (token.size() != std::char_traits<char>::length(tag) + 2 || token.compare(1, token.size() - 2, tag) != 0 ||
      token.front() != '<' || token.back() != '>')
    return false;
  // The open tag is already consumed, so value and close tag must both be taken here. That leaves
  // the stream at the next element, ready for the caller's loop.
  tt::read_value(in, value, std::string("</") + tag + ">", source, __LINE__);
  return true;
}

// The walk every reader shares: `element` handles one token (and reports
// whether it knew it); the loop ends at the close tag or a failed stream.
template <class Element>
void read_elements(std::istream& in, const std::string& close_tag, Element element) {
  std::string token;
  // The token starts empty, so the first pass always reads. An unknown element needs no skipping
  // code: its open tag, its words and its close tag each reach the callback as separate tokens and
  // match nothing. It also means that a known element nested inside an unknown one is still read.
  while (in && token != close_tag) {
    if (!(in >> token)) break;
    if (token != close_tag) element(token);
  }
  // After a normal end the token is the close tag. When the stream ran out first it is something
  // else, and this check is where the truncated record shows.
  tt::check_close(token, close_tag, source, __LINE__);
}

void write_output(std::ostream& out, const slac_output& output) {
  // One such element is written per output, with no list element around them. Their order is the
  // only record of each output's index, and that index is the key for the decoded maps and grid
  // samples, so the order must be kept. The output's resolution is not saved.
  out << "<output_id_list_iter_v2>\n";
  tt::write_block(out, "varelo_id", output.varelo_id);
  tt::write_block(out, "projector_id", output.projector_id);
  tt::write_block(out, "ur", output.ur);
  out << "</output_id_list_iter_v2>\n";
}

slac_output read_output(std::istream& in) {
  slac_output output;
  read_elements(in, "</output_id_list_iter_v2>", [&](const std::string& token) {
    if (token == "<varelo_id>") {
      // Text goes through read_line instead of read_element, since a value read as a token would
      // end at its first space.
      tt::read_line(in, output.varelo_id, "</varelo_id>", true, source, __LINE__);
    } else if (!read_element(in, token, "projector_id", output.projector_id)) {
      read_element(in, token, "ur", output.ur);
    }
  });
  return output;
}

// The older form: the text identifier on its own line, then the projector id.
slac_output read_older_output(std::istream& in) {
  slac_output output;
  std::string line;
  // The stream stands just behind the open tag, so the first getline returns the rest of that
  // line. With Windows line ends that is a lone carriage return, which is stripped to an empty
  // line and skipped. The first line with content is the identifier; if the stream ends before one
  // is found, the identifier is empty.
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  output.varelo_id = line;
  in >> output.projector_id;
  tt::expect_close(in, "</output_id_list_iter>", source, __LINE__);
  return output;
}

}  // namespace

// ---- Capture settings ----

std::ostream& slac_input_settings::write_xml(std::ostream& out) const {
  out << "<slac_input_settings>\n";
  tt::write_block(out, "gain", gain);
  tt::write_block(out, "ir_power", ir_power);
  tt::write_block(out, "threshold", threshold);
  tt::write_block(out, "frame_rate", frame_rate);
  tt::write_block(out, "exposure", exposure);
  tt::write_block(out, "video_mode", video_mode);
  tt::write_block(out, "ir_filter", ir_filter);
  tt::write_block(out, "track_ostrels", track_ostrels);
  out << "</slac_input_settings>\n";
  return out;
}

std::istream& slac_input_settings::read_xml(std::istream& in) {
  // Without the open tag the method returns before touching a field, so the settings stay as they
  // were. The other readers here start the same way.
  if (!tt::probe_open_tag(in, "<slac_input_settings>")) return in;
  read_elements(in, "</slac_input_settings>", [&](const std::string& token) {
    // The chain stops at the first call that returns true. That matters because a match has
    // already consumed the value and the close tag from the stream, and the token is then used up.
    read_element(in, token, "gain", gain) || read_element(in, token, "ir_power", ir_power) ||
        read_element(in, token, "threshold", threshold) || read_element(in, token, "frame_rate", frame_rate) ||
        read_element(in, token, "exposure", exposure) || read_element(in, token, "video_mode", video_mode) ||
        read_element(in, token, "ir_filter", ir_filter) || read_element(in, token, "track_ostrels", track_ostrels);
  });
  return in;
}

// ---- Light-sensor settings ----

std::ostream& lssd::write_xml(std::ostream& out) const {
  out << "<lssd>\n";
  tt::write_block(out, "outlier_detection", outlier_detection);
  tt::write_block(out, "minimal_range", minimal_range);
  tt::write_block(out, "expected_count", expected_count);
  tt::write_block(out, "min_inlier_distance", min_inlier_distance);
  tt::write_block(out, "light_sensor_mode", light_sensor_mode);
  tt::write_block(out, "light_sensor_tolerance", light_sensor_tolerance);
  // The field's element around the record's own.
  out << "<ransac_options>\n";
  // The record writes its own form, so the outer element only names the field. The line break
  // after the outer open tag is needed: the reader splits at white space, and two tags run
  // together would be one token that matches nothing.
  ransac_options.write_xml(out);
  out << "\n</ransac_options>\n";
  out << "</lssd>\n";
  return out;
}

std::istream& lssd::read_xml(std::istream& in) {
  if (!tt::probe_open_tag(in, "<lssd>")) return in;
  read_elements(in, "</lssd>", [&](const std::string& token) {
    // The two light sensor values are taken straight from the stream and their close tag is
    // checked as a token of its own, apart from the read_value path used by the plain fields
    // below.
    if (token == "<light_sensor_mode>") {
      in >> light_sensor_mode;
      std::string close;
      in >> close;
      tt::check_close_by_name(close, "light_sensor_mode", source, __LINE__);
    } else if (token == "<light_sensor_tolerance>") {
      in >> light_sensor_tolerance;
      std::string close;
      in >> close;
      tt::check_close_by_name(close, "light_sensor_tolerance", source, __LINE__);
    } else if (token == "<ransac_options>") {
      // The nested reader consumes the record inside, then expect_close takes the field's own
      // close tag. Leaving either out would put the stream out of step for the loop.
      ransac_options.read_xml(in);
      tt::expect_close(in, "</ransac_options>", source, __LINE__);
    } else {
      read_element(in, token, "outlier_detection", outlier_detection) ||
          read_element(in, token, "minimal_range", minimal_range) ||
          read_element(in, token, "expected_count", expected_count) ||
          read_element(in, token, "min_inlier_distance", min_inlier_distance);
    }
  });
  return in;
}

// ---- Reconstruction settings ----

std::ostream& sws::write_xml(std::ostream& out) const {
  out << "<sws>\n";
  tt::write_block(out, "sp_id", sp_id);
  tt::write_block(out, "res", res);
  tt::write_block(out, "min_rc", min_rc);
  tt::write_block(out, "min_ra", min_ra);
  tt::write_block(out, "min_rl", min_rl);
  tt::write_block(out, "max_rl", max_rl);
  tt::write_block(out, "model_name", model_name);
  tt::write_block(out, "mvm", mvm);
  out << "</sws>\n";
  return out;
}

std::istream& sws::read_xml(std::istream& in) {
  if (!tt::probe_open_tag(in, "<sws>")) return in;
  read_elements(in, "</sws>", [&](const std::string& token) {
    // The model name is text and is read as a line. The early return keeps the token, now used up,
    // from being tried against the other fields.
    if (token == "<model_name>") {
      tt::read_line(in, model_name, "</model_name>", false, source, __LINE__);
      return;
    }
    read_element(in, token, "sp_id", sp_id) || read_element(in, token, "res", res) ||
        read_element(in, token, "min_rc", min_rc) || read_element(in, token, "min_ra", min_ra) ||
        read_element(in, token, "min_rl", min_rl) || read_element(in, token, "max_rl", max_rl) ||
        read_element(in, token, "mvm", mvm);
  });
  return in;
}

// ---- Camera entry ----

bool slac_preset_data::same_saved_fields(const slac_preset_data& o) const {
  // Comparing the sizes first makes every index of this list valid in the other one too. Outputs
  // are compared by position, so the same outputs in another order count as different.
  if (output_id_list.size() != o.output_id_list.size()) return false;
  for (std::size_t i = 0; i < output_id_list.size(); ++i) {
    const slac_output& a = output_id_list[i];
    const slac_output& b = o.output_id_list[i];
    // The resolution is left out because write_output does not save it; a change of resolution
    // alone is no change to the saved record.
    if (a.varelo_id != b.varelo_id || a.projector_id != b.projector_id || a.ur != b.ur) return false;
  }
  // Decoded maps, grid samples and correspondences are working results that write_xml does not
  // store, so they have no part here. Decoding a camera again therefore leaves its saved fields
  // equal.
  return name == o.name && id == o.id && input_id == o.input_id && input_preset_id == o.input_preset_id &&
         input_li == o.input_li && auto_calibrate_input == o.auto_calibrate_input &&
         append_calib_points == o.append_calib_points && input_settings == o.input_settings &&
         output_settings == o.output_settings && recon_settings == o.recon_settings;
}

std::ostream& slac_preset_data::write_xml(std::ostream& out) const {
  out << "<slac_preset_data>\n";
  tt::write_block(out, "name", name);
  tt::write_block(out, "id", id);
  tt::write_block(out, "input_id", input_id);
  tt::write_block(out, "input_li", input_li);
  tt::write_block(out, "input_preset_id", input_preset_id);
  tt::write_block(out, "auto_calibrate_input", auto_calibrate_input);
  tt::write_block(out, "append_calib_points", append_calib_points);
  // Input, output and reconstruction settings are the same type and write the same inner element.
  // Only the outer element tells the three apart when they are read back.
  out << "<input_settings>\n";
  input_settings.write_xml(out);
  out << "\n</input_settings>\n";
  out << "<output_settings>\n";
  output_settings.write_xml(out);
  out << "\n</output_settings>\n";
  out << "<recon_settings>\n";
  recon_settings.write_xml(out);
  out << "\n</recon_settings>\n";
  for (const slac_output& output : output_id_list) write_output(out, output);
  out << "</slac_preset_data>\n";
  return out;
}

std::istream& slac_preset_data::read_xml(std::istream& in) {
  if (!tt::probe_open_tag(in, "<slac_preset_data>")) return in;
  // Clearing waits until the open tag has been found, so a stream without this record leaves the
  // list alone. Without the clear, reading into a used object would append to its old outputs.
  output_id_list.clear();
  // Returns whether it knew the token, like read_element, so that it can stand in the same chain.
  // It lets the record read itself and then takes the close tag of the outer element.
  const auto settings = [&](const std::string& token, const char* tag, slac_input_settings& block) {
    if (token != std::string("<") + tag + ">") return false;
    block.read_xml(in);
    tt::expect_close(in, std::string("</") + tag + ">", source, __LINE__);
    return true;
  };
  read_elements(in, "</slac_preset_data>", [&](const std::string& token) {
    if (token == "<name>") {
      tt::read_line(in, name, "</name>", false, source, __LINE__);
    } else if (token == "<output_id_list_iter_v2>") {
      // Both forms of the output element append to the one list in stream order, so an older file
      // gives the same indexes, and is written back in the newer form.
      output_id_list.push_back(read_output(in));
    } else if (token == "<output_id_list_iter>") {
      output_id_list.push_back(read_older_output(in));
    } else {
      read_element(in, token, "id", id) || read_element(in, token, "input_id", input_id) ||
          read_element(in, token, "input_li", input_li) ||
          read_element(in, token, "input_preset_id", input_preset_id) ||
          read_element(in, token, "auto_calibrate_input", auto_calibrate_input) ||
          read_element(in, token, "append_calib_points", append_calib_points) ||
          settings(token, "input_settings", input_settings) || settings(token, "output_settings", output_settings) ||
          settings(token, "recon_settings", recon_settings);
    }
  });
  return in;
}

// ---- State ----

bool slac_preset::same_saved_fields(const slac_preset& o) const {
  if (slac_data_iter.size() != o.slac_data_iter.size()) return false;
  for (std::size_t i = 0; i < slac_data_iter.size(); ++i)
    if (!slac_data_iter[i].same_saved_fields(o.slac_data_iter[i])) return false;
  // Compares the eight fields that sws::write_xml writes, one by one, so the result depends on
  // nothing else the type may hold.
  const auto saved_sws = [](const sws& a, const sws& b) {
    return a.sp_id == b.sp_id && a.res == b.res && a.min_rc == b.min_rc && a.min_ra == b.min_ra &&
           a.min_rl == b.min_rl && a.max_rl == b.max_rl && a.model_name == b.model_name && a.mvm == b.mvm;
  };
  // The display mode is neither written nor compared: switching what the views table shows does
  // not make a state differ from its saved form.
  return name == o.name && id == o.id && selected_slac_data_index == o.selected_slac_data_index &&
         light_sep == o.light_sep && max_error == o.max_error && min_d == o.min_d && cam_delay == o.cam_delay &&
         proj_intensity == o.proj_intensity && sl_window == o.sl_window && frame_exposure == o.frame_exposure &&
         filtering_ratio == o.filtering_ratio && filtering_count == o.filtering_count &&
         resolution == o.resolution && code_resolution == o.code_resolution &&
         calib_points_mode == o.calib_points_mode && input_calib_mode == o.input_calib_mode &&
         apply_calib_mode == o.apply_calib_mode && filtering == o.filtering && use_pj_clip == o.use_pj_clip &&
         use_cam_calib == o.use_cam_calib && async_mode == o.async_mode && pattern_mode == o.pattern_mode &&
         saved_sws(spws, o.spws) && lsd == o.lsd;
}

std::ostream& slac_preset::write_xml(std::ostream& out) const {
  out << "<slac_preset>\n";
  tt::write_block(out, "name", name);
  tt::write_block(out, "id", id);
  tt::write_block(out, "selected_slac_data_index", selected_slac_data_index);
  tt::write_inline(out, "light_sep", light_sep);
  tt::write_inline(out, "max_error", max_error);
  tt::write_inline(out, "min_d", min_d);
  tt::write_inline(out, "cam_delay", cam_delay);
  tt::write_inline(out, "proj_intensity", proj_intensity);
  tt::write_inline(out, "sl_window", sl_window);
  tt::write_inline(out, "frame_exposure", frame_exposure);
  tt::write_inline(out, "filtering_ratio", filtering_ratio);
  tt::write_inline(out, "filtering_count", filtering_count);
  tt::write_inline(out, "resolution", resolution);
  tt::write_inline(out, "code_resolution", code_resolution);
  tt::write_inline(out, "filtering", filtering);
  tt::write_inline(out, "use_pj_clip", use_pj_clip);
  tt::write_inline(out, "use_cam_calib", use_cam_calib);
  tt::write_inline(out, "async_mode", async_mode);
  tt::write_inline(out, "calib_points_mode", calib_points_mode);
  tt::write_inline(out, "input_calib_mode", input_calib_mode);
  tt::write_inline(out, "apply_calib_mode", apply_calib_mode);
  tt::write_inline(out, "pattern_mode", pattern_mode);
  // The space after the open tag separates it from the record's own open tag, which the token
  // reader needs. The field's element and the record's element have different names, so the inner
  // loop cannot stop at the outer close tag.
  out << "<lsd> ";
  lsd.write_xml(out);
  out << " </lsd>\n";
  out << "<spws> ";
  spws.write_xml(out);
  out << " </spws>\n";
  for (const slac_preset_data& camera : slac_data_iter) {
    out << "<slac_data_iter>\n";
    camera.write_xml(out);
    out << "\n</slac_data_iter>\n";
  }
  out << "</slac_preset>\n";
  return out;
}

std::istream& slac_preset::read_xml(std::istream& in) {
  if (!tt::probe_open_tag(in, "<slac_preset>")) return in;
  slac_data_iter.clear();
  read_elements(in, "</slac_preset>", [&](const std::string& token) {
    // Scratch value for the three older flags below, fresh for each token. It never reaches a
    // field directly; each flag is translated into one of the mode numbers that replaced it.
    bool older = false;
    if (token == "<name>") {
      tt::read_line(in, name, "</name>", false, source, __LINE__);
    } else if (token == "<slac_data_iter>") {
      // A new object per element gives absent fields their defaults; reusing one would carry
      // values over from the camera before.
      slac_preset_data camera;
      camera.read_xml(in);
      slac_data_iter.push_back(camera);
      tt::expect_close(in, "</slac_data_iter>", source, __LINE__);
    } else if (token == "<lsd>") {
      lsd.read_xml(in);
      tt::expect_close(in, "</lsd>", source, __LINE__);
    } else if (token == "<spws>") {
      spws.read_xml(in);
      tt::expect_close(in, "</spws>", source, __LINE__);
    } else if (token == "<filtering>") {
      // Read as a number and reduced to a flag, so any nonzero value, such as 2, turns filtering
      // on.
      std::int32_t value = 0;
      in >> value;
      filtering = value != 0;
      tt::expect_close(in, "</filtering>", source, __LINE__);
    } else if (read_element(in, token, "use_active_points", older)) {
      // The sense is reversed: a true flag becomes mode 0 and a false one mode 1.
      calib_points_mode = older ? 0 : 1;
    } else if (read_element(in, token, "sliding_pattern", older)) {
      // Only a true flag picks a mode, so the two pattern flags do not undo each other. A file
      // with sliding_pattern 1 followed by gaussian_grid 0 ends in mode 1; with both 0 the mode
      // stays as it was.
      if (older) pattern_mode = 1;
    } else if (read_element(in, token, "gaussian_grid", older)) {
      if (older) pattern_mode = 0;
    } else {
      // The last two names, lstr and lstec, are older tags that stood directly in the state and
      // now fill fields of the light-sensor record. If a file has both them and the lsd element,
      // whichever comes later in the stream wins.
      read_element(in, token, "id", id) ||
          read_element(in, token, "selected_slac_data_index", selected_slac_data_index) ||
          read_element(in, token, "light_sep", light_sep) || read_element(in, token, "max_error", max_error) ||
          read_element(in, token, "min_d", min_d) || read_element(in, token, "cam_delay", cam_delay) ||
          read_element(in, token, "proj_intensity", proj_intensity) ||
          read_element(in, token, "sl_window", sl_window) ||
          read_element(in, token, "frame_exposure", frame_exposure) ||
          read_element(in, token, "filtering_ratio", filtering_ratio) ||
          read_element(in, token, "filtering_count", filtering_count) ||
          read_element(in, token, "resolution", resolution) ||
          read_element(in, token, "code_resolution", code_resolution) ||
          read_element(in, token, "use_pj_clip", use_pj_clip) ||
          read_element(in, token, "use_cam_calib", use_cam_calib) ||
          read_element(in, token, "async_mode", async_mode) ||
          read_element(in, token, "calib_points_mode", calib_points_mode) ||
          read_element(in, token, "input_calib_mode", input_calib_mode) ||
          read_element(in, token, "apply_calib_mode", apply_calib_mode) ||
          read_element(in, token, "pattern_mode", pattern_mode) ||
          read_element(in, token, "lstr", lsd.minimal_range) || read_element(in, token, "lstec", lsd.expected_count);
    }
  });
  return in;
}

}  // namespace oxel::calibration
