// Loaded before everything else into a program under test (LD_PRELOAD): writes
// one line for each connection attempt and each datagram sent with an
// address, "connect|sendto|sendmsg ADDRESS PORT", to the file named by
// SOCKET_CALL_LOG, then makes the call as asked. Local sockets are not written.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Every early return here only leaves out the log line. The wrappers ignore the outcome and still
// make the real call.
static void note(const char* call, const struct sockaddr* address) {
  const char* path = getenv("SOCKET_CALL_LOG");
  // A send on a connected socket usually carries no address, so null is an ordinary case and
  // writes nothing.
  if (path == NULL || address == NULL) return;
  char text[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (address->sa_family == AF_INET) {
    const struct sockaddr_in* in = (const struct sockaddr_in*)address;
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    // The port is stored in network byte order: bytes 0x1F 0x90 are logged as 8080.
    port = ntohs(in->sin_port);
  } else if (address->sa_family == AF_INET6) {
    const struct sockaddr_in6* in = (const struct sockaddr_in6*)address;
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  } else {
    return;
  }
  // The longest line is 61 characters (8 of call name, 45 of address, 5 of port, two spaces and
  // the newline), so it is never cut.
  char line[128];
  const int size = snprintf(line, sizeof line, "%s %s %d\n", call, text, port);
  // Opened anew for each line and in append mode, so that several processes can share one log
  // without overwriting each other's lines.
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (size > 0) (void)!write(fd, line, (size_t)size);
  close(fd);
}

int connect(int fd, const struct sockaddr* address, socklen_t length) {
  static int (*next)(int, const struct sockaddr*, socklen_t) = NULL;
  // RTLD_NEXT finds the definition after this library's own; calling connect by name would recurse
  // into this function.
  if (next == NULL) next = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
  // Written before the call, so an attempt that is refused or blocks is logged too.
  note("connect", address);
  return next(fd, address, length);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const struct sockaddr* address,
               socklen_t length) {
  static ssize_t (*next)(int, const void*, size_t, int, const struct sockaddr*, socklen_t) = NULL;
  if (next == NULL)
    next = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "sendto");
  note("sendto", address);
  return next(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
  static ssize_t (*next)(int, const struct msghdr*, int) = NULL;
  if (next == NULL) next = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
  if (message != NULL) note("sendmsg", (const struct sockaddr*)message->msg_name);
  return next(fd, message, flags);
}

int sendmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags) {
  static int (*next)(int, struct mmsghdr*, unsigned int, int) = NULL;
  if (next == NULL) next = (int (*)(int, struct mmsghdr*, unsigned int, int))dlsym(RTLD_NEXT, "sendmmsg");
  // One line for each addressed message handed in, even if the call then sends fewer than count.
  for (unsigned int i = 0; messages != NULL && i < count; ++i)
    note("sendmmsg", (const struct sockaddr*)messages[i].msg_hdr.msg_name);
  return next(fd, messages, count, flags);
}
