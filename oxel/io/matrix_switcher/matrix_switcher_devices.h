#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

namespace oxel::io::matrix_switcher {

// The router kinds (the type of a router's description).
enum router_kind : int {
  lightware_dvi_kind = 401,
  evertz_sdi_kind = 402,
  blackmagic_sdi_kind = 403,
  aja_sdi_kind = 405,
  extron_fox_kind = 406,
};

class lightware_dvi_matrix_device : public matrix_switcher_device {
 public:
  lightware_dvi_matrix_device();
};

class evertz_sdi_matrix_device : public matrix_switcher_device {
 public:
  evertz_sdi_matrix_device();
};

// Talks in lines.
class blackmagic_sdi_matrix_device : public matrix_switcher_device {
 public:
  blackmagic_sdi_matrix_device();
};

class aja_sdi_matrix_device : public matrix_switcher_device {
 public:
  aja_sdi_matrix_device();

 private:
  std::recursive_mutex router_mutex_;
};

class extron_fox_matrix_device : public matrix_switcher_device {
 public:
  extron_fox_matrix_device();
  // A routing of that size, all clear, unless the routing has that size already.
  void resize_matrix(int width, int height);
  std::uint32_t get_created_ms() const { return created_ms_; }

 private:
  std::uint32_t created_ms_;
  std::recursive_mutex router_mutex_;
};

// The router record of a kind; an empty slot's router ("No Device") for kind
// 0 and any kind without a class.
std::unique_ptr<matrix_switcher_device> make_router(int kind);

}  // namespace oxel::io::matrix_switcher
