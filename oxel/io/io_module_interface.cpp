#include "oxel/io/io_module_interface.h"

#include <fstream>
#include <iterator>

#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/singleton.h"

namespace oxel::io {

namespace {
constexpr const char* empty_module_list = "<io_module_interface>\n</io_module_interface>\n";
}

bool io_module_interface::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void io_module_interface::update() {
  ++updates_;
  if (singleton<kalvex::ostrel_io_module>::exists()) singleton<kalvex::ostrel_io_module>::get_instance()->update();
}

bool io_module_interface::write(std::ostream& out) const {
  out << (text_.empty() ? std::string(empty_module_list) : text_);
  return static_cast<bool>(out);
}

}  // namespace oxel::io
