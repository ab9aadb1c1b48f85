/*
 * Converts the media preferences to tagged text and back, and compares two records. Writing emits
 * an element per saved setting, with folder ids as unsigned numbers, and drops excluded servers
 * that could not be read back. Reading goes word by word, accepts long tag names and their short
 * forms, and skips words it does not know. Lists that are read are cleared first, while a single
 * setting whose tag is absent keeps its value, so the result depends on what the record held
 * before.
 */
#include "oxel/media/media_system_preferences.h"

#include <istream>
#include <ostream>

#include "oxel/log_stream.h"
#include "oxel/media/media_system_keys.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {

// These words are part of the saved format and stand without brackets, which get_open_tag and
// to_xml_element add. After a change to one, read would skip that element in text saved earlier.
const std::string node_tag = "media_system_preferences";
const std::string md_tag = "monitored_directory";
const std::string ibd_tag = "import_base_directory";
const std::string pid_tag = "prefered_import_directory";
const std::string td_tag = "tmp_directory";
const std::string ise_tag = "image_sequence_enabled";
const std::string nal3dm_tag = "no_auto_load_3d_models";
const std::string al3dm_tag = "auto_load_3d_models";
const std::string ac_tag = "auto_convert";
const std::string ad_tag = "auto_delete";
const std::string cp_tag = "conversion_parameters";
const std::string soi_tag = "split_obj_id";

namespace {

using xml_utils::get_open_tag;
using xml_utils::to_xml_element;

const char* const ip_close = "</ip_addr_ex>";

// A folder id of -1 is written as 4294967295, and read_folder casts it back to -1.
std::uint32_t as_folder_text(std::int32_t id) { return static_cast<std::uint32_t>(id); }

// Each condition mirrors read_excluded: an empty line is skipped there, a line break would split
// the address in two, a final CR is stripped, and the closing tag could end the list early.
bool is_writable_address(const std::string& address) {
  return !address.empty() && address.find('\n') == std::string::npos && address.back() != '\r' &&
         address.find(ip_close) == std::string::npos;
}

// Lets text with CRLF line ends read like text with plain ones; at most one CR is removed.
std::string without_trailing_cr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Strips spaces and tabs only, and a blank line gives an empty string. For " ab " first is 1 and
// the last kept index is 2, so the length is 2 - 1 + 1 = 2.
std::string trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// A folder id saved unsigned: starts at -1 so an unreadable value means none.
std::int32_t read_folder(std::istream& in, const std::string& tag) {
  std::uint32_t value = static_cast<std::uint32_t>(-1);
  xml_utils::read_close_tag(in, tag, value);
  return static_cast<std::int32_t>(value);
}

bool read_flag(std::istream& in, const std::string& tag) {
  std::int32_t value = 0;
  xml_utils::read_close_tag(in, tag, value);
  // Any number above zero means true; zero and negative numbers mean false.
  return value > 0;
}

// "<ip_addr_ex>": a count, then that many non-empty lines. The list also ends
// at its closing line or at the end of the text, so a count larger than the
// lines present neither waits for input nor takes the following tags.
void read_excluded(std::istream& in, std::vector<std::string>& out) {
  std::uint64_t count = 0;
  // A count that does not parse leaves the stream failed, which also ends the loop in read.
  if (!(in >> count)) return;
  std::uint64_t taken = 0;
  std::string line;
  // The count is tested before getline, so the closing line is still unread when the list is
  // complete. For "2", "hostA", "hostB" on three lines, the first getline returns the empty rest
  // of the count's line, which is skipped without being counted; the next two fill the list.
  while (taken < count && std::getline(in, line)) {
    line = without_trailing_cr(line);
    if (line.empty()) continue;
    if (trimmed(line) == ip_close) {
      log_error.begin_message("media") << "media_system_preferences::read : <ip_addr_ex> announces " << count
                                       << " entries and holds " << taken << log_end;
      // The closing line has already been consumed here, so the expect_token below must not look
      // for it again.
      return;
    }
    out.push_back(line);
    ++taken;
  }
  detail::expect_token(in, ip_close, "media_system_preferences::read");
}

}  // namespace

void media_system_preferences::write(std::ostream& out) const {
  out << xml_utils::get_open_tag_line(node_tag);
  for (std::int32_t folder : monitored_directories)
    out << to_xml_element(md_tag, as_folder_text(folder));
  out << to_xml_element(ibd_tag, as_folder_text(import_base_directory));
  // Each element holds two numbers, the kind and the folder: kind 2 with folder 5 is written as "2
  // 5".
  for (const auto& [kind, folder] : prefered_import_directories)
    out << to_xml_element(pid_tag,
                          std::to_string(kind) + " " + std::to_string(as_folder_text(folder)));
  out << to_xml_element(td_tag, as_folder_text(tmp_directory))
      << to_xml_element(ise_tag, image_sequence_enabled ? 1 : 0)
      << to_xml_element(al3dm_tag, auto_load_3d_models ? 1 : 0)
      << to_xml_element(ac_tag, auto_convert ? 1 : 0) << to_xml_element(ad_tag, auto_delete ? 1 : 0)
      << to_xml_element(soi_tag, split_obj_id)
      << to_xml_element(cp_tag, conversion_parameters);
  // The addresses are filtered before anything is written, because the count comes first and must
  // match the lines that follow.
  std::vector<std::string> addresses;
  for (const std::string& address : excluded_ip_addresses) {
    if (is_writable_address(address))
      addresses.push_back(address);
    else
      log_error.begin_message("media") << "media_system_preferences::write : the excluded server \"" << address
                                       << "\" is left out: it would not read back as one line" << log_end;
  }
  // An empty list writes no element; read clears its list at the start, so it still comes back
  // empty.
  if (!addresses.empty()) {
    out << "<ip_addr_ex>\n" << addresses.size();
    for (const std::string& address : addresses) out << "\n" << address;
    out << "\n</ip_addr_ex>\n";
  }
  out << xml_utils::get_close_tag_line(node_tag);
}

bool media_system_preferences::read(std::istream& in) {
  if (!detail::take_open_tag(in, xml_utils::get_open_tag(node_tag))) return false;
  // Elements are added to these one at a time, so without clearing, a record read over a filled
  // one would keep the old entries too. A read that fails later leaves the record partly changed,
  // which is why media_system::read works on a copy.
  monitored_directories.clear();
  prefered_import_directories.clear();
  excluded_ip_addresses.clear();
  const std::string close = xml_utils::get_close_tag(node_tag);
  // A closing tag out of place is one warning naming the record it is met
  // in (the conversion parameters are one of their own), and reading goes on.
  const xml_utils::record_scope record([] { return "media system preferences <" + node_tag + ">"; }, "media");
  std::string token;
  while (in && token != close) {
    if (!(in >> token)) break;
    if (token == get_open_tag(md_tag) || token == "<md>") {
      // The substr call strips the brackets: "<md>" has 4 characters, so substr(1, 2) gives "md".
      // The closing tag looked for thus has the same long or short form as the opening one.
      monitored_directories.push_back(read_folder(in, token.substr(1, token.size() - 2)));
    } else if (token == get_open_tag(ibd_tag) || token == "<ibd>") {
      import_base_directory = read_folder(in, token.substr(1, token.size() - 2));
    } else if (token == get_open_tag(td_tag) || token == "<td>") {
      tmp_directory = read_folder(in, token.substr(1, token.size() - 2));
    } else if (token == get_open_tag(pid_tag) || token == "<pid>") {
      std::int32_t kind = -1;
      std::uint32_t folder = static_cast<std::uint32_t>(-1);
      // The entry is stored only when the pair was read, so a broken one adds no folder under -1.
      // A repeated kind keeps the last folder.
      if (xml_utils::read_field(in, token.substr(1, token.size() - 2), __FILE__, __LINE__, kind, folder))
        prefered_import_directories[kind] = static_cast<std::int32_t>(folder);
    } else if (token == get_open_tag(ise_tag) || token == "<ise>") {
      image_sequence_enabled = read_flag(in, token.substr(1, token.size() - 2));
    } else if (token == get_open_tag(al3dm_tag) || token == "<al3dm>") {
      auto_load_3d_models = read_flag(in, token.substr(1, token.size() - 2));
    } else if (token == get_open_tag(nal3dm_tag) || token == "<nal3dm>") {
      std::int32_t value = 0;
      xml_utils::read_close_tag(in, token.substr(1, token.size() - 2), value);
      // This tag has the opposite sense: 0 turns auto-loading on and any other number turns it
      // off. If both tags are present, the later one wins.
      auto_load_3d_models = value == 0;
    } else if (token == get_open_tag(ac_tag) || token == "<ac>") {
      auto_convert = read_flag(in, token.substr(1, token.size() - 2));
    } else if (token == get_open_tag(ad_tag) || token == "<ad>") {
      auto_delete = read_flag(in, token.substr(1, token.size() - 2));
    } else if (token == get_open_tag(soi_tag) || token == "<soi>") {
      xml_utils::read_close_tag(in, token.substr(1, token.size() - 2), split_obj_id);
    } else if (token == get_open_tag(cp_tag) || token == "<cp>") {
      converter::read(in, conversion_parameters);
      // Builds the closing tag from the opening one, so "<cp>" expects "</cp>".
      detail::expect_token(in, "</" + token.substr(1), "media_system_preferences::read");
    } else if (token == "<ip_addr_ex>") {
      read_excluded(in, excluded_ip_addresses);
    }
  }
  // The result is true only if the loop ended at the record's own closing tag and the stream has
  // not failed.
  return xml_utils::closes_as_expected("media_system_preferences::read", xml_utils::token_met(in, token), close) &&
         !in.fail();
}

// Also compares convert_before_import, reserved and the system exclusions, which write does not
// save, so a record read into a fresh object can differ from the one written.
bool media_system_preferences::operator==(const media_system_preferences& other) const {
  return monitored_directories == other.monitored_directories &&
         import_base_directory == other.import_base_directory &&
         prefered_import_directories == other.prefered_import_directories && tmp_directory == other.tmp_directory &&
         excluded_ip_addresses == other.excluded_ip_addresses &&
         system_excluded_ip_addresses == other.system_excluded_ip_addresses &&
         image_sequence_enabled == other.image_sequence_enabled &&
         auto_load_3d_models == other.auto_load_3d_models && auto_convert == other.auto_convert &&
         auto_delete == other.auto_delete && convert_before_import == other.convert_before_import &&
         conversion_parameters == other.conversion_parameters && reserved == other.reserved &&
         split_obj_id == other.split_obj_id;
}

}  // namespace oxel::media
