#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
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
// ".bmi" description files of the assets' "models" folder (in file-name
// order), once, when it is made.
class device_model_library {
 public:
  // Reads the description files of the assets folder's "models" folder.
  device_model_library();
  device_model_library(const device_model_library&) = delete;
  device_model_library& operator=(const device_model_library&) = delete;
  // Sets the folder and reads its description files again.
  void set_folder(const std::string& folder);
  const std::string& get_folder() const { return folder_; }
  // Empties the lists and reads every ".bmi" file of the folder (the
  // extension in any letter case), one record per file.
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
  // How many records the kind has; 0 for a kind without any.
  int get_device_model_count(std::int32_t device_type);
  // Record `index` of the kind's list; none when out of range.
  std::optional<device_model> get_device_model(int index, std::int32_t device_type);
  // The record of one description file: <model_name> and <model_file_name>
  // take the rest of their line (or the next line that is not blank) up to
  // its first "<", without the blanks around it; <device_type> takes one word
  // ("projector_device", "camera_device", "moving_light_device"; another
  // leaves the kind a projector). A tag given twice: the last one counts.
  static device_model parse(const std::string& text);

 private:
  std::mutex mutex_;
  std::string folder_;
  std::map<std::int32_t, std::vector<device_model>> models_;
};

}  // namespace oxel::sg
