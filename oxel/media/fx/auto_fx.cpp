/*
 * Builds an effect from a descriptor text and draws with the program it contains. The text is
 * parsed into a temporary descriptor, read_descriptor moves that into the effect, and compile
 * hands the source to whichever program get_program selects. Rendering then passes inputs and
 * parameters by position, so their order in the descriptor must match the order of the program's
 * uniforms. The constructor reads the file without compiling; init_gl or a reload has to compile
 * before render can draw.
 */
#include "oxel/media/fx/auto_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string_view>

#include "oxel/config_singleton.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/log_stream.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using namespace std::string_view_literals;

// Static menu entries: "VFX realtime debug (Dev feat.)" re-reads the file
// every tenth render; "Auto FX Optimize" shares one program per file.
constexpr int reload_entry = 22;
constexpr int shared_program_entry = 53;
// The clock a time parameter carries wraps at 2^23 ms, where a float still
// holds every millisecond.
constexpr std::int64_t clock_wrap_ms = 8388608;

// Asked anew at each call, so switching the menu entry changes which program get_program returns
// from then on.
bool sharing() { return config_singleton::get_static_menu_state(shared_program_entry); }

// The programs shared by the effects of one file, by the file's path; they
// live until the process ends.
std::map<std::string, std::unique_ptr<gl::cg::fragment_program>>& shared_programs() {
  // Holding the programs by pointer keeps the references handed out by get_program valid while
  // further paths are added.
  static std::map<std::string, std::unique_ptr<gl::cg::fragment_program>> programs;
  return programs;
}

// A wrong closing tag is bad input: by the tagged text's one rule, one
// warning names the descriptor being read, and reading goes on.
void check(const std::string& token, std::string_view expected) {
  xml_utils::record_closes(token, std::string(expected));
}

void expect(std::istream& in, std::string_view expected) { xml_utils::expect_record_close(in, std::string(expected)); }

// The scope a descriptor is read in, named by the name read so far.
xml_utils::record_scope descriptor_record(const std::string& name) {
  // The name is captured by reference: a message shows whatever has been read by then, and the
  // string must outlive the returned scope.
  return xml_utils::record_scope([&name] { return "effect descriptor \"" + name + "\""; }, "fx");
}

std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// The lines after the opening tag (the rest of its line first) up to the
// first line holding the closing tag; true when that line was met.
bool read_program_lines(std::istream& in, std::string_view close_tag, std::string& text, std::string& last_line) {
  text.clear();
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (const std::size_t at = line.find(close_tag); at != std::string::npos) {
      // What follows the closing tag on its line (an end of the descriptor).
      last_line = trimmed(line.substr(at + close_tag.size()));
      return true;
    }
    // Drops the remainder of the opening tag's line when it is blank, but keeps later blank lines,
    // so the program text retains its own line structure.
    if (!(first && trimmed(line).empty())) text += line + "\n";
    first = false;
  }
  // The text ended without a closing tag. What was gathered stays in the output string, and the
  // caller reports the missing tag.
  last_line.clear();
  return false;
}

fx_parameter new_parameter(int id) { return fx_parameter("", id, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, ""); }

}  // namespace

// Tokens that match no branch are passed over one at a time, so unknown elements don't stop the
// reading. Values are split at white space, hence a parameter or effect name can't contain blanks.
bool read_fx_descriptor(std::istream& in, fx_descriptor& d) {
  std::string token;
  if (!(in >> token) || token != "<auto_fx>"sv) return false;
  fx_descriptor read;
  const xml_utils::record_scope record = descriptor_record(read.name);
  // One counter serves all parameter kinds: a slider, a toggle and a combo in that order get the
  // ids 1, 2 and 3.
  int next_id = 1;
  while (in >> token && token != "</auto_fx>"sv) {
    if (token == "<fx_name>"sv) {
      in >> read.name;
      expect(in, "</fx_name>");
    } else if (token == "<fx_num_sources>"sv) {
      in >> read.input_count;
      expect(in, "</fx_num_sources>");
    } else if (token == "<fx_param_double>"sv) {
      fx_parameter p = new_parameter(next_id++);
      in >> p.name >> p.value >> p.min_value >> p.max_value;
      // The descriptor gives no separate default, so the starting value serves as both.
      p.default_value = p.value;
      read.parameters.push_back(p);
      expect(in, "</fx_param_double>");
    } else if (token == "<fx_param_bool>"sv) {
      fx_parameter p = new_parameter(next_id++);
      p.type = fx_parameter_type::toggle;
      in >> p.name >> p.value;
      p.default_value = p.value;
      read.parameters.push_back(p);
      expect(in, "</fx_param_bool>");
    } else if (token == "<fx_param_combo>"sv) {
      fx_parameter p = new_parameter(next_id++);
      p.type = fx_parameter_type::combo;
      int count = 0;
      in >> p.name >> p.value >> count;
      p.default_value = p.value;
      if (count > max_descriptor_combo_items) {
        log_warning.begin_message("fx") << "auto_fx : the combo " << p.name << " lists " << count
                                        << " items; only the first " << max_descriptor_combo_items << " are read"
                                        << log_end;
        count = max_descriptor_combo_items;
      }
      for (int i = 0; i < count; ++i) {
        std::string item;
        int item_id = 0;
        // A list shorter than its count, or an item id that isn't a number, ends the loop here;
        // the items read so far are kept. A count of zero or less reads none.
        if (!(in >> item >> item_id)) break;
        p.add_item(item, item_id);
      }
      read.parameters.push_back(p);
      expect(in, "</fx_param_combo>");
    } else if (token == "<fx_param_time_ms>"sv) {
      fx_parameter p = new_parameter(next_id++);
      // No value is read for this kind, since render supplies the effect's clock in its place.
      p.type = fx_parameter_type::time_ms;
      in >> p.name;
      read.parameters.push_back(p);
      expect(in, "</fx_param_time_ms>");
    } else if (token == "<fx_param_desc>"sv) {
      // A description refers to its parameter by name and so has to follow it in the text; one
      // that matches no parameter read so far is dropped. When two parameters share a name, the
      // first gets the tooltip.
      std::string name;
      in >> token;  // "<name>"
      in >> name;
      expect(in, "</name>");
      in >> token;  // "<description>"
      std::string line;
      std::getline(in, line);
      std::string description = trimmed(line);
      // The closing tag is recognised on a line of its own. Further lines keep their indentation,
      // while the text beside the opening tag is trimmed.
      while (std::getline(in, line) && trimmed(line) != "</description>"sv) {
        if (!description.empty()) description += "\n";
        description += line;
      }
      const auto target = std::find_if(read.parameters.begin(), read.parameters.end(),
                                       [&name](const fx_parameter& p) { return p.name == name; });
      if (target != read.parameters.end()) target->tooltip = description;
      expect(in, "</fx_param_desc>");
    } else if (token == "<fx_program_string>"sv || token == "<fx_program_string_glsl>"sv) {
      const bool glsl = token == "<fx_program_string_glsl>"sv;
      const std::string close = glsl ? "</fx_program_string_glsl>" : "</fx_program_string>";
      std::string last_line;
      const bool closed = read_program_lines(in, close, glsl ? read.glsl_source : read.program_source, last_line);
      // An empty token stands for the tag that was not met before the text ended.
      if (!closed) check({}, close);
      // The descriptor may end on the same line as its program block. That line has already been
      // consumed, so the loop would not meet the end tag itself; setting the token by hand lets
      // the check after the loop see it.
      if (last_line.rfind("</auto_fx>", 0) == 0) {
        token = "</auto_fx>";
        break;
      }
    } else if (token == "<fx_program_name>"sv) {
      in >> read.program_entry;
      expect(in, "</fx_program_name>");
    } else if (token == "<multipass>"sv) {
      in >> read.pass_count;
      expect(in, "</multipass>");
    }
  }
  check(xml_utils::token_met(in, token), "</auto_fx>");
  // The caller's descriptor is replaced in one step at the end, which is why a text with the wrong
  // opening tag leaves it untouched.
  d = std::move(read);
  return true;
}

// Stops at the first name without parsing the rest, which makes it lighter than a full descriptor
// read when the name is all that is wanted.
std::string read_fx_descriptor_name(std::istream& in) {
  std::string token;
  if (!(in >> token) || token != "<auto_fx>"sv) return {};
  std::string name;
  const xml_utils::record_scope record = descriptor_record(name);
  while (in >> token && token != "</auto_fx>"sv) {
    if (token != "<fx_name>"sv) continue;
    in >> name;
    expect(in, "</fx_name>");
    return name;
  }
  return {};
}

auto_fx::auto_fx(std::string path) : light_fx("auto shader", "auto_fx", 1), path_(std::move(path)) {
  read_descriptor(path_);
}

auto_fx::~auto_fx() {
  // Releases what belongs to this effect alone; a shared program stays in the map for other
  // effects of the same path.
  work_texture_.reset();
  own_program_.unload();
}

bool auto_fx::read_descriptor(const std::string& path) {
  loaded_ = false;
  std::ifstream file(path);
  if (!file) return false;
  // Parsing into a local means that the name, parameters and sources are replaced after a
  // successful read and not before; on failure just the loaded flag has changed.
  fx_descriptor d;
  if (!read_fx_descriptor(file, d)) return false;
  if (!d.name.empty()) set_name(d.name);
  // A negative count in the descriptor is taken as no inputs.
  set_input_count(std::max(0, d.input_count));
  // The ids start again at 1 for each read, so the old parameters must go before the new ones are
  // added.
  clear_parameters();
  for (fx_parameter& p : d.parameters) add_parameter(std::move(p));
  program_source_ = std::move(d.program_source);
  glsl_source_ = std::move(d.glsl_source);
  program_entry_ = std::move(d.program_entry);
  pass_count_ = d.pass_count;
  loaded_ = true;
  return true;
}

gl::cg::fragment_program& auto_fx::get_program() {
  if (!sharing()) return own_program_;
  // The first request for a path creates an empty slot, which the next line fills with a program
  // that is not yet loaded; compiling is left to init_gl or reload.
  auto& program = shared_programs()[path_];
  if (!program) program = std::make_unique<gl::cg::fragment_program>();
  return *program;
}

void auto_fx::compile() {
  // The GLSL block is the program; a descriptor with only the other block
  // fails to compile, which the program logs, and then draws nothing.
  get_program().load(glsl_source_.empty() ? program_source_ : glsl_source_, program_entry_);
}

void auto_fx::reload() {
  clear_parameters();
  // The parameters return with the file's starting values, so values edited since are replaced.
  // When the read fails, nothing is compiled and the earlier program stays in place.
  if (read_descriptor(path_)) compile();
}

void auto_fx::init_gl() {
  // With sharing on, the first effect of a file compiles the program and the others find it
  // loaded.
  if (!get_program().is_loaded()) compile();
}

void auto_fx::free_gl() {
  work_texture_.reset();
  // A shared program may still be in use by another effect, so it stays loaded.
  if (!sharing()) own_program_.unload();
}

void auto_fx::draw_unit_square(gl::texture_rectangle* picture) {
  ++draw_count_;
  if (picture != nullptr) picture->draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  else gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
}

void auto_fx::render(int width, int height) {
  // Reset before the checks below, so that an early return reports no squares drawn.
  draw_count_ = 0;
  // The counter advances just while the menu entry is on, because the second operand is skipped
  // otherwise. The first such render reloads, then the eleventh, and so on.
  if (config_singleton::get_static_menu_state(reload_entry) && render_count_++ % 10 == 0) reload();
  const int inputs = get_input_count();
  const std::vector<gl::texture_rectangle>& given = get_inputs();
  if (static_cast<int>(given.size()) < inputs) return;
  for (int i = 0; i < inputs; ++i)
    if (!given[static_cast<std::size_t>(i)].is_valid()) return;
  gl::cg::fragment_program& program = get_program();
  // A program that did not compile draws nothing.
  if (!program.is_loaded()) return;
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  program.bind();
  bound_values_.clear();
  // Uniform positions: with two inputs and one parameter, the textures are 0 and 2, the sizes 1
  // and 3, and the parameter 4. The recorded list stores a size as two numbers, so there the same
  // parameter sits at position 6.
  int index = 0;
  for (int i = 0; i < inputs; ++i) {
    const gl::texture_rectangle& input = given[static_cast<std::size_t>(i)];
    program.set_texture_parameter(index++, input.get_id());
    bound_values_.push_back(input.get_id());
    program.set_parameter_2f(index++, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
    bound_values_.push_back(input.get_width());
    bound_values_.push_back(input.get_height());
  }
  for (const fx_parameter& p : *get_parameters()) {
    double value = p.value;
    if (p.type == fx_parameter_type::time_ms)
      value = static_cast<double>(static_cast<std::int64_t>(std::floor(time.get_usec() / 1000.0)) % clock_wrap_ms);
    program.set_parameter_1f(index++, static_cast<float>(value));
    bound_values_.push_back(static_cast<float>(value));
  }
  gl::texture_rectangle first = given.empty() ? gl::texture_rectangle() : given[0];
  // With fewer than two declared inputs, the square is drawn through the first texture; with more,
  // a plain square is drawn and the program works from the textures set above.
  const bool textured = !given.empty() && given[0].is_valid() && inputs < 2;
  draw_unit_square(textured ? &first : nullptr);
  // A pass count of 1 draws one square. From 2 upwards the loop adds that many further squares, so
  // a count of 3 gives four in all.
  if (pass_count_ >= 2 && width > 0 && height > 0) {
    for (int pass = 0; pass < pass_count_; ++pass) {
      // Copies what has just been drawn before the next square covers it, starting from the
      // capture origin because the drawing need not begin at the framebuffer's corner.
      work_texture_.copy_from_framebuffer(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, GL_RGB8,
                                          GL_RGB, GL_UNSIGNED_BYTE);
      // Each further pass reads the previous one in place of the first input.
      if (inputs >= 1) program.set_texture_parameter(0, work_texture_.get_id());
      draw_unit_square(&work_texture_);
    }
  }
  program.unbind();
}

}  // namespace oxel::media::fx
