// Fuzz entry point of the NTCONTROL projectors' types file as its readers
// take it: the manager's default login, the "Add Projector" dialog's list of
// model types and a device's patterns and inputs. Any file must read without
// a crash into patterns with a decimal number (no negative one), read the
// same twice, and give a device of each listed type exactly the patterns and
// inputs of the models of that type, in file order.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/io/projector/panasonic_types_file.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace oxel::io::projector;

// Types a device is made for: the first few the models have (a model
// without a type element is taken by a device without one), and one no
// model has.
constexpr std::size_t types_tried = 4;

panasonic_types_file read_text(const std::string& text) {
  std::istringstream in(text);
  return panasonic_types_file::read(in);
}

bool same_models(const panasonic_types_file& a, const panasonic_types_file& b) {
  if (a.models.size() != b.models.size()) return false;
  for (std::size_t i = 0; i < a.models.size(); ++i)
    if (a.models[i].type != b.models[i].type || a.models[i].test_patterns != b.models[i].test_patterns ||
        a.models[i].inputs != b.models[i].inputs)
      return false;
  return true;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(projector_types)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const panasonic_types_file file = read_text(text);
  const panasonic_types_file again = read_text(text);
  if (file.global_user_name != again.global_user_name || file.global_password != again.global_password ||
      !same_models(file, again))
    oxel::fuzz::fail("the same file read twice gives another file");
  for (const panasonic_types_file::model& model : file.models)
    for (const projector_test_pattern& pattern : model.test_patterns)
      if (pattern.id < 0) oxel::fuzz::fail("a test pattern with a negative number");

  std::vector<std::string> types;
  std::set<std::string> seen;
  for (const panasonic_types_file::model& model : file.models)
    if (types.size() < types_tried && seen.insert(model.type.value_or("")).second) types.push_back(model.type.value_or(""));
  types.push_back("no such type " + std::to_string(file.models.size()));
  for (const std::string& type : types) {
    std::vector<projector_test_pattern> patterns;
    std::vector<projector_input> inputs;
    for (const panasonic_types_file::model& model : file.models) {
      if (model.type.value_or("") != type) continue;
      patterns.insert(patterns.end(), model.test_patterns.begin(), model.test_patterns.end());
      inputs.insert(inputs.end(), model.inputs.begin(), model.inputs.end());
    }
    panasonic_projector_device device(1, {509, "", "Panasonic", ""});
    device.set_specific_type(type);
    std::istringstream in(text);
    device.read_types(in);
    if (device.get_current_status().test_patterns != patterns || device.get_current_status().inputs != inputs)
      oxel::fuzz::fail("a device takes other patterns or inputs than its type's models hold");
  }
  return 0;
}
