/*
 * Checks the translation of system errno values into the socket layer's own codes and names, and
 * the store for the last code. set_last_socket_error() puts a code where get_last_socket_error()
 * and get_socket_error_name() find it, a separate place for each thread, so the name getter takes
 * no argument and depends on the set before it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "oxel/socket/socket_error.h"

namespace oxel::socket {
namespace {

struct errno_case {
  int errno_value;
  int code;
  const char* name;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by name instead of
// as raw bytes.
void PrintTo(const errno_case& c, std::ostream* out) { *out << c.name; }

class socket_error_names : public ::testing::TestWithParam<errno_case> {};

TEST_P(socket_error_names, system_error_maps_to_layer_code_and_name) {
  const errno_case& c = GetParam();
  EXPECT_EQ(socket_error_from_errno(c.errno_value), c.code);
  set_last_socket_error(socket_error_from_errno(c.errno_value));
  EXPECT_EQ(get_socket_error_name(), c.name);
}

// ENOTSOCK and EBADF share 10038, so a closed handle and one that is no socket look the same to
// callers, and the mapping cannot be run backwards.
INSTANTIATE_TEST_SUITE_P(
    table, socket_error_names,
    ::testing::Values(errno_case{EINTR, 10004, "OXEL_SOCKET_ERROR_INTR"},
                      errno_case{EACCES, 10013, "OXEL_SOCKET_ERROR_ACCES"},
                      errno_case{EFAULT, 10014, "OXEL_SOCKET_ERROR_FAULT"},
                      errno_case{EINVAL, 10022, "OXEL_SOCKET_ERROR_INVAL"},
                      errno_case{EPIPE, 10032, "OXEL_SOCKET_ERROR_PIPE"},
                      errno_case{EAGAIN, 10035, "OXEL_SOCKET_ERROR_WOULDBLOCK"},
                      errno_case{EINPROGRESS, 10036, "OXEL_SOCKET_ERROR_INPROGRESS"},
                      errno_case{ENOTSOCK, 10038, "OXEL_SOCKET_ERROR_NOTSOCK"},
                      errno_case{EBADF, 10038, "OXEL_SOCKET_ERROR_NOTSOCK"},
                      errno_case{EMSGSIZE, 10040, "OXEL_SOCKET_ERROR_MSGSIZE"},
                      errno_case{EOPNOTSUPP, 10045, "OXEL_SOCKET_ERROR_OPNOTSUPP"},
                      errno_case{EADDRINUSE, 10048, "OXEL_SOCKET_ERROR_ADDRINUSE"},
                      errno_case{EADDRNOTAVAIL, 10049, "OXEL_SOCKET_ERROR_ADDRNOTAVAIL"},
                      errno_case{ENETDOWN, 10050, "OXEL_SOCKET_ERROR_NETDOWN"},
                      errno_case{ENETUNREACH, 10051, "OXEL_SOCKET_ERROR_NETUNREACH"},
                      errno_case{ENETRESET, 10052, "OXEL_SOCKET_ERROR_NETRESET"},
                      errno_case{ECONNABORTED, 10053, "OXEL_SOCKET_ERROR_CONNABORTED"},
                      errno_case{ECONNRESET, 10054, "OXEL_SOCKET_ERROR_CONNRESET"},
                      errno_case{ENOBUFS, 10055, "OXEL_SOCKET_ERROR_NOBUFS"},
                      errno_case{EISCONN, 10056, "OXEL_SOCKET_ERROR_ISCONN"},
                      errno_case{ENOTCONN, 10057, "OXEL_SOCKET_ERROR_NOTCONN"},
                      errno_case{ESHUTDOWN, 10058, "OXEL_SOCKET_ERROR_SHUTDOWN"},
                      errno_case{ETIMEDOUT, 10060, "OXEL_SOCKET_ERROR_TIMEDOUT"},
                      errno_case{ECONNREFUSED, 10061, "OXEL_SOCKET_ERROR_CONNREFUSED"},
                      errno_case{EHOSTUNREACH, 10065, "OXEL_SOCKET_ERROR_HOSTUNREACH"}),
    [](const ::testing::TestParamInfo<errno_case>& info) {
      // substr(18) cuts off "OXEL_SOCKET_ERROR_". The errno value is added because test names must
      // be unique and NOTSOCK occurs twice: on Linux NOTSOCK_88 and NOTSOCK_9.
      return std::string(info.param.name).substr(18) + "_" + std::to_string(info.param.errno_value);
    });

TEST(socket_error_name, unknown_code_is_named_with_its_number_and_printed) {
  set_last_socket_error(socket_error::host_not_found);
  ::testing::internal::CaptureStdout();
  // For a code without a name the getter also prints to standard output, so the call must lie
  // between the start and the end of the capture.
  const std::string name = get_socket_error_name();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(name, "WSA_UNKNOWN_ERROR : 11001");
  EXPECT_EQ(printed, "Default error : 11001\n");
}

TEST(socket_error_name, not_initialised_has_its_own_name) {
  set_last_socket_error(socket_error::not_initialised);
  EXPECT_EQ(get_socket_error_name(), "OXEL_SOCKET_ERROR_NOTINITIALISED");
}

TEST(socket_error_name, last_error_belongs_to_the_calling_thread) {
  set_last_socket_error(socket_error::connection_refused);
  int other = -1;
  // join() makes the thread's write to other visible here before it is read; the new thread starts
  // with no error of its own.
  std::thread([&] { other = get_last_socket_error(); }).join();
  EXPECT_EQ(other, socket_error::none);
  EXPECT_EQ(get_last_socket_error(), socket_error::connection_refused);
}

}  // namespace
}  // namespace oxel::socket
