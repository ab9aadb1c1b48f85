// The joystick module's record in the I/O file: the "enable" switch, the
// camera flown and one configuration per controller.
#include <string>

#include "oxel/io/dx_input.h"
#include "oxel/xml_utils.h"

namespace oxel::io {

// The tags written here are the very tokens read_xml compares against, so a renamed tag has to
// change in both methods. The spaces inside each pair matter too: the reader splits on whitespace,
// and "<uid>7" would arrive as one token that matches nothing.
void dx_config::write_xml(std::ostream& out) const {
  out << "<dx_config>\n";
  xml_utils::write_line_value(out, "name", name);
  out << "<uid> " << uid << " </uid>\n";
  out << "<sp_ax> " << sp_ax << " </sp_ax>\n";
  out << "<sp_ba> " << sp_ba << " </sp_ba>\n";
  out << "<sp_mu> " << sp_mu << " </sp_mu>\n";
  out << "<sg_id> " << sg_id << " </sg_id>\n";
  out << "<on> " << on << " </on>\n";
  out << "</dx_config>\n";
}

void dx_config::read_xml(std::istream& in) {
  // Each configuration is a record of its own: a closing tag out of place
  // is one warning naming it, and reading goes on.
  const xml_utils::record_scope record([this] { return "game controller configuration <dx_config> \"" + name + "\""; },
                                       "io.dx_input");
  std::string token;
  // Fields may come in any order. A missing one leaves its member as it was, and an unknown token
  // is skipped. The end of the stream ends the loop as well.
  while (in >> token && token != "</dx_config>") {
    if (token == "<name>")
      xml_utils::read_line_value(in, "name", name);
    else if (token == "<uid>")
      xml_utils::read_field(in, "uid", __FILE__, __LINE__, uid);
    else if (token == "<sp_ax>")
      xml_utils::read_field(in, "sp_ax", __FILE__, __LINE__, sp_ax);
    else if (token == "<sp_ba>")
      xml_utils::read_field(in, "sp_ba", __FILE__, __LINE__, sp_ba);
    else if (token == "<sp_mu>")
      xml_utils::read_field(in, "sp_mu", __FILE__, __LINE__, sp_mu);
    else if (token == "<sg_id>")
      xml_utils::read_field(in, "sg_id", __FILE__, __LINE__, sg_id);
    else if (token == "<on>")
      xml_utils::read_field(in, "on", __FILE__, __LINE__, on);
  }
  // A read that fails at the end of the stream can leave the previous token in the string, so the
  // stream is passed along with it.
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</dx_config>", __FILE__, __LINE__);
}

std::ostream& dx_input::write_xml(std::ostream& out) {
  out << "<dx_input>\n";
  out << "<en> " << enabled_ << " </en>\n";
  out << "<sel> " << selection_ << " </sel>\n";
  out << "<device_configuration>\n";
  // The map key is not written on its own; read_xml rebuilds it from the uid inside each
  // configuration.
  for (const auto& [uid, config] : configurations_) {
    out << "<dc> ";
    config.write_xml(out);
    out << " </dc>\n";
  }
  out << "</device_configuration>\n";
  out << "</dx_input>\n";
  return out;
}

std::istream& dx_input::read_xml(std::istream& in) {
  // Without the opening tag nothing is changed, and neither reset nor update_ui runs.
  if (!xml_utils::read_open_tag(in, "dx_input")) return in;
  const xml_utils::record_scope record([] { return std::string("game controller input <dx_input>"); }, "io.dx_input");
  std::string token;
  while (in >> token && token != "</dx_input>") {
    if (token == "<en>") {
      xml_utils::read_field(in, "en", __FILE__, __LINE__, enabled_);
    } else if (token == "<sel>") {
      xml_utils::read_field(in, "sel", __FILE__, __LINE__, selection_);
    } else if (token == "<device_configuration>") {
      // The nested loops share one token. Each stops on its own closing tag and the enclosing loop
      // then reads a fresh one; if the stream ends inside, all of them end in turn.
      while (in >> token && token != "</device_configuration>") {
        if (token != "<dc>") continue;
        while (in >> token && token != "</dc>") {
          if (token != "<dx_config>") continue;
          // A new object for each record, so a field missing here cannot inherit the value of the
          // configuration read before it.
          dx_config config;
          config.read_xml(in);
          // A configuration that names no controller could never be found
          // again, and its empty uid would not read back.
          if (config.uid.empty()) continue;
          // The key is copied out before config is moved from. A uid met twice keeps the later
          // configuration, and entries already in the map that the record does not name stay.
          const std::string uid = config.uid;
          configurations_.insert_or_assign(uid, std::move(config));
        }
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</dc>", __FILE__, __LINE__);
      }
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</device_configuration>", __FILE__, __LINE__);
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</dx_input>", __FILE__, __LINE__);
  table_outdated_ = true;
  // This waits until the whole record is read, so reset sees the final switch and all
  // configurations, whatever order the fields came in.
  if (enabled_) reset();
  update_ui();
  return in;
}

}  // namespace oxel::io
