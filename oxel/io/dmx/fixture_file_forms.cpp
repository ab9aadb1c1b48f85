// Each fixture kind's element of the project file.
#include <istream>
#include <ostream>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/fixture_xml_internal.h"

namespace oxel::io::dmx {

namespace {

using detail::read_number;

// The blank put first parts the tag from whatever was written before it. The readers split on
// white space, so two tags run together would be taken as one unknown word.
template <typename Number>
void write_line_value(std::ostream& out, const char* tag, Number value) {
  out << " <" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// The built-in kinds' values stand on their tag's line between blanks.
void write_inline(std::ostream& out, const char* tag, long long value) {
  // Taking the value as long long makes a byte print as digits; a std::uint8_t streamed directly
  // would come out as a character.
  out << " <" << tag << "> " << value << " </" << tag << "> \n";
}

// A value cut to the width of its field, as the file form keeps no range.
std::uint16_t low_16(long long v) { return static_cast<std::uint16_t>(v & 0xffff); }
// Only the low bits stay, with no clamping: 300 becomes 44 and -1 becomes 255.
std::uint8_t low_8(long long v) { return static_cast<std::uint8_t>(v & 0xff); }

long long read_long(std::istream& in, const std::string& closing) { return read_number<long long>(in, closing); }

// The tags the built-in kinds share: id, name (one line, or the older
// single word) and break 1's universe. True when the token was one of them.
bool read_common(std::istream& in, const std::string& token, artnet_fixture& f, bool older_name) {
  // The caller has already taken the token from the stream. After true it goes on to the next
  // word; after false nothing more has been read, so it can test the same token against its own
  // tags.
  if (token == "<id>") {
    f.id = read_number<std::int32_t>(in, "</id>", f.id);
  } else if (token == "<na>" && older_name) {
    in >> f.name;
    std::string closing;
    in >> closing;
    detail::closes(in, closing, "</na>");
  } else if (token == "<na_v2>") {
    if (std::optional<std::string> name = detail::read_one_line(in, "</na_v2>")) f.name = *name;
  } else if (token == "<un>") {
    f.set_universe(read_number<int>(in, "</un>"), 1);
  } else {
    return false;
  }
  return true;
}

void write_common(std::ostream& out, const artnet_fixture& f) {
  out << " <id>\n" << f.id << "\n</id>\n";
  out << " <na_v2>\n" << xml_utils::escape_text(f.name) << "\n</na_v2>\n";
  // Without an address for break 1 the tag is left out, and a later load then does not touch the
  // universe.
  if (const auto first = f.dmx_addresses.find(1); first != f.dmx_addresses.end())
    write_inline(out, "un", first->second.universe);
}

bool read_flag(std::istream& in, const std::string& closing) { return read_long(in, closing) != 0; }

// A fixture's element is a record named by what is read of it so far.
xml_utils::record_scope fixture_record(const artnet_fixture& f) {
  // The lambda holds a reference to the fixture and builds the text when called, so the fixture
  // must outlive the scope. The read methods keep the scope as a local for their own object.
  return detail::record([&f] { return "fixture \"" + f.name + "\" (id " + std::to_string(f.id) + ")"; }, &f);
}

}  // namespace

// Reads word by word and acts on the tags it knows; other words are passed over one at a time, so
// a known tag inside an unknown element still takes effect. A failed opening returns before a
// field is changed.
std::istream& artnet_fixture::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<fixture>")) return in;
  const xml_utils::record_scope record = fixture_record(*this);
  // Both maps start over with break 1 alone, so breaks from an earlier load do not linger, and a
  // file without entries still has break 1 as an output at universe 0, channel 0. Fields outside
  // these maps are not reset here.
  dmx_addresses = {{1, dmx_address{0, 0}}};
  io_modes = {{1, io_mode_output}};
  std::string token;
  while (in >> token && token != "</fixture>") {
    if (token == "<id>") {
      id = read_number<std::int32_t>(in, "</id>", id);
    } else if (token == "<name>") {
      name = detail::read_text_lines(in, "</name>");
    } else if (token == "<dmxa_iter>") {
      // An entry that names no break goes to break 1. It is stored only after its loop, so its
      // tags may come in any order, and a second entry for the same break replaces the first.
      int b = 1;
      dmx_address address;
      while (in >> token && token != "</dmxa_iter>") {
        if (token == "<dmxa_bg>") b = read_number<int>(in, "</dmxa_bg>", b);
        else if (token == "<dmxa_u>") address.universe = read_number<int>(in, "</dmxa_u>", address.universe);
        else if (token == "<dmxa_dco>")
          address.channel_offset = read_number<int>(in, "</dmxa_dco>", address.channel_offset);
      }
      dmx_addresses[b] = address;
    } else if (token == "<fiom_iter>") {
      int b = 1;
      // An entry without a mode makes its break inactive, even break 1, which started as an
      // output.
      int mode = io_mode_inactive;
      while (in >> token && token != "</fiom_iter>") {
        if (token == "<fiom_bg>") b = read_number<int>(in, "</fiom_bg>", b);
        else if (token == "<fiom_m>") mode = read_number<int>(in, "</fiom_m>", mode);
      }
      io_modes[b] = mode;
    } else if (token == "<universe>") {
      // This tag and the next two each carry a single value for break 1, which write_xml puts in
      // the per-break entries instead. They act when met, so a later entry for break 1 overrides
      // them.
      set_universe(read_number<int>(in, "</universe>"), 1);
    } else if (token == "<dmx_channel_offset>") {
      set_dmx_channel_offset(read_number<int>(in, "</dmx_channel_offset>"), 1);
    } else if (token == "<f_io_m>") {
      io_modes[1] = read_number<int>(in, "</f_io_m>", io_modes[1]);
    } else if (token == "<f_id>") {
      fix_id = read_number<std::int32_t>(in, "</f_id>", fix_id);
    } else if (token == "<f_io_io>") {
      uni_in_offset = read_number<int>(in, "</f_io_io>", uni_in_offset);
    } else if (token == "<f_io_oo>") {
      uni_out_offset = read_number<int>(in, "</f_io_oo>", uni_out_offset);
    } else if (token == "<fixture_template>") {
      // The opening tag is already taken here, so the template's reader has to stop before the
      // closing one, which is the next word read.
      fixture_template.read_xml(in);
      std::string closing;
      in >> closing;
      detail::closes(in, closing, "</fixture_template>");
    } else if (token == "<clockwise_panning>") {
      // Only values above 0 count as set, while read_flag accepts any nonzero value: -1 is false
      // here and true there.
      clockwise_panning = read_long(in, "</clockwise_panning>") > 0;
    } else if (token == "<show_invert>") {
      show_invert = read_long(in, "</show_invert>") > 0;
    }
  }
  detail::closes(in, token, "</fixture>");
  return in;
}

std::ostream& artnet_fixture::write_xml(std::ostream& out) const {
  out << " <fixture>\n ";
  write_line_value(out, "id", id);
  out << " <name>\n" << xml_utils::escape_text(name) << "\n</name>\n";
  for (const auto& [b, address] : dmx_addresses) {
    // The break number is stored with each entry, so the reader does not depend on their order.
    out << "<dmxa_iter>\n<dmxa_bg> " << b << " </dmxa_bg>";
    write_line_value(out, "dmxa_u", address.universe);
    write_line_value(out, "dmxa_dco", address.channel_offset);
    out << "</dmxa_iter>\n";
  }
  for (const auto& [b, mode] : io_modes) {
    out << "<fiom_iter>\n<fiom_bg> " << b << " </fiom_bg>";
    write_line_value(out, "fiom_m", mode);
    out << "</fiom_iter>\n";
  }
  write_line_value(out, "f_id", fix_id);
  write_line_value(out, "f_io_io", uni_in_offset);
  write_line_value(out, "f_io_oo", uni_out_offset);
  out << " <fixture_template>\n";
  fixture_template.write_xml(out);
  out << "\n</fixture_template>\n";
  write_line_value(out, "clockwise_panning", clockwise_panning ? 1 : 0);
  write_line_value(out, "show_invert", show_invert ? 1 : 0);
  out << "\n</fixture>\n ";
  return out;
}

// Nothing is reset before the loop, so a field whose tag is missing from the file keeps its
// present value.
std::istream& barco_dml_1200::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<barco_dml_1200>")) return in;
  const xml_utils::record_scope record = fixture_record(*this);
  std::string token;
  while (in >> token && token != "</barco_dml_1200>") {
    if (read_common(in, token, *this, true)) continue;
    if (token == "<pa>") pan = low_16(read_long(in, "</pa>"));
    else if (token == "<ti>") tilt = low_16(read_long(in, "</ti>"));
    else if (token == "<zo>") zoom = low_8(read_long(in, "</zo>"));
    else if (token == "<fo>") focus = low_8(read_long(in, "</fo>"));
    else if (token == "<in>") intensity = low_8(read_long(in, "</in>"));
    else if (token == "<ir>") iris = low_8(read_long(in, "</ir>"));
    else if (token == "<mo>") mode = low_8(read_long(in, "</mo>"));
    else if (token == "<so>") source = low_8(read_long(in, "</so>"));
    else if (token == "<or>") orientation = low_8(read_long(in, "</or>"));
    else if (token == "<sh>") shutter = low_8(read_long(in, "</sh>"));
    // "<po>" is not read: a lamp command is never resent by a load.
  }
  detail::closes(in, token, "</barco_dml_1200>");
  return in;
}

std::ostream& barco_dml_1200::write_xml(std::ostream& out) const {
  out << " <barco_dml_1200>\n ";
  write_common(out, *this);
  write_inline(out, "pa", pan);
  write_inline(out, "ti", tilt);
  write_inline(out, "zo", zoom);
  write_inline(out, "fo", focus);
  write_inline(out, "in", intensity);
  write_inline(out, "ir", iris);
  write_inline(out, "mo", mode);
  write_inline(out, "so", source);
  write_inline(out, "or", orientation);
  write_inline(out, "sh", shutter);
  // On load this tag, its number and its closing tag pass as three unknown words, so power keeps
  // the value it had.
  write_inline(out, "po", power);
  out << " </barco_dml_1200>\n ";
  return out;
}

// A command in progress is not part of this form: neither its number nor its step is read or
// written. The control mode is taken without a range check; with a value other than 0 or 1,
// write_dmx sends no channels.
std::istream& zap_yoke::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<zap_yoke>")) return in;
  const xml_utils::record_scope record = fixture_record(*this);
  std::string token;
  while (in >> token && token != "</zap_yoke>") {
    if (read_common(in, token, *this, true)) continue;
    if (token == "<pa>") pan = low_16(read_long(in, "</pa>"));
    else if (token == "<ti>") tilt = low_16(read_long(in, "</ti>"));
    else if (token == "<zo>") zoom = low_8(read_long(in, "</zo>"));
    else if (token == "<fo>") focus = low_8(read_long(in, "</fo>"));
    else if (token == "<sh>") shutter = low_8(read_long(in, "</sh>"));
    else if (token == "<zcm>") zap_control_mode = read_number<int>(in, "</zcm>", zap_control_mode);
    else if (token == "<mmd>") motor_mode = low_8(read_long(in, "</mmd>"));
    else if (token == "<tilti>") tilt_inverted = read_flag(in, "</tilti>");
    else if (token == "<pani>") pan_inverted = read_flag(in, "</pani>");
    else if (token == "<lsx>") read_long(in, "</lsx>");
    else if (token == "<lsy>") read_long(in, "</lsy>");
  }
  detail::closes(in, token, "</zap_yoke>");
  return in;
}

// The lsx and lsy values, which read_xml reads and drops, are not written, so they are gone after
// the next save.
std::ostream& zap_yoke::write_xml(std::ostream& out) const {
  out << " <zap_yoke>\n ";
  write_common(out, *this);
  write_inline(out, "pa", pan);
  write_inline(out, "ti", tilt);
  write_inline(out, "zo", zoom);
  write_inline(out, "fo", focus);
  write_inline(out, "sh", shutter);
  write_inline(out, "zcm", zap_control_mode);
  write_inline(out, "mmd", motor_mode);
  write_inline(out, "tilti", tilt_inverted ? 1 : 0);
  write_inline(out, "pani", pan_inverted ? 1 : 0);
  out << " </zap_yoke>\n ";
  return out;
}

std::istream& blizzard::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<blizzard>")) return in;
  const xml_utils::record_scope record = fixture_record(*this);
  std::string token;
  while (in >> token && token != "</blizzard>") {
    // Passing false turns off the older name tag for this kind: it is passed over like an unknown
    // word, and the name comes from na_v2 alone.
    if (read_common(in, token, *this, false)) continue;
    if (token == "<pa>") pan = low_16(read_long(in, "</pa>"));
    else if (token == "<ti>") tilt = low_16(read_long(in, "</ti>"));
    else if (token == "<sh>") shutter = low_8(read_long(in, "</sh>"));
    else if (token == "<tilti>") tilt_inverted = read_flag(in, "</tilti>");
    else if (token == "<pani>") pan_inverted = read_flag(in, "</pani>");
    else if (token == "<int>") intensity = low_8(read_long(in, "</int>"));
  }
  detail::closes(in, token, "</blizzard>");
  return in;
}

std::ostream& blizzard::write_xml(std::ostream& out) const {
  out << " <blizzard>\n ";
  write_common(out, *this);
  write_inline(out, "pa", pan);
  write_inline(out, "ti", tilt);
  write_inline(out, "sh", shutter);
  write_inline(out, "tilti", tilt_inverted ? 1 : 0);
  write_inline(out, "pani", pan_inverted ? 1 : 0);
  // Intensity has the tag int here but in for barco_dml_1200, so each reader knows only its own
  // spelling.
  write_inline(out, "int", intensity);
  out << " </blizzard>\n ";
  return out;
}

std::istream& ml_ostid_fixture::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<ml_ostid_fixture>")) return in;
  const xml_utils::record_scope record = fixture_record(*this);
  std::string token;
  while (in >> token && token != "</ml_ostid_fixture>") {
    if (token != "<parent_base>") continue;
    // The qualified call runs the base reader on the nested fixture element; a plain read_xml
    // would call this method again. The base ends on its own closing tag, which leaves the
    // parent_base one as the next word.
    artnet_fixture::read_xml(in);
    std::string closing;
    in >> closing;
    detail::closes(in, closing, "</parent_base>");
  }
  detail::closes(in, token, "</ml_ostid_fixture>");
  // Has to wait until the base's fields are read. It also runs when no parent_base element was
  // found, but not after a failed opening.
  apply_visible_ids();
  return in;
}

// The base writes its complete fixture element inside parent_base, the nesting read_xml relies on.
std::ostream& ml_ostid_fixture::write_xml(std::ostream& out) const {
  out << "<ml_ostid_fixture>\n <parent_base>\n";
  artnet_fixture::write_xml(out);
  out << "\n</parent_base>\n </ml_ostid_fixture>\n ";
  return out;
}

}  // namespace oxel::io::dmx
