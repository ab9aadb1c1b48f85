// Fuzz entry point of the blending records: any bytes, read as blending
// options, projector blending parameters and a <bi> section, must neither
// crash nor hang, and whatever was read writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/blending_parameters_data.h"
#include "oxel/blending/blending_tools.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(const oxel::blending::blending_tools& o) {
  std::ostringstream out;
  o.write(out);
  return out.str();
}

std::string written(const oxel::blending::blending_parameters_data& p) {
  std::ostringstream out;
  p.write(out);
  return out.str();
}

template <class Record>
void check_read_back(const Record& record) {
  const std::string text = written(record);
  Record again;
  std::istringstream in(text);
  again.read(in);
  if (written(again) != text) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(blending_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    oxel::blending::blending_tools options;
    std::istringstream in(text);
    options.read(in);
    check_read_back(options);
  }
  {
    oxel::blending::blending_parameters_data parameters;
    std::istringstream in(text);
    parameters.read(in);
    check_read_back(parameters);
  }
  {
    oxel::blending::blending_interface bi;
    std::istringstream in(text);
    bi.read_bi(in);
    check_read_back(bi.options);
  }
  return 0;
}
