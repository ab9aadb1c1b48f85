#include "oxel/system/file_sequence_impl.h"

#include "oxel/file_utils.h"
#include "oxel/log_stream.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/xml_utils.h"

namespace oxel {
namespace {

constexpr const char* section_tag = "sequence_info";

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Takes characters up to the end of the line or up to `close`, whichever
// comes first; true when `close` was met (it is not kept in `text`).
bool read_rest_of_line(std::istream& in, const std::string& close, std::string& text) {
  for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
    text.push_back(static_cast<char>(c));
    if (text.ends_with(close)) {
      text.resize(text.size() - close.size());
      return true;
    }
  }
  return false;
}

// Reads a text value after its opening tag. The writer puts it on a line of
// its own, so it is read as the whole line and folders and names may hold
// blanks; a value on the tag's own line ("<tag> value </tag>") is read too.
void read_text_value(std::istream& in, const std::string& tag, std::string& value) {
  const std::string close = xml_utils::get_close_tag(tag);
  std::string text;
  bool closed = read_rest_of_line(in, close, text);
  if (!closed && trimmed(text).empty()) {
    bool found = false;
    while (!found && std::getline(in, text)) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      found = !trimmed(text).empty();
    }
    if (!found) {
      xml_utils::record_closes({}, close);
      return;
    }
    closed = trimmed(text) == close;
    value = closed ? std::string() : text;
  } else {
    value = trimmed(text);
  }
  if (closed) return;
  std::string token;
  in >> token;
  xml_utils::closes_as_expected("file_sequence::read_xml", xml_utils::token_met(in, token), close);
}

}  // namespace

std::string file_sequence::get_file_name(std::int64_t index) const {
  if (!valid_) return {};
  std::int64_t number = 0;
  // A saved start near the end of the 64-bit range cannot name its later files.
  if (__builtin_add_overflow(sequence_start_, index, &number)) return {};
  std::string digits = std::to_string(number);
  if (digits.size() < static_cast<std::size_t>(num_digits_))
    digits.insert(0, static_cast<std::size_t>(num_digits_) - digits.size(), '0');
  return base_name_ + digits + extension_;
}

std::string file_sequence::get_file_path(std::int64_t index) const {
  const std::string name = get_file_name(index);
  if (name.empty()) return {};
  return file_utils::build_path(directory_, name);
}

bool file_sequence::check(bool check_files) {
  valid_ = !directory_.empty() && !base_name_.empty() && !extension_.empty() &&
           sequence_length_ != 0 && sequence_start_ != -1 && num_digits_ >= 0 &&
           num_digits_ <= max_num_digits;
  if (valid_ && check_files) {
    for (std::int64_t i = 0; i < sequence_length_; ++i) {
      if (!win32::is_file(get_file_path(i))) {
        valid_ = false;
        break;
      }
    }
  }
  return valid_;
}

void file_sequence::write_xml(std::ostream& out) const {
  out << xml_utils::get_open_tag_line(section_tag)
      << xml_utils::to_xml_element("sequence_length_", sequence_length_)
      << xml_utils::to_xml_element("sequence_start_", sequence_start_)
      << xml_utils::to_xml_element("num_digits_", num_digits_)
      << xml_utils::to_xml_element("directory_", directory_)
      << xml_utils::to_xml_element("base_name_", base_name_)
      << xml_utils::to_xml_element("sequence_name_", sequence_name_)
      << xml_utils::to_xml_element("extension_", extension_) << "\n"
      << xml_utils::get_close_tag_line(section_tag);
}

void file_sequence::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, section_tag)) return;
  // A closing tag out of place is one warning naming the sequence, and
  // reading goes on.
  const xml_utils::record_scope record(
      [this] { return "file sequence <" + std::string(section_tag) + "> \"" + sequence_name_ + "\""; },
      "system.file_sequence");
  const std::string close_tag = xml_utils::get_close_tag(section_tag);
  std::string token;
  while (in.good() && token != close_tag) {
    if (!(in >> token)) break;
    const auto opens = [&token](const char* tag) { return token == xml_utils::get_open_tag(tag); };
    if (opens("sequence_length_")) {
      xml_utils::read_close_tag(in, "sequence_length_", sequence_length_);
    } else if (opens("sequence_start_")) {
      xml_utils::read_close_tag(in, "sequence_start_", sequence_start_);
    } else if (opens("num_digits_")) {
      xml_utils::read_close_tag(in, "num_digits_", num_digits_);
      if (num_digits_ < 0 || num_digits_ > max_num_digits)
        log_error.begin_message("system.file_sequence")
            << "file_sequence::read_xml : num_digits_ " << num_digits_
            << " is outside 0 to " << max_num_digits << "; the sequence is not valid."
            << log_end;
    } else if (opens("directory_")) {
      read_text_value(in, "directory_", directory_);
    } else if (opens("base_name_")) {
      read_text_value(in, "base_name_", base_name_);
    } else if (opens("sequence_name_")) {
      read_text_value(in, "sequence_name_", sequence_name_);
    } else if (opens("extension_")) {
      read_text_value(in, "extension_", extension_);
    }
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == close_tag ? token : std::string(), close_tag);
  check(false);
}

}  // namespace oxel
