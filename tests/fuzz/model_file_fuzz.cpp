// Fuzz entry point of the model file readers: the first byte picks the
// reader (by the file extension it is written under), the rest is the file.
// No input may crash, hang or trip an assertion of the mesh.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_serializers.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* model_fuzz_extensions[] = {".obj", ".dxf", ".igs", ".xsi", ".xyz",
                                                 ".xml", ".led", ".idx", ".fbx", ".3ds"};

// One file per process, rewritten for each input.
std::string model_fuzz_path(const char* extension) {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("model_file_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("model_file_fuzz_" + std::to_string(::getpid())),
                                  ignored);
    });
    return made;
  }();
  return (folder / (std::string("input") + extension)).string();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(model_file)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  if (size == 0) return 0;
  const char* extension = model_fuzz_extensions[data[0] % std::size(model_fuzz_extensions)];
  const std::string path = model_fuzz_path(extension);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  // The readers print progress and refusals on standard output.
  std::ostringstream quiet;
  std::streambuf* const before = std::cout.rdbuf(quiet.rdbuf());
  oxel::sg::mesh_model model;
  oxel::sg::model_serializers::read_model_file(path, model);
  std::cout.rdbuf(before);
  // Every face the readers built must be a closed ring of the model's vertices.
  for (std::int32_t f = 0; f < model.get_facet_count(); ++f)
    for (const std::int32_t v : model.get_facet_vertices(f))
      if (!model.is_valid_vertex(v)) std::abort();
  return 0;
}
