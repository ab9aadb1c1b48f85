#pragma once

#include <array>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace oxel {
class xml_stream;
}

namespace oxel::sg {

// A lighting desk's show export, as far as the stage's moving lights go:
// layers of fixtures, each with its type, its desk number and, per
// sub-fixture (one head), the DMX patch addresses (1-based, file order) and
// the place on stage.
struct subfixture_record {
  int index = 0;
  std::vector<int> addresses;
  std::array<double, 3> location{0.0, 0.0, 0.0};
  std::array<double, 3> rotation{0.0, 0.0, 0.0};
  std::array<double, 3> scaling{1.0, 1.0, 1.0};
};

struct fixture_record {
  std::string name;
  int fixture_id = 0;
  std::string type_name;
  std::vector<subfixture_record> subfixtures;
};

struct fixture_layer {
  std::string name;
  std::vector<fixture_record> fixtures;
};

struct fixture_show_file {
  std::string name;
  std::vector<fixture_layer> layers;
};

// Values are found whether the file writes them as attributes or as child
// elements. An empty record for a path without ".xml", a file that cannot
// be opened or a text without a root element.
fixture_show_file read_fixture_show_file(const std::string& path);
fixture_show_file read_fixture_show(std::istream& in);
fixture_layer read_fixture_layer(const xml_stream& element);
fixture_record read_fixture_record(const xml_stream& element);
subfixture_record read_subfixture_record(const xml_stream& element);

}  // namespace oxel::sg
