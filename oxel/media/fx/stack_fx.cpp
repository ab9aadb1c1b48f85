#include "oxel/media/fx/stack_fx.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using namespace std::string_view_literals;

bool check(const std::string& token, std::string_view expected, unsigned line = __builtin_LINE()) {
  return xml_utils::check_closing_tag(token, std::string(expected), "oxel/media/fx/stack_fx", line);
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

void skip_to(std::istream& in, std::string& token, std::string_view close_tag) {
  while (token != close_tag && in >> token) {
  }
}

}  // namespace

stack_fx::entry* stack_fx::add_fx(const std::string& fx_name) {
  std::shared_ptr<light_fx> fx = singleton<light_fx_factory>::get_instance()->create_fx(fx_name);
  if (!fx) return nullptr;
  entries.push_back({std::move(fx), next_fx_base_id, true});
  next_fx_base_id += base_id_step;
  selected_index = static_cast<int>(entries.size()) - 1;
  return &entries.back();
}

void stack_fx::clear() {
  entries.clear();
  selected_index = -1;
}

void stack_fx::write(std::ostream& out) const {
  out << "<stack_fx>\n";
  for (const entry& e : entries) {
    out << "\n<stack_fx_iter_v2>\n<fx_name>\n" << e.fx->get_name() << "\n</fx_name>\n<fx_base_id>\n" << e.id
        << "\n</fx_base_id>\n<fx_active>\n" << (e.active ? 1 : 0) << "\n</fx_active>\n";
    e.fx->write(out);
    out << "\n</stack_fx_iter_v2>\n";
  }
  out << "<selected_index>\n" << selected_index << "\n</selected_index>\n<next_fx_base_id>\n" << next_fx_base_id
      << "\n</next_fx_base_id>\n<is_volumetric>\n" << (volumetric ? 1 : 0) << "\n</is_volumetric>\n\n</stack_fx>\n";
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
  next_fx_base_id = first_base_id;
  while (in >> token && token != "</stack_fx>"sv) {
    if (token == "<stack_fx_iter>"sv) {
      in >> token;
      std::string fx_name;
      if (token == "<fx_name>"sv) fx_name = read_name(in, token, "</fx_name>");
      if (entry* added = add_fx(fx_name)) {
        added->fx->read(in);
        in >> token;
      } else {
        skip_to(in, token, "</stack_fx_iter>");
      }
      check(token, "</stack_fx_iter>");
    } else if (token == "<stack_fx_iter_v2>"sv) {
      std::string fx_name;
      int base_id = 0;
      bool active = true;
      while (in >> token && token != "</fx_active>"sv) {
        if (token == "<fx_name>"sv) {
          fx_name = read_name(in, token, "</fx_name>");
        } else if (token == "<fx_base_id>"sv) {
          in >> base_id;
          in >> token;
          check(token, "</fx_base_id>");
        } else if (token == "<fx_active>"sv) {
          in >> active;
        }
      }
      std::shared_ptr<light_fx> fx = singleton<light_fx_factory>::get_instance()->create_fx(fx_name);
      if (fx) {
        entries.push_back({fx, base_id, active});
        fx->read(in);
        in >> token;
      } else {
        skip_to(in, token, "</stack_fx_iter_v2>");
      }
      check(token, "</stack_fx_iter_v2>");
    } else if (token == "<current_fx>"sv) {
      read_name(in, token, "</current_fx>");
    } else if (token == "<selected_index>"sv) {
      in >> selected_index >> token;
      check(token, "</selected_index>");
    } else if (token == "<next_fx_base_id>"sv) {
      in >> next_fx_base_id >> token;
      check(token, "</next_fx_base_id>");
    } else if (token == "<is_volumetric>"sv) {
      in >> volumetric >> token;
      check(token, "</is_volumetric>");
    }
  }
  check(token, "</stack_fx>");
  // Base ids below the first block, or met twice, take the next free block.
  int largest = -1;
  std::set<int> used;
  for (entry& e : entries) {
    largest = std::max(largest, e.id);
    next_fx_base_id = std::max(next_fx_base_id, largest + base_id_step);
    if (e.id < first_base_id || used.count(e.id) != 0) {
      e.id = next_fx_base_id;
      next_fx_base_id += base_id_step;
    }
    used.insert(e.id);
  }
}

}  // namespace oxel::media::fx
