#include "oxel/media/fx/time_fx_support.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "oxel/assert.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/sg/capture_origin.h"

namespace oxel::media::fx::detail {

namespace {

// Whether the token is `open` + name + `close` (open is "<" or "</").
bool is_tag(const std::string& token, std::string_view open, const std::string& name) {
  return token.size() == open.size() + name.size() + 1 && token.back() == '>' &&
         token.compare(0, open.size(), open) == 0 && token.compare(open.size(), name.size(), name) == 0;
}

bool read_record_of(std::istream& in, const std::string* names, std::size_t count,
                    const std::vector<record_field>& fields) {
  const auto is_one_of = [&](const std::string& token, std::string_view open) {
    return std::any_of(names, names + count, [&](const std::string& name) { return is_tag(token, open, name); });
  };
  const std::istream::pos_type start = in.tellg();
  std::string token;
  in >> token;
  if (!is_one_of(token, "<")) {
    in.clear();
    in.seekg(start);
    return false;
  }
  const std::string name = token.substr(1, token.size() - 2);
  const xml_utils::record_scope record = block_reading::effect_record(name);
  while (in.good()) {
    if (is_one_of(token, "</")) break;
    token.clear();
    in >> token;
    for (const record_field& field : fields) {
      if (!is_tag(token, "<", field.tag)) continue;
      field.read(in);
      token.clear();
      in >> token;
      block_reading::closes(token, "</" + field.tag + ">");
      break;
    }
  }
  // Any of the names closes it, as any opens it.
  if (!is_one_of(token, "</")) block_reading::closes(xml_utils::token_met(in, token), "</" + name + ">");
  return true;
}

}  // namespace

bool read_record(std::istream& in, const std::string& class_name, const std::vector<record_field>& fields) {
  return read_record_of(in, &class_name, 1, fields);
}

bool read_record(std::istream& in, const std::vector<std::string>& class_names,
                 const std::vector<record_field>& fields) {
  return read_record_of(in, class_names.data(), class_names.size(), fields);
}

bool record_starts(std::istream& in, const std::string& class_name) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  in >> token;
  const bool starts = is_tag(token, "<", class_name);
  in.clear();
  in.seekg(start);
  return starts;
}

void write_record_open(std::ostream& out, const std::string& class_name) { out << "<" << class_name << ">\n"; }

void write_record_close(std::ostream& out, const std::string& class_name) {
  out << "\n</" << class_name << ">\n";
}

void write_vector3(std::ostream& out, const double (&v)[3]) {
  out << fx_utils::savable(v[0]) << ' ' << fx_utils::savable(v[1]) << ' ' << fx_utils::savable(v[2]);
}

void read_vector3(std::istream& in, double (&v)[3]) { in >> v[0] >> v[1] >> v[2]; }

const gl::texture_rectangle* valid_input(const std::vector<gl::texture_rectangle>& inputs, std::size_t index) {
  return inputs.size() > index && inputs[index].is_valid() ? &inputs[index] : nullptr;
}

void draw_full(gl::texture& texture) { texture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false); }

void fill_full() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void capture_target(gl::texture& texture, int width, int height, GLint internal_format, GLenum format) {
  texture.copy_from_framebuffer(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, internal_format,
                                format, GL_UNSIGNED_BYTE);
}

double bounded(const fx_parameter& parameter, double value) {
  if (!(value == value)) return parameter.default_value;
  return std::clamp(value, parameter.min_value, parameter.max_value);
}

int to_int(double value) {
  if (!(value == value)) return 0;
  constexpr double low = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double high = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<int>(std::clamp(value, low, high));
}

int max_3d_texture_size() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &size);
  return std::max(1, static_cast<int>(size));
}

volume_plan plan_video_volume(std::int64_t width, std::int64_t height, std::int64_t frames, double budget_mb,
                              std::int64_t limit) {
  constexpr double bytes_per_megabyte = 1048576.0;
  volume_plan plan;
  plan.frames = std::min(frames, limit);
  const std::int64_t frame_bytes = width * height * 3;
  const auto budget = static_cast<std::int64_t>(budget_mb * bytes_per_megabyte);
  if (frame_bytes * plan.frames > budget) {
    plan.scale = std::sqrt(static_cast<double>(budget) /
                           (static_cast<double>(plan.frames) * static_cast<double>(frame_bytes)));
    plan.over_budget = true;
  }
  // Neither side may pass the limit either.
  const std::int64_t side = std::max(width, height);
  if (static_cast<double>(side) * plan.scale > static_cast<double>(limit)) {
    plan.scale = static_cast<double>(limit) / static_cast<double>(side);
    plan.over_budget = true;
  }
  return plan;
}

}  // namespace oxel::media::fx::detail
