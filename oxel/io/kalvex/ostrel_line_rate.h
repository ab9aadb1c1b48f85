#pragma once

namespace oxel::io::kalvex {

// Sets a line rate that has no standard speed constant (7200, 14400,
// 128000 ...) on an open tty; false when the driver refuses it. Kept apart
// from <termios.h>: it speaks the kernel's own termios2.
bool set_custom_rate(int fd, int rate);

}  // namespace oxel::io::kalvex
