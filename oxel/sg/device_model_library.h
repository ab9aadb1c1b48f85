#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::sg {

// The body model a device of the scene shows: its kind (4 projector,
// 5 camera, 10 moving light), its name and its mesh file.
struct device_model {
  std::int32_t device_type = 4;
  std::string model_name = "Projector";
  std::string model_file_name = "projector.obj";
  bool operator==(const device_model&) const = default;
};

// The device model catalogue: the process-wide list of device body models
// per device kind, reached through its singleton and filled from the
// ".bmi" description files of its models folder (in file-name order).
class device_model_library {
 public:
  device_model_library() = default;
  device_model_library(const device_model_library&) = delete;
  device_model_library& operator=(const device_model_library&) = delete;
  // Sets the folder and reads its description files again.
  void set_folder(const std::string& folder);
  const std::string& get_folder() const { return folder_; }
  // Empties the lists and reads every ".bmi" file of the folder: the texts
  // of <model_name> and <model_file_name> (up to the next "<", trimmed) and
  // <device_type> ("projector_device", "camera_device",
  // "moving_light_device"). A file without a known type adds nothing.
  void load();
  // Appends a record to the list of its kind.
  void add(const device_model& model);
  // The first record of that exact name in the kind's list; with type -1
  // the lists of the higher kinds are searched first. {4, "Projector",
  // "projector.obj"} when there is none.
  device_model find(const std::string& model_name, std::int32_t device_type);
  // The index of the first record of the same file name in its kind's list;
  // -1 when none (or for a null record).
  int index_of(const device_model* model);
  std::vector<device_model> get_models(std::int32_t device_type);
  // Parses the text of one description file; false when it names no kind.
  static bool parse(const std::string& text, device_model& out);

 private:
  std::mutex mutex_;
  std::string folder_;
  std::map<std::int32_t, std::vector<device_model>> models_;
};

}  // namespace oxel::sg
