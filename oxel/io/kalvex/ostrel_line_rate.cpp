#include "oxel/io/kalvex/ostrel_line_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace oxel::io::kalvex {

bool set_custom_rate(int fd, int rate) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~CBAUD;
  t.c_cflag |= BOTHER;
  t.c_ispeed = static_cast<speed_t>(rate);
  t.c_ospeed = static_cast<speed_t>(rate);
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace oxel::io::kalvex
