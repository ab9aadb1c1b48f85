#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"

#include "oxel/timing/clock.h"

namespace oxel::io::matrix_switcher {

namespace {

constexpr int sdi_side = 32;

io_device_info router_info(int kind, const char* name) { return io_device_info{kind, "", name, ""}; }

}  // namespace

lightware_dvi_matrix_device::lightware_dvi_matrix_device()
    : matrix_switcher_device(router_info(lightware_dvi_kind, "Lightware DVI")) {
  port = 10001;
}

evertz_sdi_matrix_device::evertz_sdi_matrix_device()
    : matrix_switcher_device(router_info(evertz_sdi_kind, "Evertz SDI")) {
  set_matrix_size(sdi_side, sdi_side);
  port = 9990;
}

blackmagic_sdi_matrix_device::blackmagic_sdi_matrix_device()
    : matrix_switcher_device(router_info(blackmagic_sdi_kind, "Blackmagic Videohub")) {
  line_mode = true;
  port = 9990;
}

aja_sdi_matrix_device::aja_sdi_matrix_device() : matrix_switcher_device(router_info(aja_sdi_kind, "AJA Kumo")) {
  {
    std::lock_guard lock(router_mutex_);
    set_matrix_size(sdi_side, sdi_side);
  }
  port = 12345;
}

extron_fox_matrix_device::extron_fox_matrix_device()
    : matrix_switcher_device(router_info(extron_fox_kind, "Extron Fox")), created_ms_(timing::get_system_time_ms()) {
  port = 23;
}

void extron_fox_matrix_device::resize_matrix(int width, int height) {
  std::lock_guard lock(router_mutex_);
  if (width == get_input_count() && height == get_output_count()) return;
  set_matrix_size(width, height);
}

std::unique_ptr<matrix_switcher_device> make_router(int kind) {
  switch (kind) {
    case lightware_dvi_kind: return std::make_unique<lightware_dvi_matrix_device>();
    case evertz_sdi_kind: return std::make_unique<evertz_sdi_matrix_device>();
    case blackmagic_sdi_kind: return std::make_unique<blackmagic_sdi_matrix_device>();
    case aja_sdi_kind: return std::make_unique<aja_sdi_matrix_device>();
    case extron_fox_kind: return std::make_unique<extron_fox_matrix_device>();
    default: return std::make_unique<matrix_switcher_device>();
  }
}

}  // namespace oxel::io::matrix_switcher
