/*
 * Holds the rules that new particles are born from and moves them between three places: the
 * editable parameters, the saved text and output 0. The rules member is the shared state.
 * Parameters start from it and write edits back into it, reading fills it from text, and
 * processing publishes a copy of it. The two parameter methods are mirror images, as are read and
 * write, so a new rule needs a branch in both of each pair.
 */
#include "oxel/physics/particle/particle_emit_rules_module.h"

#include <memory>
#include <string>

#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

// The close-tag checks cut this down to "particle_emit_rules_module", the element name that read
// and write use, so their messages name the right element.
constexpr const char* rules_source = "oxel/physics/particle/particle_emit_rules_module_impl";
constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;

// The parameter ids.
enum : int {
  // The ids are not consecutive. Creation, the lookup helpers and both copy methods compare
  // against these same constants, so a parameter is reached by its constant and not by its
  // position.
  channel_id = 0,
  lifetime_id = 1,
  mass_id = 3,
  theta_id = 5,
  phi_id = 7,
  velocity_id = 9,
  size_id = 11,
  color_id = 15,
  alpha_id = 25,
  rotation_axis_id = 29,
  rotation_angle_id = 37,
  lower_sprite_id = 41,
  higher_sprite_id = 42,
};

// The start value is separate from the range, and the trailing 1 is the param that the "_v2" tags
// save.
cuda_kernels::float_interpolator float_course(float value, float min, float max, std::uint32_t mode) {
  return {value, min, max, mode, 1.0f};
}

cuda_kernels::float3_interpolator float3_course(cuda_kernels::float3 value, cuda_kernels::float3 min,
                                                cuda_kernels::float3 max, std::uint32_t mode) {
  return {value, min, max, mode, 1.0f};
}

// Maps a parameter id to its two floats, lower bound first. The result points into the rules
// passed in, so writing through it changes them. Null means that the id is not a float pair, and
// the copy methods use that as their test before they index it.
float* pair_of(cuda_kernels::particle_emit_rules& r, int id) {
  switch (id) {
    case lifetime_id: return r.lifetime;
    case mass_id: return r.mass;
    case theta_id: return r.theta;
    case phi_id: return r.phi;
    case velocity_id: return r.velocity;
    default: return nullptr;
  }
}

// The counterpart of pair_of for the float courses: a pointer into the rules, or null for other
// ids. Colour and rotation axis are absent because their records hold three components.
cuda_kernels::float_interpolator* float_course_of(cuda_kernels::particle_emit_rules& r, int id) {
  switch (id) {
    case size_id: return &r.size;
    case alpha_id: return &r.alpha;
    case rotation_angle_id: return &r.rotation_angle;
    default: return nullptr;
  }
}

// Small numbers are written as decimal text; older files hold one raw
// character per number, whose code is the number (two may touch).
bool is_decimal(const std::string& token) {
  // Three digits are enough for 255, the largest value a byte holds, and the limit also keeps
  // std::stoi from overflowing.
  return !token.empty() && token.size() <= 3 && token.find_first_not_of("0123456789") == std::string::npos;
}

// Reads `count` small numbers.
void read_small_numbers(std::istream& in, std::uint8_t* out, int count) {
  std::string token;
  for (int k = 0; k < count;) {
    // When the text ends early, the numbers not yet read keep the values they had.
    if (!(in >> token)) return;
    if (is_decimal(token)) {
      out[k++] = static_cast<std::uint8_t>(std::stoi(token));
      continue;
    }
    // Each character gives one number: a token made of the characters with codes 1 and 2 fills two
    // entries with 1 and 2. The test on k stops a longer token from writing past the caller's
    // array.
    for (std::size_t c = 0; c < token.size() && k < count; ++c) out[k++] = static_cast<std::uint8_t>(token[c]);
  }
}

// The order is mode, min, max, param, and the reader in read takes them in the same order. The
// line breaks matter, since reading splits on blanks: a tag that touched a number would become one
// token with it. The value field is not part of the text.
void write_float_course(std::ostream& out, const char* tag, const cuda_kernels::float_interpolator& f) {
  out << '<' << tag << ">\n" << f.interpolation << '\n' << f.min << '\n' << f.max << '\n' << f.param << "\n</" << tag
      << ">\n";
}

// Same layout as the float course, with the three components of min and then of max in place of
// single numbers.
void write_float3_course(std::ostream& out, const char* tag, const cuda_kernels::float3_interpolator& f) {
  out << '<' << tag << ">\n"
      << f.interpolation << '\n'
      << f.min.x << '\n' << f.min.y << '\n' << f.min.z << '\n'
      << f.max.x << '\n' << f.max.y << '\n' << f.max.z << '\n'
      << f.param << "\n</" << tag << ">\n";
}

}  // namespace

// Gives every field that this module edits or saves a starting value, so a tag missing from a
// record leaves a usable rule behind.
cuda_kernels::particle_emit_rules default_particle_emit_rules() {
  cuda_kernels::particle_emit_rules r;
  r.channel = 0;
  r.lifetime[0] = 1.0f;
  r.lifetime[1] = 5.0f;
  r.mass[0] = 1.0f;
  r.mass[1] = 1.0f;
  r.velocity_mode = 0;
  // Theta and phi start at the full ranges their parameters allow, 0 to pi and 0 to two pi.
  r.theta[0] = 0.0f;
  r.theta[1] = pi;
  r.phi[0] = 0.0f;
  r.phi[1] = two_pi;
  r.velocity[0] = 0.05f;
  r.velocity[1] = 0.1f;
  r.sprite_index[0] = 0;
  r.sprite_index[1] = 0;
  using cuda_kernels::interpolation_linear;
  using cuda_kernels::interpolation_none;
  r.size = float_course(0.001f, 0.001f, 0.005f, interpolation_linear);
  r.color = float3_course({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, interpolation_linear);
  r.alpha = float_course(0.0f, 0.0f, 1.0f, interpolation_linear);
  // Axis and angle start with interpolation off, unlike size, colour and alpha, which start
  // linear.
  r.rotation_axis = float3_course({0, 0, 1}, {0, 0, 1}, {1, 1, 1}, interpolation_none);
  r.rotation_angle = float_course(0.0f, 0.0f, 1.0f, interpolation_none);
  return r;
}

void particle_emit_rules_module::create_slots() {
  // The slot id 0 is what process looks for when it publishes.
  output_slots.push_back({0, particle_data_type::particle_class, get_particle_data_type_name(particle_data_type::particle_class),
                          "", true, true});
}

void particle_emit_rules_module::create_auto_parameters() {
  std::vector<auto_parameter_selection::item> channels;
  // The item value equals the channel number, so a selection can be stored in the rules without
  // conversion.
  for (int c = 0; c <= 15; ++c) channels.push_back({c, std::to_string(c)});
  add_auto_parameter(std::make_unique<auto_parameter_selection>("Channel", channel_id, channels, rules.channel));
  // Both halves of a pair share one range, and the starting values come from the current rules.
  // Nothing here ties Min to Max. The id must be one that pair_of knows, because its result is
  // indexed without a null test.
  const auto pair = [this](const char* name, int id, float low, float high) {
    float* v = pair_of(rules, id);
    add_auto_parameter(std::make_unique<auto_parameter_float2>(name, id, std::array<float, 2>{v[0], v[1]},
                                                               std::array<float, 2>{low, low},
                                                               std::array<float, 2>{high, high},
                                                               std::array<std::string, 2>{"Min", "Max"}));
  };
  pair("Lifetime", lifetime_id, 0.0f, 10.0f);
  pair("Mass", mass_id, 0.0f, 10.0f);
  pair("Theta (rad)", theta_id, 0.0f, pi);
  pair("Phi (rad)", phi_id, 0.0f, two_pi);
  pair("Velocity", velocity_id, 0.0f, 2.0f);
  add_auto_parameter(std::make_unique<auto_parameter_float_interpolation>("Size", size_id, rules.size, 0.0f, 2.0f));
  add_auto_parameter(std::make_unique<auto_parameter_color_interpolation>(
      "Color", color_id, rules.color, std::array<float, 3>{0, 0, 0}, std::array<float, 3>{1, 1, 1}));
  add_auto_parameter(std::make_unique<auto_parameter_float_interpolation>("Alpha", alpha_id, rules.alpha, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float3_interpolation>(
      "Rotation Axis", rotation_axis_id, rules.rotation_axis, std::array<float, 3>{-1, -1, -1},
      std::array<float, 3>{1, 1, 1}));
  add_auto_parameter(std::make_unique<auto_parameter_float_interpolation>("Rotation Angle (rad)", rotation_angle_id,
                                                                          rules.rotation_angle, -pi, pi));
  std::vector<auto_parameter_selection::item> sprites;
  // Sprites are stored from 0 but shown from 1: index 0 appears as "1" and index 7 as "8".
  for (int s = 0; s <= 7; ++s) sprites.push_back({s, std::to_string(s + 1)});
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Lower Sprite Index", lower_sprite_id, sprites, rules.sprite_index[0]));
  add_auto_parameter(std::make_unique<auto_parameter_selection>("Higher Sprite Index", higher_sprite_id, sprites,
                                                                rules.sprite_index[1]));
}

void particle_emit_rules_module::on_editable_parameter_change(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  // The branches compare the id of the parameter that was found, not the argument. When none is
  // found the id is -1, which matches no constant and no helper, so control reaches the assert.
  const int id = p != nullptr ? p->get_id() : -1;
  if (auto* s = get_auto_parameter_selection(id); s != nullptr && id == channel_id) {
    rules.channel = static_cast<std::uint8_t>(s->value);
  } else if (auto* s2 = get_auto_parameter_selection(id); s2 != nullptr && (id == lower_sprite_id || id == higher_sprite_id)) {
    // The lower index lives in entry 0 and the higher one in entry 1; the two are stored
    // independently of each other.
    rules.sprite_index[id == lower_sprite_id ? 0 : 1] = static_cast<std::uint8_t>(s2->value);
  } else if (auto* f2 = get_auto_parameter<auto_parameter_float2>(id); f2 != nullptr && pair_of(rules, id) != nullptr) {
    pair_of(rules, id)[0] = f2->value[0];
    pair_of(rules, id)[1] = f2->value[1];
  } else if (auto* fi = get_auto_parameter<auto_parameter_float_interpolation>(id);
             fi != nullptr && float_course_of(rules, id) != nullptr) {
    *float_course_of(rules, id) = fi->interpolator;
  } else if (auto* ci = get_auto_parameter<auto_parameter_color_interpolation>(id); ci != nullptr && id == color_id) {
    rules.color = ci->interpolator;
  } else if (auto* f3 = get_auto_parameter<auto_parameter_float3_interpolation>(id);
             f3 != nullptr && id == rotation_axis_id) {
    rules.rotation_axis = f3->interpolator;
  } else {
    OXEL_ASSERT(false, "particle_emit_rules_module::on_editable_parameter_change : invalid parameter id");
  }
}

// The reverse of on_editable_parameter_change, with the same branches in the same order: here the
// rules are the source and the parameter is overwritten.
void particle_emit_rules_module::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (auto* s = get_auto_parameter_selection(id); s != nullptr && id == channel_id) {
    s->value = rules.channel;
  } else if (auto* s2 = get_auto_parameter_selection(id); s2 != nullptr && (id == lower_sprite_id || id == higher_sprite_id)) {
    s2->value = rules.sprite_index[id == lower_sprite_id ? 0 : 1];
  } else if (auto* f2 = get_auto_parameter<auto_parameter_float2>(id); f2 != nullptr && pair_of(rules, id) != nullptr) {
    f2->value = {pair_of(rules, id)[0], pair_of(rules, id)[1]};
  } else if (auto* fi = get_auto_parameter<auto_parameter_float_interpolation>(id);
             fi != nullptr && float_course_of(rules, id) != nullptr) {
    fi->interpolator = *float_course_of(rules, id);
  } else if (auto* ci = get_auto_parameter<auto_parameter_color_interpolation>(id); ci != nullptr && id == color_id) {
    ci->interpolator = rules.color;
  } else if (auto* f3 = get_auto_parameter<auto_parameter_float3_interpolation>(id);
             f3 != nullptr && id == rotation_axis_id) {
    f3->interpolator = rules.rotation_axis;
  } else {
    OXEL_ASSERT(false, "particle_emit_rules_module::update_editable_parameter : invalid parameter id");
    // Nothing was copied for an unknown id, so the name lookup below is skipped even if the assert
    // lets control continue.
    return;
  }
  // A selection keeps its shown name beside its value, so the name has to follow the value just
  // copied: sprite index 3 selects the name "4". For other parameter kinds the cast gives null and
  // nothing happens.
  if (auto* s = dynamic_cast<auto_parameter_selection*>(p)) {
    for (const auto& item : s->items)
      if (item.value == s->value) s->selected_name = item.name;
  }
}

// A new value object is made on each call. A receiver that still holds the previous one keeps the
// rules as they were then, and later edits reach the output at the next call.
void particle_emit_rules_module::process(float /*dt*/) {
  for (graph::graph_slot& s : output_slots)
    if (s.slot_id == 0) s.value = std::make_shared<particle_class_graph_data>(rules);
}

void particle_emit_rules_module::write(std::ostream& out) const {
  // The base tag carries the state module's element. Its "_v2" form tells read to use the state
  // module's reader, whereas a plain "<base>" goes to the particle module's reader.
  out << "<particle_emit_rules_module>\n<base_v2>\n";
  particle_state_module::write(out);
  out << "\n</base_v2>\n";
  // The angle and speed ranges are saved inside this block, so they are written for mode 0 alone.
  // The mode itself has no tag of its own: the presence of the block stands for it.
  if (rules.velocity_mode == 0) {
    out << "<spherical_blaster>\n"
        << "<theta>\n" << rules.theta[0] << '\n' << rules.theta[1] << "\n</theta>\n"
        << "<phi>\n" << rules.phi[0] << '\n' << rules.phi[1] << "\n</phi>\n"
        << "<velocity>\n" << rules.velocity[0] << '\n' << rules.velocity[1] << "\n</velocity>\n"
        << "\n</spherical_blaster>\n";
  }
  // Numbers as decimal text: a raw character would not read back for the
  // channels that are blanks (9 to 13).
  out << "<channel>\n" << static_cast<int>(rules.channel) << "\n</channel>\n";
  out << "<lifetime>\n" << rules.lifetime[0] << '\n' << rules.lifetime[1] << "\n</lifetime>\n";
  out << "<mass>\n" << rules.mass[0] << '\n' << rules.mass[1] << "\n</mass>\n";
  write_float_course(out, "size_v2", rules.size);
  write_float3_course(out, "color_v2", rules.color);
  write_float_course(out, "alpha_v2", rules.alpha);
  write_float3_course(out, "rotation_axis_v2", rules.rotation_axis);
  // The tag says velocity but holds the rotation angle course. Read pairs the same tag with the
  // same field, so renaming it on one side would lose the course on loading.
  write_float_course(out, "rotation_velocity_v2", rules.rotation_angle);
  // The casts make the stream print digits; an uint8_t would otherwise go out as a raw character.
  out << "<sprite_index>\n"
      << static_cast<int>(rules.sprite_index[0]) << '\n'
      << static_cast<int>(rules.sprite_index[1]) << "\n</sprite_index>\n";
  out << "</particle_emit_rules_module>\n";
}

void particle_emit_rules_module::read(std::istream& in) {
  // Returns whether the token was this course's tag, so that the calls can be chained. "<size_v2>"
  // takes four numbers and "<size>" three; each then expects the closing tag of its own form.
  const auto float_course_tag = [&](const std::string& token, const char* name, cuda_kernels::float_interpolator& f) {
    const bool v2 = token == std::string("<") + name + "_v2>";
    if (!v2 && token != std::string("<") + name + ">") return false;
    in >> f.interpolation >> f.min >> f.max;
    if (v2) in >> f.param;
    expect_close_tag(in, std::string("</") + name + (v2 ? "_v2>" : ">"), rules_source);
    return true;
  };
  const auto float3_course_tag = [&](const std::string& token, const char* name, cuda_kernels::float3_interpolator& f) {
    const bool v2 = token == std::string("<") + name + "_v2>";
    if (!v2 && token != std::string("<") + name + ">") return false;
    in >> f.interpolation >> f.min.x >> f.min.y >> f.min.z >> f.max.x >> f.max.y >> f.max.z;
    // The older tag carries no param, so the field keeps the value it already had.
    if (v2) in >> f.param;
    expect_close_tag(in, std::string("</") + name + (v2 ? "_v2>" : ">"), rules_source);
    return true;
  };
  // Fields are filled as their tags turn up, and rules without a tag in the record keep their
  // current values. The parameters are not touched here; update_editable_parameter is what copies
  // rules into them.
  read_particle_element(
      in, "particle_emit_rules_module",
      {{"<base>", [this](std::istream& s) { particle_module::read(s); }},
       {"<base_v2>", [this](std::istream& s) { particle_state_module::read(s); }}},
      [&](std::istream& s, const std::string& token) {
        if (token == "<spherical_blaster>") {
          // The pairs start as copies of the current rules, so a block that lacks one, say
          // "<phi>", leaves that range unchanged when all three are stored below.
          float theta[2] = {rules.theta[0], rules.theta[1]};
          float phi[2] = {rules.phi[0], rules.phi[1]};
          float velocity[2] = {rules.velocity[0], rules.velocity[1]};
          std::string inner;
          while (s >> inner && inner != "</spherical_blaster>") {
            float* pair = inner == "<theta>" ? theta : inner == "<phi>" ? phi : inner == "<velocity>" ? velocity : nullptr;
            // An unknown token is passed over by itself, so the contents of an unknown tag are
            // skipped one token at a time.
            if (pair == nullptr) continue;
            s >> pair[0] >> pair[1];
            expect_close_tag(s, "</" + inner.substr(1), rules_source);
          }
          // The loop also stops when the text ends. The last token is then not the closing tag,
          // and this check logs it; the pairs read so far are still stored.
          check_close_tag(inner, "</spherical_blaster>", rules_source);
          rules.velocity_mode = 0;
          for (int k = 0; k < 2; ++k) {
            rules.theta[k] = theta[k];
            rules.phi[k] = phi[k];
            rules.velocity[k] = velocity[k];
          }
        } else if (token == "<channel>") {
          // The channel is a single byte, handed over as an array of one.
          read_small_numbers(s, &rules.channel, 1);
          expect_close_tag(s, "</channel>", rules_source);
        } else if (token == "<lifetime>" || token == "<mass>") {
          float* pair = token == "<lifetime>" ? rules.lifetime : rules.mass;
          s >> pair[0] >> pair[1];
          expect_close_tag(s, "</" + token.substr(1), rules_source);
        } else if (token == "<sprite_index>") {
          read_small_numbers(s, rules.sprite_index, 2);
          // Two raw characters may have come as one token, so the closing tag is looked for after
          // both numbers are filled, not after a fixed number of tokens.
          expect_close_tag(s, "</sprite_index>", rules_source);
        } else if (float_course_tag(token, "size", rules.size) || float3_course_tag(token, "color", rules.color) ||
                   float_course_tag(token, "alpha", rules.alpha) ||
                   float3_course_tag(token, "rotation_axis", rules.rotation_axis) ||
                   float_course_tag(token, "rotation_velocity", rules.rotation_angle)) {
          // Read by the tag's reader; unknown tokens are skipped.
        }
      });
}

}  // namespace oxel::physics::particle
