/*
 * Saves and loads camera settings and presets as whitespace-separated tags and values. The readers
 * take one word at a time, dispatch on the opening tags they know and let read_field consume the
 * value with its closing tag. A preset wraps a settings record, so its writer and reader call
 * those of the record. Words that match no known tag are passed over, which lets a text with
 * additional tags still load.
 */
#include "oxel/device/optitrack_settings.h"

#include "oxel/assert.h"
#include "oxel/xml_utils.h"

namespace oxel::device {

namespace {

constexpr const char* source_path = "oxel/device/optitrack";

// Reads a value and its closing tag, the opening tag being consumed already. The value goes
// through a local because a failed extraction stores zero in its target; this way the field keeps
// what it had. With "<gain> </gain>" the number fails at '<', the error is cleared so that reading
// can go on, and "</gain>" is then read as the closing word. A bool takes only 0 or 1, so "<hp> 2
// </hp>" also leaves the field alone.
template <typename T>
void read_field(std::istream& in, T& field, const char* closing) {
  T value{};
  if (in >> value)
    field = value;
  else
    in.clear();
  std::string token;
  in >> token;
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), closing, source_path, __LINE__);
}

}  // namespace

// The spaces around each value matter: the readers compare whole words, so "<mode>2" would not be
// recognised as a tag. A new field needs a line here and a branch in read_optitrack_settings under
// the same tag.
void write_optitrack_settings(std::ostream& out, const optitrack_settings& s) {
  out << " <optitrack_settings>\n"
      << " <mode> " << s.mode << " </mode>\n"
      << " <lens_correction> " << s.lens_correction << " </lens_correction>\n"
      << " <lens_K1> " << s.lens_K1 << " </lens_K1>\n"
      << " <lens_K2> " << s.lens_K2 << " </lens_K2>\n"
      << " <lens_K3> " << s.lens_K3 << " </lens_K3>\n"
      << " <filter> " << (s.filter ? 1 : 0) << " </filter>\n"
      << " <int> " << s.ir_power << " </int>\n"
      << " <exp> " << s.exposure << " </exp>\n"
      << " <gain> " << s.gain << " </gain>\n"
      << " <threshold> " << s.threshold << " </threshold>\n"
      << " <cont> " << (s.continuous_led ? 1 : 0) << " </cont>\n"
      << " <hp> " << (s.high_power_led ? 1 : 0) << " </hp>\n"
      << " <aec> " << (s.aec ? 1 : 0) << " </aec>\n"
      << " <agc> " << (s.agc ? 1 : 0) << " </agc>\n"
      << " <analyze> " << (s.analyze ? 1 : 0) << " </analyze>\n"
      << " <wsize> " << s.wsize << " </wsize>\n"
      << " <smooth> " << s.smooth << " </smooth>\n"
      << " <extra> " << s.extra << " </extra>\n"
      << " <rate> " << s.rate << " </rate>\n"
      << " </optitrack_settings>\n";
}

void read_optitrack_settings(std::istream& in, optitrack_settings& s) {
  // Taken before the first word is read, so that a text opening with something else can be handed
  // back whole; this needs a seekable stream.
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<optitrack_settings>") {
    in.clear();
    in.seekg(start);
    return;
  }
  // An unknown element such as "<foo> 7 </foo>" simply takes three passes that match nothing. When
  // a tag occurs twice, the later value wins. The loop also ends when the stream runs out, and
  // token may then still hold an earlier word, so the check below is given the stream's state too.
  while (in >> token && token != "</optitrack_settings>") {
    if (token == "<mode>") read_field(in, s.mode, "</mode>");
    else if (token == "<lens_correction>") read_field(in, s.lens_correction, "</lens_correction>");
    else if (token == "<lens_K1>") read_field(in, s.lens_K1, "</lens_K1>");
    else if (token == "<lens_K2>") read_field(in, s.lens_K2, "</lens_K2>");
    else if (token == "<lens_K3>") read_field(in, s.lens_K3, "</lens_K3>");
    else if (token == "<filter>") read_field(in, s.filter, "</filter>");
    else if (token == "<int>") read_field(in, s.ir_power, "</int>");
    else if (token == "<exp>") read_field(in, s.exposure, "</exp>");
    else if (token == "<gain>") read_field(in, s.gain, "</gain>");
    else if (token == "<threshold>") read_field(in, s.threshold, "</threshold>");
    else if (token == "<cont>") read_field(in, s.continuous_led, "</cont>");
    else if (token == "<hp>") read_field(in, s.high_power_led, "</hp>");
    else if (token == "<aec>") read_field(in, s.aec, "</aec>");
    else if (token == "<agc>") read_field(in, s.agc, "</agc>");
    else if (token == "<analyze>") read_field(in, s.analyze, "</analyze>");
    else if (token == "<wsize>") read_field(in, s.wsize, "</wsize>");
    else if (token == "<smooth>") read_field(in, s.smooth, "</smooth>");
    else if (token == "<extra>") read_field(in, s.extra, "</extra>");
    else if (token == "<rate>") read_field(in, s.rate, "</rate>");
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</optitrack_settings>", source_path, __LINE__);
}

// The name stands on lines of its own because it may contain spaces, which reading word by word
// would split.
void write_optitrack_preset(std::ostream& out, const optitrack_preset& preset) {
  out << "<optitrack_preset>\n"
      << "<id>\n" << preset.id << "\n</id>\n"
      << "<name>\n" << xml_utils::escape_text(preset.name) << "\n</name>\n"
      << "<settings>\n";
  write_optitrack_settings(out, preset.settings);
  out << "\n</settings>\n"
      << "</optitrack_preset>\n";
}

void read_optitrack_preset(std::istream& in, optitrack_preset& preset) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<optitrack_preset>") {
    in.clear();
    in.seekg(start);
    return;
  }
  while (in >> token && token != "</optitrack_preset>") {
    if (token == "<id>") {
      read_field(in, preset.id, "</id>");
    } else if (token == "<name>") {
      std::string line;
      std::getline(in, line);  // the break after the tag
      std::string name;
      // Tells the first line from the later ones even when it is empty: lines "" and "B" give
      // "\nB", whereas testing for an empty name would lose the break.
      bool first = true;
      // The raw line is compared before it is unescaped, so text that only becomes "</name>"
      // through unescaping does not end the name.
      while (std::getline(in, line) && line != "</name>") {
        if (!first) name += "\n";
        name += xml_utils::unescape_text(line);
        first = false;
      }
      preset.name = name;
      xml_utils::check_closing_tag(line, "</name>", source_path, __LINE__);
    } else if (token == "<settings>") {
      // If no settings record follows, the call puts the stream back where it was, so an empty
      // "<settings> </settings>" keeps the preset's values and its closing tag is still there for
      // the next read.
      read_optitrack_settings(in, preset.settings);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</settings>", source_path, __LINE__);
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</optitrack_preset>", source_path, __LINE__);
}

// Does not look for the opening tag, so the caller must have consumed it. Both "<lens_correction>"
// and "<correction>" set the same field, and the later one in the text wins. The lens
// coefficients, smooth and extra have no branch here: they keep the values the record came with.
void read_older_optitrack_section(std::istream& in, optitrack_settings& s) {
  std::string token;
  while (in >> token && token != "</optitrack>") {
    if (token == "<mode>") read_field(in, s.mode, "</mode>");
    else if (token == "<lens_correction>") read_field(in, s.lens_correction, "</lens_correction>");
    else if (token == "<filter>") read_field(in, s.filter, "</filter>");
    else if (token == "<cont>") read_field(in, s.continuous_led, "</cont>");
    else if (token == "<hp>") read_field(in, s.high_power_led, "</hp>");
    else if (token == "<aec>") read_field(in, s.aec, "</aec>");
    else if (token == "<agc>") read_field(in, s.agc, "</agc>");
    else if (token == "<int>") read_field(in, s.ir_power, "</int>");
    else if (token == "<exp>") read_field(in, s.exposure, "</exp>");
    else if (token == "<gain>") read_field(in, s.gain, "</gain>");
    else if (token == "<threshold>") read_field(in, s.threshold, "</threshold>");
    else if (token == "<correction>") read_field(in, s.lens_correction, "</correction>");
    else if (token == "<analyze>") read_field(in, s.analyze, "</analyze>");
    else if (token == "<wsize>") read_field(in, s.wsize, "</wsize>");
    else if (token == "<rate>") read_field(in, s.rate, "</rate>");
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</optitrack>", source_path, __LINE__);
}

}  // namespace oxel::device
