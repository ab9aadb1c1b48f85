// Fuzz entry point of the device model descriptions (".bmi" files): any text
// must read without a crash or a hang into a record of a device kind the
// scene knows, whose names are single lines without blanks around them and
// without a "<", and that a description written the files' way reads back as
// the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "oxel/sg/device_model_library.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::sg::device_model;
using oxel::sg::device_model_library;

bool is_value_text(const std::string& text) {
  if (text.find_first_of("<\n") != std::string::npos) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

const char* kind_word(std::int32_t type) {
  switch (type) {
    case 5: return "camera_device";
    case 10: return "moving_light_device";
    default: return "projector_device";
  }
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(device_model_library)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const device_model model = device_model_library::parse(text);
  if (model.device_type != 4 && model.device_type != 5 && model.device_type != 10)
    oxel::fuzz::fail("a device kind the scene does not know");
  if (!is_value_text(model.model_name) || !is_value_text(model.model_file_name))
    oxel::fuzz::fail("a name with a line end, a \"<\" or blanks around it");
  const std::string description = "<device_model>\n<model_name> " + model.model_name + " </model_name>\n" +
                                  "<model_file_name>\n" + model.model_file_name + "\n</model_file_name>\n" +
                                  "<device_type> " + kind_word(model.device_type) + " </device_type>\n</device_model>\n";
  if (!(device_model_library::parse(description) == model)) oxel::fuzz::fail("a record written as a description reads back differently");
  return 0;
}
