#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace oxel {

// A numbered series of still images in one folder (shot0001.png, shot0002.png,
// ...) treated as one piece of media. File i is named base name + (start + i,
// zero-padded to the digit count) + extension. A plain value, copied freely.
class file_sequence {
 public:
  // Widest zero padding a sequence may ask for (no file name is longer); a
  // saved form asking for more makes the sequence invalid.
  static constexpr std::int32_t max_num_digits = 255;

  // The sequences of still images among the files directly inside `folder`
  // (hidden files left out); empty when it is not a folder or holds no files.
  static std::vector<file_sequence> find_sequences(const std::string& folder);

  // Groups a list of files of one folder into sequences of two files or more.
  // On return `files` holds the files that joined no sequence, sorted, without
  // duplicates and with '\' turned into '/'.
  static std::vector<file_sequence> group_sequences(std::vector<std::string>& files);

  // The name of file `index`; empty when the sequence is not valid.
  std::string get_file_name(std::int64_t index) const;
  // The folder joined with the name of file `index`; empty when the sequence
  // is not valid. The index is not range-checked.
  std::string get_file_path(std::int64_t index) const;

  // Recomputes the validity flag: folder, base name and extension set, a
  // length and a start; with `check_files`, every file must also exist and be
  // no folder (checked in order, stopping at the first missing one).
  bool check(bool check_files);
  bool is_valid() const { return valid_; }

  std::int64_t get_sequence_length() const { return sequence_length_; }
  std::int64_t get_sequence_start() const { return sequence_start_; }
  std::int32_t get_num_digits() const { return num_digits_; }
  const std::string& get_directory() const { return directory_; }
  const std::string& get_base_name() const { return base_name_; }
  const std::string& get_sequence_name() const { return sequence_name_; }
  const std::string& get_extension() const { return extension_; }

  // The <sequence_info> section, one tag or value per line.
  void write_xml(std::ostream& out) const;
  // Reads a <sequence_info> section; when the next token opens no such section
  // the stream is left where it was and the sequence unchanged.
  void read_xml(std::istream& in);

 private:
  std::int64_t sequence_length_ = 0;
  std::int64_t sequence_start_ = -1;
  std::int32_t num_digits_ = 4;
  std::string directory_;
  std::string base_name_;
  std::string sequence_name_;
  std::string extension_;
  bool valid_ = false;
};

}  // namespace oxel
