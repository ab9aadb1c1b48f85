/*
 * Wraps one effect from the factory as a graph module, so that its inputs, outputs and parameters
 * appear as slots and auto parameters. Values travel both ways: an edit is pushed into the effect,
 * and the effect's value can be pulled back into the auto parameter. Both directions find the
 * effect parameter by its position in the effect's list, so slots and parameters have to be
 * rebuilt when another effect takes its place. Process feeds linked pictures and a clock to the
 * effect, renders it into the output texture and publishes tracked blobs as points.
 */
#include "oxel/media/fx/graph_light_fx_module.h"

#include <GL/glew.h>

#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/fx_data.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/singleton.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using namespace std::string_view_literals;

// Null for an empty or unknown name. A module without an effect is a valid state, so fx_ has to be
// checked before use.
std::shared_ptr<light_fx> make_fx(const std::string& fx_name) {
  if (fx_name.empty()) return nullptr;
  light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
  return factory.knows(fx_name) ? factory.create_fx(fx_name) : nullptr;
}

// The auto parameter kind an effect parameter type maps to; empty for none.
std::string kind_for(int fx_type) {
  switch (fx_type) {
    case fx_parameter_type::toggle:
      return "auto_parameter_bool";
    case fx_parameter_type::combo:
      return "auto_parameter_selection";
    case fx_parameter_type::slider:
      return "auto_parameter_float";
    case fx_parameter_type::text:
      return "auto_parameter_text";
    case fx_parameter_type::button:
      return "auto_parameter_button";
    // Other types get no auto parameter, which matches the default case in create_auto_parameters;
    // the two switches must cover the same types.
    default:
      return {};
  }
}

std::vector<auto_parameter_selection::item> choices_of(const fx_parameter& p) {
  std::vector<auto_parameter_selection::item> items;
  for (const combo_item& c : p.combo_items) items.push_back({c.id, c.name});
  return items;
}

std::string selected_name_of(const auto_parameter_selection& s) {
  std::string name;
  for (const auto& item : s.items)
    if (item.value == s.value) name = item.name;
  return name;
}

}  // namespace

graph_light_fx_module::graph_light_fx_module(const std::string& fx_name)
    : graph_image_processing_module(fx_name), fx_(make_fx(fx_name)) {
  // With no input there is no picture to take a size from, so the custom size policy is chosen.
  if (fx_ && fx_->get_input_count() == 0) set_render_size_policy(custom);
}

void graph_light_fx_module::create_slots() {
  if (fx_) {
    const std::vector<fx_data*> inputs = fx_->get_input_data();
    // The slot id is the index in the effect's input list, gaps included, because process looks
    // slots up by that index. Entries of texture, null and blobs give slots 0 and 2.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (inputs[i] == nullptr) continue;
      const auto id = static_cast<std::int32_t>(i);
      if (inputs[i]->get_kind() == texture_fx_data::kind)
        input_slots.push_back(graph::graph_slot::of_type(id, graph::graph_data_type::texture, "", false));
      else if (inputs[i]->get_kind() == blob_fx_data::kind)
        input_slots.push_back(graph::graph_slot::of_type(id, graph::graph_data_type::blobs, "", false));
    }
  }
  input_slots.push_back(
      graph::graph_slot::of_type(time_input_slot, graph::graph_data_type::time, "(hh:mm:ss:ff)", false));
  if (fx_ && fx_->get_output_data() != nullptr && fx_->get_output_data()->get_kind() == blob_fx_data::kind)
    output_slots.push_back(graph::graph_slot::of_type(blob_output_slot, graph::graph_data_type::blobs, "", true));
  graph_image_processing_module::create_slots();
}

void graph_light_fx_module::create_auto_parameters() {
  graph_image_processing_module::create_auto_parameters();
  if (!fx_) return;
  const std::vector<fx_parameter> parameters = *fx_->get_parameters();
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    const fx_parameter& p = parameters[k];
    // The id comes from the position, not from the effect's own id, and a skipped type still uses
    // up its number: with a file at k = 3, no parameter has first_fx_parameter_id + 3 and the next
    // one gets + 4.
    const int id = first_fx_parameter_id + static_cast<int>(k);
    switch (p.type) {
      case fx_parameter_type::toggle:
        add_auto_parameter(std::make_unique<auto_parameter_bool>(p.name, id, p.value > 0.0));
        break;
      case fx_parameter_type::combo:
        add_auto_parameter(
            std::make_unique<auto_parameter_selection>(p.name, id, choices_of(p), static_cast<std::int32_t>(p.value)));
        break;
      case fx_parameter_type::slider: {
        const auto v = static_cast<float>(p.value);
        add_auto_parameter(std::make_unique<auto_parameter_float>(p.name, id, v, v, static_cast<float>(p.min_value),
                                                                  static_cast<float>(p.max_value)));
        break;
      }
      case fx_parameter_type::text:
        add_auto_parameter(std::make_unique<auto_parameter_text>(p.name, id, p.s_value));
        break;
      case fx_parameter_type::button:
        add_auto_parameter(std::make_unique<auto_parameter_button>(p.name, id));
        break;
      default:
        break;  // files travel only inside the effect's own element
    }
  }
}

void graph_light_fx_module::on_editable_parameter_change(int parameter_id) {
  graph_image_processing_module::on_editable_parameter_change(parameter_id);
  auto_parameter* p = find_auto_parameter(parameter_id);
  if (!OXEL_ASSERT(p != nullptr, "graph_light_fx_module::on_editable_parameter_change : invalid parameter id")) return;
  if (p->id < first_fx_parameter_id || p->id > last_fx_parameter_id || !fx_) return;
  // A copy, so target stays valid even if the setter or the button handler changes the effect's
  // own list.
  const std::vector<fx_parameter> parameters = *fx_->get_parameters();
  const auto k = static_cast<std::size_t>(p->id - first_fx_parameter_id);
  if (k >= parameters.size()) return;
  const fx_parameter& target = parameters[k];
  const std::string kind = kind_for(target.type);
  if (kind.empty()) return;
  // The static_casts below rely on this check: with a mismatched kind they would be undefined
  // behaviour.
  if (!OXEL_ASSERT(p->type() == kind, "the auto parameter has the kind of its effect parameter")) return;
  switch (target.type) {
    case fx_parameter_type::toggle:
      fx_->set_parameter_value(target.id, static_cast<auto_parameter_bool*>(p)->value ? 1.0 : 0.0, true);
      break;
    case fx_parameter_type::combo:
      fx_->set_parameter_value(target.id, static_cast<auto_parameter_selection*>(p)->value, true);
      break;
    case fx_parameter_type::slider:
      fx_->set_parameter_value(target.id, static_cast<auto_parameter_float*>(p)->value, true);
      break;
    case fx_parameter_type::text:
      fx_->set_parameter_string(target.id, static_cast<auto_parameter_text*>(p)->text, true);
      break;
    case fx_parameter_type::button: {
      // The effect takes the event as a press of that parameter's button.
      oglui::event press;
      press.id = target.id;
      fx_->set_ui_id_base(0);
      std::vector<fx_parameter*> changed;
      fx_->on_panel_event(press, changed);
      // A handler may change other parameters than the ones it reports
      // (the button itself here), so every effect parameter is read back.
      const std::size_t count = fx_->get_parameters()->size();
      // The bound keeps ids within the effect's range, and count is taken after the event, in case
      // the handler changed the length of the list.
      for (std::size_t j = 0; j < count && j <= static_cast<std::size_t>(last_fx_parameter_id - first_fx_parameter_id);
           ++j) {
        const int id = first_fx_parameter_id + static_cast<int>(j);
        auto_parameter* refreshed = find_auto_parameter(id);
        if (refreshed == nullptr || refreshed->id != id) continue;
        update_editable_parameter(id);
        refreshed->refresh_state = auto_parameter::refresh_value;
      }
      break;
    }
    default:
      break;
  }
}

// The reverse of on_editable_parameter_change, with the same lookup by position and the same kind
// check before the casts. It writes the fields directly and calls no setter on the effect.
void graph_light_fx_module::update_editable_parameter(int parameter_id) {
  graph_image_processing_module::update_editable_parameter(parameter_id);
  auto_parameter* p = find_auto_parameter(parameter_id);
  if (!OXEL_ASSERT(p != nullptr, "graph_light_fx_module::update_editable_parameter : invalid parameter id")) return;
  if (p->id < first_fx_parameter_id || p->id > last_fx_parameter_id || !fx_) return;
  const std::vector<fx_parameter> parameters = *fx_->get_parameters();
  const auto k = static_cast<std::size_t>(p->id - first_fx_parameter_id);
  if (k >= parameters.size()) return;
  const fx_parameter& source = parameters[k];
  const std::string kind = kind_for(source.type);
  if (kind.empty() || !OXEL_ASSERT(p->type() == kind, "the auto parameter has the kind of its effect parameter"))
    return;
  switch (source.type) {
    case fx_parameter_type::toggle:
      static_cast<auto_parameter_bool*>(p)->value = source.value > 0.0;
      break;
    case fx_parameter_type::combo: {
      auto* s = static_cast<auto_parameter_selection*>(p);
      // The choices may differ from those of the last update, so they are replaced first;
      // selected_name is then looked up in the new list and is empty if the value isn't there.
      s->items = choices_of(source);
      s->value = static_cast<std::int32_t>(source.value);
      s->selected_name = selected_name_of(*s);
      break;
    }
    case fx_parameter_type::slider:
      static_cast<auto_parameter_float*>(p)->value = static_cast<float>(source.value);
      break;
    case fx_parameter_type::text:
      static_cast<auto_parameter_text*>(p)->text = source.s_value;
      break;
    default:
      break;
  }
}

void graph_light_fx_module::update_editable_parameters() {
  if (!fx_) return;
  // Has to come first, so that the combos below copy the refreshed choices.
  fx_->refresh_parameter_choices();
  for (auto_parameter* p : get_auto_parameters()) update_editable_parameter(p->get_id());
}

void graph_light_fx_module::process(float dt) {
  if (fx_) {
    std::array<int, 2> size = start_render_size();
    std::vector<gl::texture_rectangle> sources;
    const std::size_t entries = fx_->get_input_data().size();
    for (std::size_t i = 0; i < entries; ++i) {
      const graph::graph_slot* slot = find_slot(static_cast<std::int32_t>(i));
      if (slot == nullptr) continue;
      const auto* picture = dynamic_cast<const graph::graph_texture_data*>(slot->value.get());
      if (picture == nullptr) continue;
      sources.push_back(picture->texture);
      apply_size_rule(size, picture->texture.get_width(), picture->texture.get_height());
    }
    // Pictures are handed out in the order found, and inputs beyond the list repeat the last one:
    // with one linked and three inputs, all three get it. The check also keeps sources.back() from
    // running on an empty list.
    if (!sources.empty())
      for (int j = 0; j < fx_->get_input_count(); ++j)
        fx_->set_input(j, static_cast<std::size_t>(j) < sources.size() ? sources[static_cast<std::size_t>(j)]
                                                                        : sources.back());
    // Applied per axis: an effect reporting 640 by 0 fixes the width and leaves the height as
    // worked out above.
    if (fx_->get_output_width() > 0) size[0] = fx_->get_output_width();
    if (fx_->get_output_height() > 0) size[1] = fx_->get_output_height();
    const graph::graph_slot* time_slot = find_slot(time_input_slot);
    const auto* linked = time_slot != nullptr ? dynamic_cast<const graph::graph_time_data*>(time_slot->value.get())
                                              : nullptr;
    // A linked time replaces the clock outright, and after unlinking the clock runs on from the
    // last linked time.
    if (linked != nullptr) {
      fx_time_ = linked->time;
    } else {
      // Whole milliseconds: the fraction of each step is dropped.
      const double ms = std::trunc(fx_time_.get_usec() / 1000.0) + static_cast<double>(dt) * 1000.0;
      // From 1000.5 ms, a dt of 0.0167 s gives trunc(1000 + 16.7) = 1016 ms, stored as 1016000
      // microseconds.
      fx_time_ = timing::time(std::trunc(ms) * 1000.0);
    }
    if (size[0] > 0 && size[1] > 0)
      render_pass(output_texture_, size, false, [&] {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // Time is set before update and process, so both can work with this frame's time. Update
        // gets the step cut to whole milliseconds, 16 for a dt of 0.0167.
        fx_->time = fx_time_;
        fx_->update(static_cast<double>(static_cast<int>(dt * 1000.0f)));
        fx_->process(size[0], size[1]);
      });
  }
  publish(texture_output_slot, output_texture_);
  if (!fx_) return;
  const auto* tracked = dynamic_cast<const blob_fx_data*>(fx_->get_output_data());
  graph::graph_slot* blob_out = find_slot(blob_output_slot);
  if (tracked == nullptr || blob_out == nullptr) return;
  std::vector<vision::light_tracker> points;
  // A blob becomes two points, its left-top and right-bottom extremes, told apart by id: blob 3
  // gives points 3 and 103.
  for (const vision::blob& record : tracked->blobs) {
    vision::light_tracker corner;
    corner.val = 1.0f;
    corner.mat = 1.0f;
    corner.reserved_score = -1.0f;
    corner.pos = math::vector<3, double>(record.leftmost.x(), record.topmost.y(), 0.0);
    corner.id = record.id;
    points.push_back(corner);
    corner.pos = math::vector<3, double>(record.rightmost.x(), record.bottommost.y(), 0.0);
    corner.id = record.id + 100;
    points.push_back(corner);
  }
  // Set even when there are no blobs, so points from an earlier frame don't linger.
  blob_out->value = std::make_shared<graph::blobs>(std::move(points));
}

void graph_light_fx_module::release() {
  if (fx_) fx_->release_gl_resources();
  graph_module::release();
  output_texture_.reset();
  fx_time_ = timing::time();
}

void graph_light_fx_module::set_fx(std::shared_ptr<light_fx> fx) {
  if (!fx) return;
  // A module without an effect adopts the given one and shares its ownership. Otherwise it keeps
  // its own effect and takes over the values of parameters with the same name, so its ids and
  // slots stay as they are.
  if (!fx_) {
    fx_ = std::move(fx);
    rebuild_from_fx();
  } else {
    const std::vector<fx_parameter> own = *fx_->get_parameters();
    for (const fx_parameter& given : *fx->get_parameters())
      for (const fx_parameter& p : own)
        if (p.name == given.name) fx_->set_parameter_value(p.id, given.value, true);
  }
  update_editable_parameters();
}

void graph_light_fx_module::rebuild_from_fx() {
  // Needed after fx_ changes, as the parameter and slot ids stand for positions in the previous
  // effect's lists.
  rebuild_auto_parameters();
  rebuild_slots();
}

void graph_light_fx_module::write(std::ostream& out) const {
  out << "<graph_light_fx_module>\n";
  if (fx_) {
    // The name stands on a line of its own so that read can take it with getline, spaces included.
    // The effect goes before the base so that read has rebuilt parameters and slots before the
    // base restores its part.
    out << "<fx_root>\n<fx_name>\n" << fx_->get_name() << "\n</fx_name>\n<fx>\n";
    fx_->write(out);
    out << "\n</fx>\n</fx_root>\n";
  }
  out << "<base_v2>\n";
  graph_image_processing_module::write(out);
  out << "\n</base_v2>\n</graph_light_fx_module>\n";
}

void graph_light_fx_module::read(std::istream& in) {
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (!(in >> token) || (token != "<graph_light_fx_module>"sv && token != "<fx_graph_light_fx_processing_module>"sv)) {
    // The flags are cleared before seekg, which fails on a stream in a failed state. A foreign
    // element thus leaves the stream position and the module as they were.
    in.clear();
    in.seekg(at);
    return;
  }
  const bool older = token == "<fx_graph_light_fx_processing_module>"sv;
  const std::string close = older ? "</fx_graph_light_fx_processing_module>" : "</graph_light_fx_module>";
  if (fx_) {
    // The module without an effect until the element names one the factory knows.
    fx_.reset();
    rebuild_from_fx();
  }
  // A closing tag out of place is bad input: one warning names the module
  // (its record when read in a graph), and reading goes on.
  const xml_utils::record_scope record(xml_utils::record_scope::part, [this] { return record_name(); }, this, "graph");
  const auto closes = [this, &in](const std::string& token, const std::string& expected) {
    graph::check_record_close(xml_utils::token_met(in, token), expected, record_name());
  };
  std::istream::pos_type before = in.tellg();
  while (in >> token && token != close) {
    if (token == "<fx_root>"sv) {
      std::string name;
      while (in >> token && token != "</fx_root>"sv) {
        if (token == "<fx_name>"sv) {
          std::string line;
          // Skips the rest of the tag's line. An empty name is skipped as well, so the line found
          // is then the closing tag.
          while (std::getline(in, line) && line.empty()) {
          }
          if (line == "</fx_name>") {
            name.clear();
          } else {
            name = line;
            graph::expect_record_token(in, "</fx_name>", *this);
          }
        } else if (token == "<fx>"sv) {
          fx_ = make_fx(name);
          if (fx_) {
            set_module_name(name);
            if (fx_->get_input_count() == 0) set_render_size_policy(custom);
            // The effect reads its record before the rebuild, so the new auto parameters take the
            // loaded values.
            fx_->read(in);
            rebuild_from_fx();
            in >> token;
          } else {
            // Passes over the record of an effect the factory doesn't know, so its tags aren't
            // taken for the module's own.
            while (token != "</fx>"sv && in >> token) {
            }
          }
          closes(token, "</fx>");
        }
      }
      closes(token, "</fx_root>");
    } else if (token == "<base_v2>"sv) {
      graph_image_processing_module::read(in);
      graph::expect_record_token(in, "</base_v2>", *this);
    } else if (token == "<base>"sv && older) {
      // The older writers' base: read only when it holds one module record.
      in.clear();
      // Goes back to before the opening tag, because the tree is to be built from the whole
      // element and not just from what follows the tag.
      in.seekg(before);
      const xml_stream_ptr tree = xml_stream::make_shared_from_stream(in, true);
      const auto records = tree ? tree->find_children("graph_module") : std::vector<xml_stream_ptr>{};
      if (records.size() == 1) {
        std::istringstream record(records.front()->to_string());
        graph_module::read(record);
      }
    } else if (token == "<base>"sv) {
      graph_module::read(in);
      graph::expect_record_token(in, "</base>", *this);
    } else {
      read_size_tag(in, token);
    }
    before = in.tellg();
  }
  closes(token, close);
}

// Both callbacks run later than this call. The one for the names asks the factory each time it is
// called and keeps no list of its own.
void graph_light_fx_module::register_creator() {
  graph::graph_manager::register_module_creator(
      module_type, [](const std::string& fx_name) { return std::make_unique<graph_light_fx_module>(fx_name); });
  // The module picker lists one effect module per effect the factory knows.
  graph::set_effect_names_source([] { return singleton<light_fx_factory>::get_instance()->get_names(); });
}

}  // namespace oxel::media::fx
