#include "oxel/media/fx/stack_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/singleton.h"
#include "oxel/text_section.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using namespace std::string_view_literals;

// The token a read stopped at (none when the text ended first) is the
// closing tag `expected`, by the closing-tag rule.
bool check(const std::istream& in, const std::string& token, std::string_view expected,
           unsigned line = __builtin_LINE()) {
  return xml_utils::check_closing_tag(xml_utils::token_met(in, token), std::string(expected), "oxel/media/fx/stack_fx",
                                      line);
}

// The words of a name up to its closing tag, joined by single blanks.
std::string read_name(std::istream& in, std::string& token, std::string_view close_tag) {
  std::string name;
  while (in >> token && token != close_tag) {
    if (!name.empty()) name += ' ';
    name += token;
  }
  return name;
}

// The text of a record whose opening tag was just read, from that tag up to
// its closing tag, or, without one, up to the next record or setting of the
// stack or its closing tag (less the blanks after it), as it stands; the
// stream is left after it. False when the stream ends first; `closed` says
// whether its closing tag ended it.
bool take_record(std::istream& in, const std::string& open_tag, std::string& text, bool& closed) {
  static const std::vector<std::string> grammar = {"stack_fx_iter", "stack_fx_iter_v2", "current_fx",
                                                   "selected_index", "next_fx_base_id", "is_volumetric"};
  const std::istream::pos_type body = in.tellg();
  if (body == std::istream::pos_type(-1)) return false;
  // An effect's text may hold records of the same name, and a stack held
  // by an effect of the stack nests with what it holds; a record starts with
  // its own fields, never with a record of its name.
  text_section::end_rule rule =
      text_section::block_rule({open_tag.substr(1, open_tag.size() - 2)}, "<stack_fx>", grammar);
  rule.parent_nests = true;
  rule.holds_itself_first = false;

  const text_section::stream_span extent = text_section::find_end(in, rule);
  if (extent.end == std::istream::pos_type(-1)) return false;
  text.assign(static_cast<std::size_t>(extent.end - body), '\0');
  in.clear();
  in.seekg(body);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  in.seekg(extent.end);
  // The stack writes a line end before and after each record: without its
  // closing tag, the record keeps none of the blanks after it.
  if (!extent.closed)
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.pop_back();
  text.insert(0, open_tag);
  closed = extent.closed;
  return true;
}

// Puts `id` in place of the base id of a kept record of the second form: the
// number its reader took, which starts at `at`, whatever stands around it.
void replace_base_id(std::string& kept, std::size_t at, int id) {
  if (at == std::string::npos || at >= kept.size()) return;
  std::size_t end = at;
  if (kept[end] == '+' || kept[end] == '-') ++end;
  while (end < kept.size() && std::isdigit(static_cast<unsigned char>(kept[end])) != 0) ++end;
  kept.replace(at, end - at, std::to_string(id));
}

}  // namespace

stack_fx::entry* stack_fx::add_fx(const std::string& fx_name) {
  std::shared_ptr<light_fx> fx = singleton<light_fx_factory>::get_instance()->create_fx(fx_name);
  if (!fx) return nullptr;
  fx->set_ui_id_base(get_ui_id_base());
  entries.push_back({std::move(fx), next_fx_base_id, true, {}});
  next_fx_base_id += base_id_step;
  selected_index = static_cast<int>(entries.size()) - 1;
  update_input_count();
  return &entries.back();
}

void stack_fx::clear() {
  entries.clear();
  update_input_count();
  selected_index = -1;
}

void stack_fx::remove_fx(int index) {
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  entries.erase(entries.begin() + index);
  update_input_count();
  if (selected_index > index) --selected_index;
  selected_index = std::min(selected_index, static_cast<int>(entries.size()) - 1);
}

bool stack_fx::is_kept_parameter(std::int64_t parameter_id) const {
  return std::any_of(entries.begin(), entries.end(), [parameter_id](const entry& e) {
    return !e.fx && e.id >= 0 && parameter_id >= e.id && parameter_id < static_cast<std::int64_t>(e.id) + base_id_step;
  });
}

void stack_fx::write(std::ostream& out) const {
  out << "<stack_fx>\n";
  for (const entry& e : entries) {
    if (!e.fx) {
      out << "\n" << e.kept << "\n";
      continue;
    }
    out << "\n<stack_fx_iter_v2>\n<fx_name>\n" << e.fx->get_name() << "\n</fx_name>\n<fx_base_id>\n" << e.id
        << "\n</fx_base_id>\n<fx_active>\n" << (e.active ? 1 : 0) << "\n</fx_active>\n";
    write_fx(out, e.fx.get());
    out << "\n</stack_fx_iter_v2>\n";
  }
  out << "<selected_index>\n" << selected_index << "\n</selected_index>\n<next_fx_base_id>\n" << next_fx_base_id
      << "\n</next_fx_base_id>\n<is_volumetric>\n" << (volumetric ? 1 : 0) << "\n</is_volumetric>\n\n</stack_fx>\n";
}

std::size_t stack_fx::read_effect(const std::string& record, bool first_form, bool closed) {
  std::istringstream in(record);
  std::string token;
  in >> token;
  std::string fx_name;
  // Each entry is a record of its own (the effect in it one more): a closing
  // tag out of place is one warning naming it, and reading goes on.
  const xml_utils::record_scope entry_record(
      [tag = token.substr(1, token.size() - 2), &fx_name] {
        return "effect stack entry <" + tag + "> \"" + fx_name + "\"";
      },
      "fx");
  int base_id = 0;
  std::size_t base_id_at = std::string::npos;
  bool active = true;
  if (first_form) {
    in >> token;
    if (token == "<fx_name>"sv) fx_name = read_name(in, token, "</fx_name>");
  } else {
    while (in >> token && token != "</fx_active>"sv) {
      if (token == "<fx_name>"sv) {
        fx_name = read_name(in, token, "</fx_name>");
      } else if (token == "<fx_base_id>"sv) {
        in >> std::ws;
        const std::istream::pos_type at = in.tellg();
        base_id_at = at != std::istream::pos_type(-1) && in >> base_id
                         ? static_cast<std::size_t>(static_cast<std::streamoff>(at))
                         : std::string::npos;
        in >> token;
        check(in, token, "</fx_base_id>");
      } else if (token == "<fx_active>"sv) {
        in >> active;
      }
    }
  }
  // A record without its closing tag is kept as read: its effect's own text
  // is not whole.
  std::shared_ptr<light_fx> fx = closed ? singleton<light_fx_factory>::get_instance()->create_fx(fx_name) : nullptr;
  // The first form has no base id: the repair after the reading gives it one.
  if (first_form) base_id = 0;
  if (!fx) {
    // Without a base id that can be read the kept record takes no block:
    // one given at every read would move the next free block each time.
    entries.push_back({nullptr, first_form || base_id_at != std::string::npos ? base_id : -1, active, record});
    return base_id_at;
  }
  fx->set_ui_id_base(get_ui_id_base());
  entries.push_back({fx, base_id, active, {}});
  update_input_count();
  if (first_form) selected_index = static_cast<int>(entries.size()) - 1;
  read_fx(in, fx.get());
  in >> token;
  check(in, token, first_form ? "</stack_fx_iter>" : "</stack_fx_iter_v2>");
  return base_id_at;
}

void stack_fx::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<stack_fx>"sv) {
    if (start != std::istream::pos_type(-1)) {
      in.clear();
      in.seekg(start);
    }
    return;
  }
  clear();
  const xml_utils::record_scope record = block_reading::effect_record("stack_fx");
  next_fx_base_id = first_base_id;
  // Where the base id read stands in each kept record, entry by entry.
  std::vector<std::size_t> base_id_at;
  while (in >> token && token != "</stack_fx>"sv) {
    const bool first_form = token == "<stack_fx_iter>"sv;
    if (first_form || token == "<stack_fx_iter_v2>"sv) {
      const std::string open_tag = token;
      std::string kept;
      bool closed = false;
      if (!take_record(in, open_tag, kept, closed)) {
        log_error.begin_message("xml") << "stack_fx : an effect record ends before its </"
                                       << open_tag.substr(1) << "; the effect is dropped" << log_end;
        token.clear();
        break;
      }
      base_id_at.push_back(read_effect(kept, first_form, closed));
    } else if (token == "<current_fx>"sv) {
      read_name(in, token, "</current_fx>");
    } else if (token == "<selected_index>"sv) {
      in >> selected_index >> token;
      check(in, token, "</selected_index>");
    } else if (token == "<next_fx_base_id>"sv) {
      in >> next_fx_base_id >> token;
      check(in, token, "</next_fx_base_id>");
      if (next_fx_base_id < first_base_id || next_fx_base_id > largest_base_id) next_fx_base_id = first_base_id;
    } else if (token == "<is_volumetric>"sv) {
      in >> volumetric >> token;
      check(in, token, "</is_volumetric>");
    }
  }
  check(in, token, "</stack_fx>");
  give_free_blocks(base_id_at);
}

void stack_fx::give_free_blocks(const std::vector<std::size_t>& base_id_at) {
  std::set<int> used;
  std::vector<std::size_t> repaired;
  std::vector<std::size_t> without_id;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const entry& e = entries[i];
    if (!e.fx && e.id == -1) continue;
    const bool valid = e.id >= first_base_id && e.id <= largest_base_id;
    if (valid && used.insert(e.id).second) continue;
    (e.id == 0 && !valid ? without_id : repaired).push_back(i);
  }
  // A base id below the first block, above the largest one or met before
  // takes the next block past those held; the save writes it.
  if (!used.empty()) next_fx_base_id = std::max(next_fx_base_id, *used.rbegin() + base_id_step);
  for (const std::size_t i : repaired) {
    entry& e = entries[i];
    e.id = next_fx_base_id;
    next_fx_base_id += base_id_step;
    used.insert(e.id);
    if (!e.fx) replace_base_id(e.kept, base_id_at[i], e.id);
  }
  // A record of the first form holds none: it takes the lowest block no other
  // holds, so that one kept as its text (whose block is never written) takes
  // the same one at every read, whatever blocks its neighbours were given.
  const auto overlaps = [&used](int block) {
    const auto near = used.lower_bound(block - base_id_step + 1);
    return near != used.end() && *near < block + base_id_step;
  };
  int block = first_base_id;
  for (const std::size_t i : without_id) {
    while (overlaps(block) && block <= largest_base_id - base_id_step) block += base_id_step;
    entries[i].id = block;
    used.insert(block);
  }
  if (!used.empty()) next_fx_base_id = std::max(next_fx_base_id, *used.rbegin() + base_id_step);
}

stack_fx::~stack_fx() { clear(); }

std::unique_ptr<light_fx> stack_fx::clone() const {
  auto copy = std::make_unique<stack_fx>();
  copy->time = time;
  copy->set_ui_id_base(get_ui_id_base());
  for (const entry& e : entries) {
    entry own{nullptr, e.id, e.active, e.kept};
    if (e.fx) {
      // The copy is made again by name and given the effect's saved settings;
      // an effect the factory cannot make is copied by the effect itself, or
      // kept as its record's text when it cannot be copied either.
      std::ostringstream saved;
      write_fx(saved, e.fx.get());
      std::shared_ptr<light_fx> fx;
      light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
      if (factory.knows(e.fx->get_name())) fx = factory.create_fx(e.fx->get_name());
      if (fx) {
        std::istringstream in(saved.str());
        read_fx(in, fx.get());
      } else if (std::unique_ptr<light_fx> copied = e.fx->clone()) {
        copied->init();
        fx = std::move(copied);
      }
      if (fx) {
        fx->set_ui_id_base(get_ui_id_base());
        own.fx = std::move(fx);
      } else {
        std::ostringstream record;
        record << "<stack_fx_iter_v2>\n<fx_name>\n" << e.fx->get_name() << "\n</fx_name>\n<fx_base_id>\n" << e.id
               << "\n</fx_base_id>\n<fx_active>\n" << (e.active ? 1 : 0) << "\n</fx_active>\n"
               << saved.str() << "\n</stack_fx_iter_v2>";
        own.kept = record.str();
      }
    }
    copy->entries.push_back(std::move(own));
  }
  copy->selected_index = selected_index;
  copy->next_fx_base_id = next_fx_base_id;
  copy->volumetric = volumetric;
  copy->volumetric_blend_mode = volumetric_blend_mode;
  copy->volumetric_opacity = volumetric_opacity;
  copy->update_input_count();
  copy->init();
  return copy;
}

void stack_fx::take_own_identity() {
  for (entry& e : entries)
    if (e.fx) e.fx->take_own_identity();
}

light_fx* stack_fx::find_fx(const std::string& fx_name) const {
  for (const entry& e : entries)
    if (e.active && e.fx && e.fx->get_name() == fx_name) return e.fx.get();
  return nullptr;
}

int stack_fx::get_input_count() const {
  int count = 0;
  for (const entry& e : entries)
    if (e.fx) count = std::max(count, e.fx->get_input_count());
  return count;
}

void stack_fx::update_input_count() { set_input_count(get_input_count()); }

int stack_fx::get_host_input_count() const {
  bool first_from_host = true;
  int count = 0;
  for (const entry& e : entries) {
    if (!e.active || !e.fx) continue;
    const int takes = e.fx->get_input_count();
    if (takes == 0) first_from_host = false;
    if (takes >= 2) count = 2;
    else if (takes == 1 && first_from_host) count = std::max(count, 1);
  }
  return count;
}

int stack_fx::get_output_width() const {
  int width = 0;
  for (const entry& e : entries)
    if (e.active && e.fx) width = std::max(width, e.fx->get_output_width());
  return width;
}

int stack_fx::get_output_height() const {
  int height = 0;
  for (const entry& e : entries)
    if (e.active && e.fx) height = std::max(height, e.fx->get_output_height());
  return height;
}

void stack_fx::update(double delta_ms) {
  for (entry& e : entries)
    if (e.fx) e.fx->update(delta_ms);
}

void stack_fx::draw_overlay(int width, int height) {
  if (selected_index < 0 || selected_index >= static_cast<int>(entries.size())) return;
  if (const auto& fx = entries[static_cast<std::size_t>(selected_index)].fx) fx->draw_overlay(width, height);
}

bool stack_fx::on_mouse_event(oglui::mouse_state& mouse) {
  if (selected_index < 0 || selected_index >= static_cast<int>(entries.size())) return false;
  const auto& fx = entries[static_cast<std::size_t>(selected_index)].fx;
  return fx && fx->on_mouse_event(mouse);
}

bool stack_fx::on_view_mouse_event(const oglui::mouse_event& e) {
  if (selected_index < 0 || selected_index >= static_cast<int>(entries.size())) return false;
  const auto& fx = entries[static_cast<std::size_t>(selected_index)].fx;
  return fx && fx->on_view_mouse_event(e);
}

const stack_fx::entry* stack_fx::entry_of(int id, int& own_id) const {
  for (const entry& e : entries) {
    const std::int64_t first = e.id;
    if (id < first || id >= first + base_id_step) continue;
    own_id = id - e.id;
    return e.fx ? &e : nullptr;
  }
  return nullptr;
}

void stack_fx::set_parameter_value(int id, double value, bool apply) {
  int own_id = -1;
  if (const entry* e = entry_of(id, own_id)) e->fx->set_parameter_value(own_id, value, apply);
}

const fx_parameter* stack_fx::lookup_parameter(int id) const {
  int own_id = -1;
  if (const entry* e = entry_of(id, own_id)) return e->fx->lookup_parameter(own_id);
  return nullptr;
}

void stack_fx::init_gl() {
  for (entry& e : entries)
    if (e.fx) e.fx->init_gl_resources();
}

namespace {

// Static menu entry "RGBA 16-bit FP timeline".
constexpr int float_timeline_entry = 36;

// Keeps the current colour and the clear colour, sets white and a transparent
// black clear colour, and restores both when it ends.
class colour_scope {
 public:
  colour_scope() {
    glGetFloatv(GL_CURRENT_COLOR, colour_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  }
  ~colour_scope() {
    glColor4fv(colour_);
    glClearColor(clear_[0], clear_[1], clear_[2], clear_[3]);
  }
  colour_scope(const colour_scope&) = delete;
  colour_scope& operator=(const colour_scope&) = delete;

 private:
  GLfloat colour_[4] = {};
  GLfloat clear_[4] = {};
};

// Exchanges the storage the two handles show.
void swap_storage(gl::texture_rectangle& a, gl::texture_rectangle& b) {
  gl::texture_rectangle kept = a;
  a = b;
  b = kept;
}

}  // namespace

void stack_fx::render(int width, int height) {
  if (width <= 0 || height <= 0) return;
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const bool first_valid = !inputs.empty() && inputs[0].is_valid();
  const bool second_valid = inputs.size() > 1 && inputs[1].is_valid();
  const GLint format = config_singleton::get_static_menu_state(float_timeline_entry) ? GL_RGBA16F : GL_RGBA8;
  const bool live = std::any_of(entries.begin(), entries.end(), [](const entry& e) { return e.active && e.fx; });
  if (live) {
    gl::texture_rectangle current = first_valid ? inputs[0] : gl::texture_rectangle();
    const gl::texture_rectangle second = second_valid ? inputs[1] : current;
    // The entries copy what they drew from the stack's own picture, also
    // when the stack itself is hosted in a view off the target's corner.
    const sg::own_target_origin origin;
    framebuffer_.bind();
    for (entry& e : entries) {
      if (!e.active || !e.fx) continue;
      light_fx& fx = *e.fx;
      if (fx.get_input_count() >= 1) fx.set_input(0, current);
      if (fx.get_input_count() >= 2) fx.set_input(1, second);
      fx.time = time;
      work_.allocate(width, height, format);
      framebuffer_.attach_texture(work_, 0);
      framebuffer_.push_viewport(0, 0, width, height);
      {
        colour_scope colours;
        glClear(GL_COLOR_BUFFER_BIT);
        fx.init_gl_resources();
        if (volumetric) fx.draw(width, height);
        else fx.render(width, height);
        fx.post_render();
      }
      framebuffer_.pop_viewport();
      framebuffer_.detach_texture(0);
      current = work_;
      swap_storage(output_, work_);
    }
    framebuffer_.unbind();
    return;
  }
  if (!first_valid) return;
  // Nothing active: the first input goes through unchanged.
  output_.allocate(width, height, format);
  framebuffer_.bind();
  framebuffer_.attach_texture(output_, 0);
  framebuffer_.push_viewport(0, 0, width, height);
  {
    colour_scope colours;
    glClear(GL_COLOR_BUFFER_BIT);
    gl::texture_rectangle picture = inputs[0];
    picture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  }
  framebuffer_.pop_viewport();
  framebuffer_.detach_texture(0);
  framebuffer_.unbind();
}

void stack_fx::free_gl() {
  for (entry& e : entries)
    if (e.fx) e.fx->release_gl_resources();
  output_.reset();
  work_.reset();
}

void stack_fx::refresh_volumetric(int blend_mode, double opacity) {
  volumetric_blend_mode = blend_mode;
  volumetric_opacity = opacity;
}

}  // namespace oxel::media::fx
