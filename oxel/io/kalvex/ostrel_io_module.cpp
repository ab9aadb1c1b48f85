#include "oxel/io/kalvex/ostrel_io_module.h"

#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/singleton.h"

namespace oxel::io::kalvex {

void ostrel_io_module::update() {
  io_module::update();
  config_.update();
}

std::istream& ostrel_io_module::read_xml(std::istream& in) {
  singleton<ostrel_manager>::get_instance()->read_xml(in);
  update_panel(false);
  return in;
}

std::ostream& ostrel_io_module::write_xml(std::ostream& out) {
  return singleton<ostrel_manager>::get_instance()->write_xml(out);
}

}  // namespace oxel::io::kalvex
