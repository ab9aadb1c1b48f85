#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/math/vector.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/model_serializers_internal.h"
#include "oxel/singleton.h"

namespace oxel::sg::model_serializers {

namespace {

constexpr double inverse_two_pi = 0.15915494309189535;

bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Up to `capacity` numbers of the text from `at` to `end` (the end of a line:
// a number never runs on into the next line).
int read_line_numbers(const char* at, const char* end, double* values, int capacity) {
  int count = 0;
  while (count < capacity) {
    while (at < end && is_line_blank(*at)) ++at;
    if (at >= end) break;
    char* stop = nullptr;
    const double value = std::strtod(at, &stop);
    if (stop == at || stop > end) break;
    values[count++] = value;
    at = stop;
  }
  return count;
}

// One point line: "x y z r g b", with two identifiers before them in the
// identifier form. Lines without three coordinates add nothing; a missing
// colour is black.
bool add_xyz_point(const char* at, const char* end, bool with_ids, mesh_model& model,
                   mesh_attribute<mesh_model::point>& colours) {
  double values[8] = {};
  const int skip = with_ids ? 2 : 0;
  const int count = read_line_numbers(at, end, values, 6 + skip);
  if (count < skip + 3) return false;
  const double* p = values + skip;
  const double x = p[0], y = p[1], z = p[2];
  const std::int32_t v = model.add_vertex({x, z, y});
  colours[static_cast<std::size_t>(v)] = {p[3], p[4], p[5]};
  model.get_texcoords().push_back({std::atan2(x, y) * inverse_two_pi + 0.5,
                                   std::atan2(z, std::sqrt(x * x + y * y)) * inverse_two_pi + 0.5, 0.0});
  return true;
}

bool is_blank_line(const char* at, const char* end) {
  for (; at < end; ++at)
    if (!is_line_blank(*at) && *at != '\n') return false;
  return true;
}

bool is_blank(const std::string& line) { return is_blank_line(line.data(), line.data() + line.size()); }

// The chunks the XYZ reader read in this run of the program.
std::atomic<std::uint64_t>& xyz_chunk_counter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter;
}

// The text between the first ">" after "<CgPoint" and "</CgPoint>".
bool cg_point_text(const std::string& line, std::string& text) {
  const std::size_t element = line.find("<CgPoint");
  if (!OXEL_ASSERT(element != std::string::npos, "pos_start != ::std::string::npos")) return false;
  const std::size_t start = line.find('>', element);
  if (!OXEL_ASSERT(start != std::string::npos, "pos_start != ::std::string::npos")) return false;
  const std::size_t end = line.find("</CgPoint>", start);
  if (!OXEL_ASSERT(end != std::string::npos, "pos_end != ::std::string::npos")) return false;
  text = line.substr(start + 1, end - start - 1);
  return true;
}

// One IDX point line: a number, two tokens, a, a token, b, a token, c.
// A comma after a number ends it, so comma lists read the same way.
bool read_idx_point(const std::string& line, mesh_model::point& p) {
  std::istringstream in(line);
  double number = 0.0;
  std::string token;
  in >> number >> token >> token >> p[0] >> token >> p[1] >> token >> p[2];
  return !in.fail();
}

}  // namespace

bool detail::read_xyz(const std::string& path, mesh_model& model, std::uint64_t sampling_size, std::size_t chunk_size) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    print_missing_file(path);
    return false;
  }
  file.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(file.tellg(), 0));
  file.seekg(0, std::ios::beg);
  const bool with_ids = path.find("fernhollow.xyz") != std::string::npos;
  if (with_ids) std::cout << "XYZ with ID" << std::endl;
  // Very large clouds keep about one line in a hundred.
  const bool sampled = size > sampling_size;
  mesh_attribute<mesh_model::point>& colours = model.get_vertex_colours();
  detail::skipped_lines skipped("XYZ", path);
  const std::int32_t vertices_before = model.get_element_count();
  long long number = 0;
  // Lines the sampling passed over unread: a cloud that kept none of its points is no failure.
  long long passed_over = 0;
  const auto parse_line = [&](const char* at, const char* end) {
    ++number;
    if (sampled && std::rand() % 100 != 0) {
      ++passed_over;
      return;
    }
    if (!add_xyz_point(at, end, with_ids, model, colours) && !is_blank_line(at, end))
      skipped.skip(number, with_ids ? "fewer than two identifiers and three numbers" : "fewer than three numbers");
  };
  std::vector<char> buffer(std::max<std::size_t>(chunk_size, 1));
  std::string text;
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) break;
    text.append(buffer.data(), got);
    const char* const begin = text.data();
    std::size_t line_start = 0;
    for (std::size_t newline = text.find('\n'); newline != std::string::npos; newline = text.find('\n', line_start)) {
      parse_line(begin + line_start, begin + newline);
      line_start = newline + 1;
    }
    // The unfinished last line waits for the next chunk.
    text.erase(0, line_start);
    if (xyz_chunk_counter().fetch_add(1) % 100 == 0) std::cout << "." << std::flush;
  }
  if (!text.empty()) parse_line(text.data(), text.data() + text.size());
  if (model.get_element_count() == vertices_before && passed_over == 0) return skipped.nothing_usable("point");
  return true;
}

bool read_xyz(const std::string& path, mesh_model& model) {
  return detail::read_xyz(path, model, detail::xyz_sampling_size, detail::xyz_chunk_size);
}

bool read_cg_points(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  detail::skipped_lines skipped("CgPoints", path);
  const std::int32_t vertices_before = model.get_element_count();
  std::string line;
  bool listed = false;
  long long number = 0;
  while (detail::get_text_line(file, line)) {
    ++number;
    if (!listed) {
      listed = line.find("<CgPoints>") != std::string::npos;
      continue;
    }
    if (line.find("</CgPoints>") != std::string::npos) break;
    if (line.find("<CgPoint") == std::string::npos || line.find("</CgPoint>") == std::string::npos) continue;
    std::string text;
    if (!cg_point_text(line, text)) continue;
    std::istringstream numbers(text);
    double a = 0.0, b = 0.0, c = 0.0;
    if (numbers >> a >> b >> c)
      model.add_vertex({-a, c, -b});
    else
      skipped.skip(number, "a point without three numbers");
  }
  if (model.get_element_count() == vertices_before) return skipped.nothing_usable("CgPoint");
  return true;
}

bool read_led(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  detail::skipped_lines skipped("LED", path);
  std::string line;
  if (!detail::get_text_line(file, line) || line != "LED_XYZUV") return skipped.nothing_usable("LED_XYZUV header");
  long long number = 1;
  long long n = -1;
  while (n < 0 && detail::get_text_line(file, line)) {
    ++number;
    if (is_blank(line)) continue;
    std::istringstream count(line);
    if (!(count >> n) || n < 0) {
      skipped.skip(number, "a point count that is not a number", "the points are read without it");
      n = std::numeric_limits<long long>::max() - 1;
    }
  }
  // Up to n + 1 records, one a line; one is added only when all five of its numbers were read.
  long long records = 0;
  while (records <= n && detail::get_text_line(file, line)) {
    ++number;
    if (is_blank(line)) continue;
    std::istringstream numbers(line);
    double x = 0.0, y = 0.0, z = 0.0, u = 0.0, v = 0.0;
    if (!(numbers >> x >> y >> z >> u >> v)) {
      skipped.skip(number, "a point without five numbers");
      continue;
    }
    model.add_vertex({x, y, z});
    model.get_texcoords().push_back({u, v, 0.0});
    ++records;
  }
  if (records == 0) return skipped.nothing_usable("point");
  if (n != std::numeric_limits<long long>::max() - 1 && records < n)
    skipped.note("it announces " + std::to_string(n) + " points and holds " + std::to_string(records));
  return true;
}

bool read_idx(const std::string& path, mesh_model& model) {
  std::ifstream file(path);
  if (!file) {
    detail::print_missing_file(path);
    return false;
  }
  // The stations' points lie this many millimetres beyond the surveyed ones.
  const double offset = singleton<config_singleton>::get_instance()->get_station_IDX_point_offset();
  detail::skipped_lines skipped("IDX", path);
  const std::int32_t vertices_before = model.get_element_count();
  std::string line;
  long long number = 0;
  while (detail::get_text_line(file, line)) {
    ++number;
    if (line != "DATABASE") continue;
    if (detail::get_text_line(file, line)) ++number;
    while (detail::get_text_line(file, line) && !line.empty() && line.find("THEMINFO") == std::string::npos) {
      ++number;
      mesh_model::point p{0.0, 0.0, 0.0};
      if (!read_idx_point(line, p)) {
        skipped.skip(number, "a point line without its number, name and three coordinates");
        continue;
      }
      const double distance = math::length(p);
      if (offset != 0.0 && distance != 0.0) p = p + p * (offset / 1000.0 / distance);
      model.add_vertex({p[0], p[2], -p[1]});
    }
    // The line that ended the list was read too.
    ++number;
  }
  if (model.get_element_count() == vertices_before) return skipped.nothing_usable("point");
  return true;
}

}  // namespace oxel::sg::model_serializers
