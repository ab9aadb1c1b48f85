#include "oxel/media/fx/graph_light_fx_module.h"

#include <string_view>

#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using namespace std::string_view_literals;

std::shared_ptr<light_fx> make_fx(const std::string& fx_name) {
  light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
  return factory.knows(fx_name) ? factory.create_fx(fx_name) : nullptr;
}

}  // namespace

graph_light_fx_module::graph_light_fx_module(const std::string& fx_name) : graph_module(fx_name) {
  set_fx(make_fx(fx_name));
}

void graph_light_fx_module::set_fx(std::shared_ptr<light_fx> fx) { fx_ = std::move(fx); }

void graph_light_fx_module::create_slots() {
  if (!fx_) return;
  for (int i = 0; i < fx_->get_input_count(); ++i)
    input_slots.push_back(graph::graph_slot::of_type(i, graph::graph_data_type::texture, "", false));
  output_slots.push_back(graph::graph_slot::of_type(texture_output_slot, graph::graph_data_type::texture, "", true));
}

void graph_light_fx_module::release() {
  if (fx_) fx_->release_gl_resources();
  graph_module::release();
}

void graph_light_fx_module::copy_parameters_from(const light_fx& other) {
  if (!fx_) return;
  const std::vector<fx_parameter> own = *fx_->get_parameters();
  for (const fx_parameter& given : other.get_parameters())
    for (const fx_parameter& p : own)
      if (p.name == given.name) fx_->set_parameter_value(p.id, given.value, true);
}

void graph_light_fx_module::write(std::ostream& out) const {
  out << "<graph_light_fx_module>\n<fx_name>\n" << (fx_ ? fx_->get_name() : get_module_name()) << "\n</fx_name>\n";
  write_fx(out, fx_.get());
  // The base follows the effect: the slots it names exist once the effect is made.
  out << "\n<base>\n";
  graph_module::write(out);
  out << "</base>";
  out << "\n</graph_light_fx_module>\n";
}

void graph_light_fx_module::read(std::istream& in) {
  std::string token;
  if (!(in >> token) || token != "<graph_light_fx_module>"sv) return;
  while (in >> token && token != "</graph_light_fx_module>"sv) {
    if (token == "<base>"sv) {
      graph_module::read(in);
      in >> token;
      xml_utils::check_closing_tag(token, "</base>", "oxel/media/fx/graph_light_fx_module", __LINE__);
      continue;
    }
    if (token != "<fx_name>"sv) continue;
    std::string fx_name;
    while (in >> token && token != "</fx_name>"sv) fx_name += (fx_name.empty() ? "" : " ") + token;
    set_module_name(fx_name);
    set_fx(make_fx(fx_name));
    rebuild_slots();
    read_fx(in, fx_.get());
  }
  xml_utils::check_closing_tag(token, "</graph_light_fx_module>", "oxel/media/fx/graph_light_fx_module", __LINE__);
}

void graph_light_fx_module::register_creator() {
  graph::graph_manager::register_module_creator(
      module_type, [](const std::string& fx_name) { return std::make_unique<graph_light_fx_module>(fx_name); });
}

}  // namespace oxel::media::fx
