#include "oxel/log_manager.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_names.h"
#include "oxel/shadow/shadow_text_internal.h"
#include "oxel/singleton.h"

namespace oxel::shadow {

std::ostream& shadow_manager::write(std::ostream& out, const shadow_manager& manager) {
  out << "<shadow_manager>\n";
  if (const std::vector<shadow>* custom = manager.find_list(custom_key)) {
    for (const shadow& s : *custom) {
      out << "<s_item>\n";
      shadow::write(out, s);
      out << "</s_item>\n";
    }
  }
  out << "<ssi>\n" << manager.ssi_ << "</ssi>\n"
      << "<sst>\n" << manager.sst_ << "</sst>\n"
      << "</shadow_manager>\n";
  return out;
}

std::istream& shadow_manager::read(std::istream& in, shadow_manager& manager) {
  if (!xml_utils::read_open_tag(in, "shadow_manager")) return in;
  const xml_utils::record_scope record = detail::record([] { return std::string("the recording list"); });
  std::vector<shadow>& custom = manager.lists_[custom_key];
  custom.clear();
  std::int32_t ssi_read = -1;
  std::int32_t sst_read = -1;
  std::string token;
  while (in >> token && token != "</shadow_manager>") {
    if (token == "<s_item>") {
      shadow s("Shadow", -1);
      shadow::read(in, s);
      if (is_contained_name(s.dn) && is_contained_name(s.cn)) {
        manager.add_shadow(custom_key, std::move(s), false, false);
      } else {
        detail::log_warning("a shadow filed outside the recordings folder is skipped: " + s.get_folder());
      }
      token.clear();
      in >> token;
      detail::check_closing_tag(token, "</s_item>");
    } else if (token == "<ssi>") {
      xml_utils::read_close_tag(in, "ssi", ssi_read);
    } else if (token == "<sst>") {
      xml_utils::read_close_tag(in, "sst", sst_read);
    }
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</shadow_manager>");
  manager.ssi_ = ssi_read;
  manager.sst_ = sst_read;
  return in;
}

}  // namespace oxel::shadow
