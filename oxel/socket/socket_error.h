#pragma once

#include <string>

namespace oxel::socket {

// Error codes as this layer numbers them in its messages and decisions (the
// Winsock numbering); system errors are translated into them as they happen.
namespace socket_error {
inline constexpr int none = 0;
inline constexpr int interrupted = 10004;
inline constexpr int access = 10013;
inline constexpr int fault = 10014;
inline constexpr int invalid = 10022;
inline constexpr int pipe = 10032;
inline constexpr int would_block = 10035;
inline constexpr int in_progress = 10036;
inline constexpr int already = 10037;
inline constexpr int not_socket = 10038;
inline constexpr int message_size = 10040;
inline constexpr int no_protocol_option = 10042;
inline constexpr int not_supported = 10045;
inline constexpr int address_in_use = 10048;
inline constexpr int address_not_available = 10049;
inline constexpr int network_down = 10050;
inline constexpr int network_unreachable = 10051;
inline constexpr int network_reset = 10052;
inline constexpr int connection_aborted = 10053;
inline constexpr int connection_reset = 10054;
inline constexpr int no_buffers = 10055;
inline constexpr int is_connected = 10056;
inline constexpr int not_connected = 10057;
inline constexpr int shut_down = 10058;
inline constexpr int timed_out = 10060;
inline constexpr int connection_refused = 10061;
inline constexpr int host_down = 10064;
inline constexpr int host_unreachable = 10065;
inline constexpr int not_initialised = 10093;
inline constexpr int host_not_found = 11001;
inline constexpr int try_again = 11002;
inline constexpr int no_recovery = 11003;
inline constexpr int no_data = 11004;
}  // namespace socket_error

// The name of the calling thread's last socket error, e.g.
// "OXEL_SOCKET_ERROR_CONNREFUSED". An unnamed code gives "WSA_UNKNOWN_ERROR : "
// and the code, and also prints "Default error : " and the code.
std::string get_socket_error_name();

// The calling thread's last socket error (0 when none was recorded).
int get_last_socket_error();
void set_last_socket_error(int code);

// The layer's code for a system errno value.
int socket_error_from_errno(int errno_value);
// Translates errno into the layer's code and records it as the last error.
int record_socket_error();

}  // namespace oxel::socket
