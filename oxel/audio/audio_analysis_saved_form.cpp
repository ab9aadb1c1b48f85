// The audio analysis module's section of the project's I/O file:
//   <audio_analysis>
//   <active> 0 </active>
//   <analyzer>
//   <id> 1 </id>
//   <name>
//   Analyzer 1
//   </name>
//   <enabled> 1 </enabled>
//   <channel> 0 </channel>
//   <db_gain> 1 </db_gain>
//   <bands> 2 42 84 83 167 </bands>        (the count, then low and high of each)
//   </analyzer>
//   </audio_analysis>
#include <algorithm>
#include <cmath>
#include <ios>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/xml_utils.h"

namespace {

constexpr const char* section_tag = "audio_analysis";
// More bands than any analysis would use: a count above it is a broken file.
constexpr int most_bands = 1024;

using analyzer = audio_analysis_interface::analyzer;

// Reads one value and then `</tag>`; false, with the stream failed, when
// either is wrong.
template <class T>
bool read_value(std::istream& in, const std::string& tag, T& value) {
  // `>>` skips spaces and line breaks, so the layout is free, but the closing tag must be followed
  // by whitespace, or it is read together with the next tag and does not match.
  std::string closing;
  if (!(in >> value) || !(in >> closing) || closing != oxel::xml_utils::get_close_tag(tag)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

// Reads the count, that many low and high pairs, and the closing tag. "2 42 84 83 167 </bands>"
// gives the bands 42 to 84 and 83 to 167: overlap is accepted, while a band of no width such as
// "100 100" is refused. A count of 0 is valid. On failure `bands` may hold the pairs read so far,
// which read_xml drops with the whole analyzer.
bool read_bands(std::istream& in, std::vector<audio_analysis_interface::frequency_band>& bands) {
  int count = 0;
  if (!(in >> count) || count < 0 || count > most_bands) {
    in.setstate(std::ios::failbit);
    return false;
  }
  // Makes a repeated <bands> element replace the earlier one instead of adding to it.
  bands.clear();
  for (int i = 0; i < count; ++i) {
    audio_analysis_interface::frequency_band band;
    if (!(in >> band.low_frequency >> band.high_frequency) || !std::isfinite(band.low_frequency) ||
        !std::isfinite(band.high_frequency) || band.low_frequency < 0.0 ||
        band.high_frequency <= band.low_frequency) {
      in.setstate(std::ios::failbit);
      return false;
    }
    bands.push_back(band);
  }
  std::string closing;
  if (!(in >> closing) || closing != "</bands>") in.setstate(std::ios::failbit);
  return !in.fail();
}

// Starts just after "<analyzer>" and takes the elements in any order. One that is absent leaves
// the member's default, such as id -1, channel 0 or gain 1; one that is repeated overwrites the
// earlier value. An unknown tag is an error.
bool read_analyzer(std::istream& in, analyzer& read) {
  std::string token;
  while (in >> token) {
    if (token == "</analyzer>") return true;
    bool ok = true;
    if (token == "<id>")
      ok = read_value(in, "id", read.id);
    else if (token == "<name>")
      ok = oxel::xml_utils::read_text_block(in, "name", read.name) || (in.setstate(std::ios::failbit), false);
    else if (token == "<enabled>")
      ok = read_value(in, "enabled", read.enabled);
    else if (token == "<channel>")
      ok = read_value(in, "channel", read.channel) && read.channel >= 0;
    else if (token == "<db_gain>")
      ok = read_value(in, "db_gain", read.db_gain) && std::isfinite(read.db_gain) && read.db_gain >= 0.0;
    else if (token == "<bands>")
      ok = read_bands(in, read.bands);
    else
      ok = false;
    // A value can be read well and still be out of range, such as channel -1, which leaves the
    // stream good; the fail bit has to be set here for the caller to notice.
    if (!ok) {
      in.setstate(std::ios::failbit);
      return false;
    }
  }
  in.setstate(std::ios::failbit);
  return false;
}

}  // namespace

// Collects the whole section in local variables and takes it over only once the closing tag has
// been seen, so a failure halfway leaves the present analyzers and the active flag untouched.
std::istream& audio_analysis_interface::read_xml(std::istream& in) {
  if (!oxel::xml_utils::read_open_tag(in, section_tag)) return in;
  // A section without an <active> element therefore switches the module off.
  bool active = false;
  std::vector<std::optional<analyzer>> read;
  std::string token;
  const std::string closing = oxel::xml_utils::get_close_tag(section_tag);
  bool closed = false;
  while (!closed && in >> token) {
    if (token == closing) {
      closed = true;
    } else if (token == "<active>") {
      if (!read_value(in, "active", active)) break;
    } else if (token == "<analyzer>") {
      analyzer one;
      if (!read_analyzer(in, one)) break;
      // Ids must be unique because analyzers are looked up by id. Two analyzers that both lack an
      // <id> count as duplicates too, as both keep -1. Each slot in `read` is filled, so it is
      // dereferenced without a check.
      const bool taken = std::any_of(read.begin(), read.end(), [&](const auto& slot) { return slot->id == one.id; });
      if (taken) {
        in.setstate(std::ios::failbit);
        break;
      }
      read.emplace_back(std::move(one));
    } else {
      in.setstate(std::ios::failbit);
      break;
    }
  }
  if (!closed) {
    // The host names the place and keeps the section's text; what is here stays.
    in.setstate(std::ios::failbit);
    return in;
  }
  // From here on nothing can be refused. The callbacks come last so that they find the new list
  // and flag in place. Levels are not part of the section, so restored analyzers start with none.
  active_ = active;
  analyzers_ = std::move(read);
  rows_outdated_ = true;
  request_ui_update();
  change_callbacks_.call();
  return in;
}

std::ostream& audio_analysis_interface::write_xml(std::ostream& out) {
  out << "<" << section_tag << ">\n";
  // The spaces matter: the reader takes tags as whitespace-separated words, and "<active>0" would
  // be one unknown word.
  out << "<active> " << active_ << " </active>\n";
  for (const std::optional<analyzer>& slot : analyzers_) {
    // Emptied slots are not written, so slots {id 1, empty, id 3} come back as {id 1, id 3}; the
    // ids stay, the positions do not.
    if (!slot) continue;
    out << "<analyzer>\n";
    out << "<id> " << slot->id << " </id>\n";
    oxel::xml_utils::write_text_block(out, "name", slot->name);
    out << "<enabled> " << slot->enabled << " </enabled>\n";
    out << "<channel> " << slot->channel << " </channel>\n";
    // A stream of its own keeps the precision setting off `out`. With max_digits10 digits a double
    // reads back as exactly the same value: 0.1 is written as 0.10000000000000001, while 1 stays
    // "1".
    std::ostringstream gain;
    gain.precision(std::numeric_limits<double>::max_digits10);
    gain << slot->db_gain;
    out << "<db_gain> " << gain.str() << " </db_gain>\n";
    std::ostringstream bands;
    bands.precision(std::numeric_limits<double>::max_digits10);
    bands << slot->bands.size();
    for (const frequency_band& band : slot->bands) bands << " " << band.low_frequency << " " << band.high_frequency;
    out << "<bands> " << bands.str() << " </bands>\n";
    out << "</analyzer>\n";
  }
  out << "</" << section_tag << ">\n";
  return out;
}
