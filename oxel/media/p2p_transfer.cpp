/*
 * Runs one server's part in passing file chunks round a ring of peers over non-blocking TCP
 * sockets. initialize resets the per-chunk states and set_clients settles the links; after that
 * the caller has to keep calling update, since nothing moves between calls. One update takes new
 * links, reads outgoing_ links into their buffers, cuts the buffers into messages, writes each
 * chunk and queues it on the successor's link in accepted_, then flushes. states_ decides whether
 * an arriving chunk is written and passed on, which is what ends its trip round the ring. A failed
 * link is closed in place, and connect_links reopens an outgoing one.
 */
#include "oxel/media/p2p_transfer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "oxel/log_stream.h"
#include "oxel/media/p2p_transfer_internal.h"
#include "oxel/string_utils.h"
#include "oxel/timing/clock.h"
#include "platform/os/quiet_broken_pipe.h"

namespace oxel::media {

using detail::chunk_header;
using detail::get_le;
using detail::token;

namespace {

// Adds the flag to those already set. The listener needs it because accept_links calls accept4
// until it fails; on a blocking listener the last call would hang the thread.
bool set_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Port 0 leaves the choice of port to the kernel at bind, which connect_links uses for the local
// end of a link.
sockaddr_in address_of(const std::string& text, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, text.c_str(), &address.sin_addr);
  return address;
}

}  // namespace

// The signed reading matters for bytes from 0x80 up, which enter the hash as negative values;
// changing it would give texts with such bytes another id.
std::uint32_t transfer_hash(const std::string& text) {
  return string_utils::one_at_a_time_hash(text, string_utils::hash_bytes::as_signed);
}

namespace {

// Guards unlistened_ports, which all transfers of the process share even though each transfer
// belongs to one thread. Hold it for every access to the set.
std::mutex& unlistened_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Built on first use, so it exists whenever the first transfer is constructed.
std::set<int>& unlistened_ports() {
  static std::set<int> ports;
  return ports;
}

}  // namespace

std::vector<int> p2p_transfer::get_unlistened_ports() {
  std::lock_guard lock(unlistened_mutex());
  // The copy is complete before the lock is released, so the caller gets a snapshot, in ascending
  // order.
  return {unlistened_ports().begin(), unlistened_ports().end()};
}

p2p_transfer::p2p_transfer(const std::string& endpoint, int port)
    : endpoint_(endpoint.empty() ? std::string("127.0.0.1") : endpoint) {
  int own_port = 0;
  if (!split_endpoint(endpoint_, address_, own_port)) {
    log_error.begin_message("media") << "p2p : \"" << endpoint_ << "\" is no address to listen on" << log_end;
    return;
  }
  if (own_port != 0) port = own_port;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local = address_of(address_, port);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(listener_, 16) != 0 || !set_non_blocking(listener_)) {
    log_error.begin_message("media") << "p2p : cannot listen on " << address_ << ":" << port << " : "
                                     << std::strerror(errno) << log_end;
    if (listener_ >= 0) ::close(listener_);
    // A negative listener_ is what is_listening, accept_links, wait and the destructor test, so
    // the closed descriptor must not stay in it.
    listener_ = -1;
    // Port 0 means the kernel was to choose, so there is no particular port to report.
    if (port != 0) {
      std::lock_guard lock(unlistened_mutex());
      unlistened_ports().insert(port);
    }
    return;
  }
  // With port 0 the real number is known only after bind, so it is read back from the socket.
  // connect_links also uses port_ for peers whose endpoint names no port.
  socklen_t length = sizeof local;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
  std::lock_guard lock(unlistened_mutex());
  unlistened_ports().erase(port_);
}

bool p2p_transfer::split_endpoint(const std::string& endpoint, std::string& address, int& port) {
  const std::size_t colon = endpoint.find(':');
  std::string host = endpoint.substr(0, colon);
  int number = 0;
  if (colon != std::string::npos) {
    const std::string digits = endpoint.substr(colon + 1);
    // The limit of five digits keeps std::stoi within int: the largest text that gets through is
    // "99999", which the range check then refuses.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    number = std::stoi(digits);
    if (number < 1 || number > 65535) return false;
  }
  in_addr parsed{};
  if (::inet_pton(AF_INET, host.c_str(), &parsed) != 1) return false;
  address = std::move(host);
  port = number;
  return true;
}

p2p_transfer::~p2p_transfer() {
  for (pending_link& p : pending_) ::close(p.fd);
  for (auto& [address, l] : outgoing_) close_link(l);
  for (auto& [address, l] : accepted_) close_link(l);
  if (listener_ >= 0) ::close(listener_);
}

// Returns the link to its unopened state but leaves its map entry, so callers can close links
// while looping over outgoing_ or accepted_. Bytes still waiting in either direction are dropped,
// because a new connection must not begin in the middle of a message.
void p2p_transfer::close_link(link& l) {
  if (l.fd >= 0) ::close(l.fd);
  l.fd = -1;
  l.connected = false;
  l.in.clear();
  l.out.clear();
  l.keep_buffered = false;
  close_pipe(l);
}

std::string p2p_transfer::successor_of(const std::string& own, std::vector<std::string> peers) {
  if (peers.empty()) return {};
  std::sort(peers.begin(), peers.end());
  for (const std::string& peer : peers)
    if (peer > own) return peer;
  return peers.front();
}

std::string p2p_transfer::build_chunk_message(std::int32_t transfer_id, std::uint64_t index, const char* bytes,
                                              std::uint64_t length) {
  std::string message = chunk_header(transfer_id, index, length);
  // Reserves the whole message at once, so appending the chunk's bytes does not reallocate.
  message.reserve(header_bytes + length + token().size());
  message.append(bytes, static_cast<std::size_t>(length));
  message += token();
  return message;
}

void p2p_transfer::accept_links() {
  if (listener_ < 0) return;
  constexpr std::size_t most_pending = 64;
  while (true) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
    // asked for here; name_pending_links reads until the socket has no more.
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    const std::string source = text;
    // Only the transfer's peers may link: a connection from elsewhere is closed at once.
    const bool from_a_peer = std::any_of(peers_.begin(), peers_.end(), [&source](const std::string& peer) {
      std::string address;
      int port = 0;
      // Only the address is compared, as the source port of a link is picked by the kernel. Which
      // of several peers at one address is calling is settled later by the name it sends.
      return split_endpoint(peer, address, port) && address == source;
    });
    if (!from_a_peer || pending_.size() >= most_pending) {
      log_warning.begin_message("media") << "p2p : a connection from " << source << " is not a peer; closed"
                                         << log_end;
      ::close(fd);
      // Goes on to the next connection, so one refused link does not hold up the others in the
      // backlog.
      continue;
    }
    pending_.push_back({fd, source, {}});
  }
}

// Each pending link collects bytes until the token shows where the name ends. A name split over
// several reads stays in `in` for the next call, so a slow peer never blocks the thread.
void p2p_transfer::name_pending_links() {
  constexpr std::size_t longest_name = 64;
  const std::string& mark = token();
  for (auto it = pending_.begin(); it != pending_.end();) {
    char buffer[256];
    bool ended = false;
    // Bounds what an unnamed link can make this server store: reading stops once more than the
    // longest name plus a token has arrived, and without a token among those bytes the link is
    // closed.
    while (it->in.size() <= longest_name + mark.size()) {
      const ssize_t got = ::recv(it->fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        it->in.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      // Nothing more for now, which is not the end of the link; any other result, including 0 for
      // a closed connection, is.
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      ended = true;
      break;
    }
    const std::size_t end = it->in.find(mark);
    if (end == std::string::npos) {
      if (ended || it->in.size() > longest_name + mark.size()) {
        ::close(it->fd);
        it = pending_.erase(it);
      } else {
        ++it;
      }
      continue;
    }
    const std::string named = it->in.substr(0, end);
    std::string address;
    int port = 0;
    const bool peer = std::find(peers_.begin(), peers_.end(), named) != peers_.end() &&
                      split_endpoint(named, address, port) && address == it->from;
    if (!peer) {
      log_warning.begin_message("media") << "p2p : a connection from " << it->from << " names itself \""
                                         << named.substr(0, longest_name) << "\", which is not a peer; closed"
                                         << log_end;
      ::close(it->fd);
      it = pending_.erase(it);
      continue;
    }
    // A peer that connects again replaces its earlier link, whose descriptor and queued bytes go
    // with close_link. The descriptor then passes from the pending entry to the link, which is why
    // the erase below does not close it.
    link& l = accepted_[named];
    close_link(l);
    l.fd = it->fd;
    l.connected = true;
    // Without this, a short last segment such as the token could wait for the peer's
    // acknowledgement of earlier data.
    const int on = 1;
    ::setsockopt(l.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    it = pending_.erase(it);
  }
}

// Moves each outgoing link one step without waiting: no socket yet, connecting, or connected.
// Calling it repeatedly completes the connections and retries those that failed.
void p2p_transfer::connect_links() {
  for (const std::string& peer : peers_) {
    link& l = outgoing_[peer];
    if (l.fd >= 0 && l.connected) {
      // An outgoing link carries just this server's name and token, so this sends whatever part of
      // them the socket did not take at first.
      flush(l);
      continue;
    }
    std::string address;
    int port = 0;
    if (!split_endpoint(peer, address, port)) continue;
    if (l.fd < 0) {
      l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      // From this server's own address, so the peer knows who links.
      sockaddr_in local = address_of(address_, 0);
      ::bind(l.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
      sockaddr_in remote = address_of(address, port != 0 ? port : port_);
      if (::connect(l.fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        l.connected = true;
        send_pieces(l, {endpoint_, token()});
        continue;
      }
      // EINPROGRESS is the normal answer of a non-blocking connect; the descriptor is kept and
      // looked at again on the next call.
      if (errno != EINPROGRESS) close_link(l);
      continue;
    }
    // A zero timeout asks only whether the connect has ended. Writable can mean success or
    // failure, so SO_ERROR decides which.
    pollfd p{l.fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(l.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0) {
      // The first bytes name this server.
      l.connected = true;
      send_pieces(l, {endpoint_, token()});
    } else {
      close_link(l);  // tried again on the next step
    }
  }
}

p2p_transfer::report p2p_transfer::initialize(std::int32_t transfer_id, std::uint64_t chunk_count,
                                              std::uint64_t chunk_size, const std::vector<std::string>& peers,
                                              chunk_writer writer, int wait_ms) {
  transfer_id_ = transfer_id;
  chunk_count_ = chunk_count;
  chunk_size_ = chunk_size;
  writer_ = std::move(writer);
  // Both files are dropped with the old transfer, so set_files has to come after initialize to
  // have an effect on the new one.
  source_file_.reset();
  copy_file_.reset();
  written_ = 0;
  // One entry per chunk; send_chunk and take_chunk check the index against chunk_count_ before
  // they use it on this vector.
  states_.assign(static_cast<std::size_t>(chunk_count), chunk_unseen);
  return set_clients(peers, wait_ms);
}

p2p_transfer::report p2p_transfer::set_clients(const std::vector<std::string>& addresses, int wait_ms) {
  peers_ = addresses;
  std::sort(peers_.begin(), peers_.end());
  // Sorting before unique removes repeated endpoints, and the binary search in `wanted` relies on
  // the same order.
  peers_.erase(std::unique(peers_.begin(), peers_.end()), peers_.end());
  successor_ = successor_of(endpoint_, peers_);
  // Links kept for a later transfer start clean: nothing of the last one is
  // read or sent on them.
  const auto wanted = [this](const std::string& peer) { return std::binary_search(peers_.begin(), peers_.end(), peer); };
  for (auto it = outgoing_.begin(); it != outgoing_.end();) {
    if (!wanted(it->first)) {
      close_link(it->second);
      it = outgoing_.erase(it);
    } else {
      // The `out` queue is left alone here, unlike on accepted links: it can still hold the rest
      // of this server's name, without which the peer would not file the link.
      it->second.in.clear();
      it->second.keep_buffered = false;
      close_pipe(it->second);
      ++it;
    }
  }
  for (auto it = accepted_.begin(); it != accepted_.end();) {
    if (!wanted(it->first)) {
      close_link(it->second);
      it = accepted_.erase(it);
    } else {
      it->second.out.clear();
      ++it;
    }
  }
  // A server without peers needs no listener: send_chunk then writes each chunk directly, so this
  // comes before the listener check.
  if (peers_.empty()) return {};
  if (listener_ < 0) return {-2, "Missing clients : no listening socket "};
  connect_links();
  return wait_for_clients(peers_, wait_ms);
}

// The links are tried before the clock is looked at, so even a `wait_ms` of 0 gives one full try
// and a report of the present state.
p2p_transfer::report p2p_transfer::wait_for_clients(const std::vector<std::string>& expected, int wait_ms) {
  report result;
  const std::int64_t start = timing::get_system_time_ms_64();
  for (;;) {
    accept_links();
    name_pending_links();
    connect_links();
    // Starts the report afresh, so a peer that was missing on an earlier try and has linked since
    // is no longer named.
    result = {};
    std::string missing;
    std::string unconnected;
    for (const std::string& peer : expected) {
      const auto accepted = accepted_.find(peer);
      if (accepted == accepted_.end() || accepted->second.fd < 0) missing += peer + " ";
      const auto outgoing = outgoing_.find(peer);
      if (outgoing == outgoing_.end() || !outgoing->second.connected) unconnected += peer + " ";
    }
    if (!missing.empty()) {
      result.code = -2;
      result.text += "Missing clients : " + missing;
    }
    if (!unconnected.empty()) {
      result.code = -2;
      result.text += "Unconnected clients : " + unconnected;
    }
    if (result.code == 0 || timing::get_system_time_ms_64() - start >= wait_ms) break;
    if (client_wait_)
      client_wait_(client_wait_step_ms);
    else
      wait(client_wait_step_ms);
  }
  return result;
}

int p2p_transfer::get_chunk_state(std::uint64_t index) const {
  return index < states_.size() ? states_[static_cast<std::size_t>(index)] : chunk_unseen;
}

// The caller must have checked `index` and `length`. The offset is index times the chunk size:
// with chunks of 1000 bytes, chunk 3 goes to offset 3000, whatever order the chunks arrive in. A
// chunk already written returns true without a second write, which keeps written_ equal to the
// number of distinct chunks. Without a writer the chunk is just counted.
bool p2p_transfer::write_chunk(std::uint64_t index, const char* bytes, std::uint64_t length) {
  // Each chunk has its own place in the file, and counts once.
  int& state = states_[static_cast<std::size_t>(index)];
  if (state == chunk_written) return true;
  if (writer_ && !writer_(index * chunk_size_, bytes, static_cast<std::size_t>(length))) {
    state = chunk_rejected;
    return false;
  }
  state = chunk_written;
  ++written_;
  return true;
}

// Looks the link up on each call, because the successor may have reconnected or the peers changed.
// Without an open link from the successor nothing is queued.
void p2p_transfer::send_to_successor(std::initializer_list<std::string_view> pieces) {
  const auto found = accepted_.find(successor_);
  if (found == accepted_.end() || found->second.fd < 0) return;
  send_pieces(found->second, pieces);
}

bool p2p_transfer::send_chunk(std::uint64_t index, const char* bytes, std::uint64_t length) {
  if (index >= chunk_count_ || length > chunk_size_) return false;
  // Alone in the ring, the chunk would never come back, so it is written now. The result covers
  // the range check only; whether the write worked shows in get_chunk_state.
  if (successor_.empty()) {
    write_chunk(index, bytes, length);
    return true;
  }
  // Set before sending, since this mark is how take_chunk recognises the chunk on its return and
  // stops it. This server's own copy is written at that point, not here.
  states_[static_cast<std::size_t>(index)] = chunk_sent;
  // The header, the caller's bytes and the token go out as they are; only
  // what the socket cannot take now is copied.
  const std::string header = chunk_header(transfer_id_, index, length);
  send_to_successor({header, std::string_view(bytes, static_cast<std::size_t>(length)), token()});
  return true;
}

// Takes at most four pieces, the size of `parts`. Bytes already queued must go first, or the new
// message would land inside an older one; if they cannot all go, nothing is sent directly and all
// pieces are queued.
void p2p_transfer::send_pieces(link& l, std::initializer_list<std::string_view> pieces) {
  if (!l.out.empty()) flush(l);
  if (l.fd < 0) return;
  std::size_t taken = 0;
  if (l.out.empty()) {
    iovec parts[4];
    msghdr message{};
    for (const std::string_view piece : pieces) {
      parts[message.msg_iovlen].iov_base = const_cast<char*>(piece.data());
      parts[message.msg_iovlen].iov_len = piece.size();
      ++message.msg_iovlen;
    }
    message.msg_iov = parts;
    const ssize_t sent = ::sendmsg(l.fd, &message, MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      log_error.begin_message("media") << "p2p : sending failed : " << std::strerror(errno) << log_end;
      close_link(l);
      return;
    }
    taken = sent > 0 ? static_cast<std::size_t>(sent) : 0;
  }
  // Skips what the socket took and copies the remainder. If 300 bytes of a 20-byte header and a
  // 1000-byte chunk went out, the header uses up 20, the chunk's first 280 are skipped, and its
  // last 720 plus the token are queued.
  std::string rest;
  for (const std::string_view piece : pieces) {
    if (taken >= piece.size()) {
      taken -= piece.size();
      continue;
    }
    rest.append(piece.substr(taken));
    taken = 0;
  }
  if (!rest.empty()) l.out.parts.push_back({std::move(rest), nullptr, 0, 0});
}

// Sends from the front of the queue until it is empty, the socket is full or the link fails.
// Neighbouring memory parts go out in one call; a file part goes out alone through sendfile.
bool p2p_transfer::flush(link& l) {
  bool moved = false;
  // Sending from a file to a link its peer closed fails with EPIPE instead
  // of ending the process.
  std::unique_ptr<platform::os::quiet_broken_pipe> blocked;
  while (l.fd >= 0 && !l.out.empty()) {
    const out_part& front = l.out.parts.front();
    ssize_t sent = 0;
    if (front.file) {
      // sendfile takes no flag like MSG_NOSIGNAL, so the guard is made at the first file part and
      // kept until the function returns; queues of memory parts do without it.
      if (!blocked) blocked = std::make_unique<platform::os::quiet_broken_pipe>();
      // `sent` counts within the front part, so a file part resumes there: offset 4000 with 100
      // bytes sent continues at 4100.
      off_t at = static_cast<off_t>(front.offset + l.out.sent);
      sent = ::sendfile(l.fd, front.file->fd, &at, static_cast<std::size_t>(front.length) - l.out.sent);
      if (sent == 0) {
        log_error.begin_message("media") << "p2p : sending failed : the file ended before the chunk" << log_end;
        close_link(l);
        break;
      }
    } else {
      constexpr std::size_t most_parts = 16;
      iovec parts[most_parts];
      msghdr message{};
      int flags = MSG_NOSIGNAL;
      for (const out_part& part : l.out.parts) {
        if (part.file) {
          flags |= MSG_MORE;  // the file's bytes follow at once
          break;
        }
        // Only the first part can be partly sent; the later ones go from their beginning.
        const std::size_t skip = message.msg_iovlen == 0 ? l.out.sent : 0;
        parts[message.msg_iovlen].iov_base = const_cast<char*>(part.bytes.data() + skip);
        parts[message.msg_iovlen].iov_len = part.bytes.size() - skip;
        if (++message.msg_iovlen == most_parts) break;
      }
      message.msg_iov = parts;
      sent = ::sendmsg(l.fd, &message, flags);
    }
    if (sent > 0) {
      moved = true;
      std::size_t left = static_cast<std::size_t>(sent);
      // One call may finish several parts and stop inside another. With parts of 20 and 1000
      // bytes, 5 already sent and 100 sent now, 15 finish the first part and the remaining 85
      // become `sent` of the second.
      while (left > 0) {
        const std::size_t rest_of_first = l.out.parts.front().size() - l.out.sent;
        if (left < rest_of_first) {
          l.out.sent += left;
          break;
        }
        left -= rest_of_first;
        l.out.parts.pop_front();
        l.out.sent = 0;
      }
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    log_error.begin_message("media") << "p2p : sending failed : " << std::strerror(errno) << log_end;
    close_link(l);
  }
  return moved;
}

// Keeps begin_ <= end_ <= capacity_. With capacity 100, begin 60 and end 90, room for 40 is made
// by moving the 30 unread bytes to the front; with begin 20 the 70 unread bytes go to a new block
// of 200. Either way earlier views and pointers into the buffer become invalid.
char* p2p_transfer::receive_buffer::reserve(std::size_t room) {
  if (capacity_ - end_ >= room) return bytes_.get() + end_;
  const std::size_t kept = end_ - begin_;
  if (begin_ >= kept && capacity_ - kept >= room) {
    // What is left is no larger than what was read: moved to the front.
    std::memmove(bytes_.get(), bytes_.get() + begin_, kept);
  } else {
    capacity_ = std::max(2 * capacity_, kept + room);
    // The block is left uninitialised, as recv fills it and only committed bytes are read.
    auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
    if (kept > 0) std::memcpy(grown.get(), bytes_.get() + begin_, kept);
    bytes_ = std::move(grown);
  }
  begin_ = 0;
  end_ = kept;
  return bytes_.get() + end_;
}

bool p2p_transfer::read_link(link& l) {
  // Up to four chunk messages wait per link; each read takes what the socket holds, up to 1 MiB.
  constexpr std::size_t most_per_read = 1 << 20;
  // Past this amount the rest stays in the socket, so TCP slows the sender down instead of this
  // buffer growing without limit.
  const std::size_t enough = 4 * (chunk_size_ + header_bytes + token().size());
  bool moved = false;
  while (l.fd >= 0 && l.in.size() <= enough) {
    char* into = l.in.reserve(most_per_read);
    const ssize_t got = ::recv(l.fd, into, most_per_read, 0);
    if (got > 0) {
      l.in.commit(static_cast<std::size_t>(got));
      moved = true;
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    close_link(l);
  }
  return moved;
}

namespace {

// Reads the chunk messages at the head of `in` (see read_chunk_messages) and
// returns how many bytes it read; `take` gets each whole message in place.
template <class Take, class Reject>
std::size_t scan_chunk_messages(std::string_view in, std::uint64_t chunk_size, const Take& take,
                                const Reject& reject) {
  // `at` is the start of the next unread message and moves only past bytes that are finished with.
  // Each `break` therefore leaves an incomplete message in place, to be scanned again from its
  // header when more has arrived.
  constexpr std::size_t header_bytes = p2p_transfer::header_bytes;
  const std::string_view mark = token();
  std::size_t at = 0;
  while (in.size() - at >= mark.size()) {
    // A piece shorter than a header before the token: not a chunk. Only a
    // token that starts inside the header's bytes can be one.
    const std::size_t near = in.substr(at, header_bytes - 1 + mark.size()).find(mark);
    if (near != std::string_view::npos) {
      at += near + mark.size();
      continue;
    }
    if (in.size() - at < header_bytes) break;
    const auto id = static_cast<std::int32_t>(get_le(in.data() + at, 4));
    const std::uint64_t index = get_le(in.data() + at + 4, 8);
    const std::uint64_t length = get_le(in.data() + at + 12, 8);
    if (length > chunk_size) {
      // Out of range: rejected; reading resumes after the next token.
      reject(id, index);
      const std::size_t next = in.find(mark, at);
      if (next == std::string_view::npos) {
        // The end of the buffer may hold the first part of a token, so one byte less than a token
        // is kept. For a token of 8 bytes, the last 7 would stay.
        at = in.size() - std::min(in.size() - at, mark.size() - 1);
        break;
      }
      at = next + mark.size();
      continue;
    }
    // The chunk size comes with the import task, from another server: the
    // frame's length is compared with what arrived before it is added up, so
    // a length near the 64-bit limit cannot wrap around.
    const std::uint64_t after_header = in.size() - at - header_bytes;
    // Waits until the bytes and the token are all here. For a length of 500 with 300 bytes after
    // the header, the message is left for a later call.
    if (length > after_header || after_header - length < mark.size()) break;
    const std::size_t whole = header_bytes + static_cast<std::size_t>(length) + mark.size();
    if (in.substr(at + header_bytes + static_cast<std::size_t>(length), mark.size()) != mark) {
      reject(id, index);
      const std::size_t next = in.find(mark, at + header_bytes);
      at = next == std::string_view::npos ? in.size() : next + mark.size();
      continue;
    }
    // The view points into the caller's buffer and is good only during this call.
    take(in.substr(at, whole));
    at += whole;
  }
  return at;
}

}  // namespace

// Uses the same scanner as the links, but hands each message over as a string of its own. The
// erase comes once, after the scan, because the scanner's views point into `in`. Both functions of
// `reader` must be set.
void p2p_transfer::read_chunk_messages(std::string& in, std::uint64_t chunk_size, const chunk_reader& reader) {
  const std::size_t read = scan_chunk_messages(
      in, chunk_size, [&reader](std::string_view message) { reader.take(std::string(message)); },
      [&reader](std::int32_t id, std::uint64_t index) { reader.reject(id, index); });
  in.erase(0, read);
}

// The buffer must not change during the scan. That holds because take_chunk sends on links of
// accepted_, while update passes links of outgoing_ here; the bytes are consumed only afterwards.
void p2p_transfer::handle_messages(link& l) {
  const std::size_t read = scan_chunk_messages(
      l.in.view(), chunk_size_, [this](std::string_view message) { take_chunk(message); },
      [this](std::int32_t id, std::uint64_t index) {
        // A bad header for another transfer changes nothing, and a chunk already written keeps its
        // state, so it stays in step with written_.
        if (id == transfer_id_ && index < chunk_count_ && states_[static_cast<std::size_t>(index)] != chunk_written)
          states_[static_cast<std::size_t>(index)] = chunk_rejected;
      });
  l.in.consume(read);
  if (read > 0) l.keep_buffered = false;
}

// Relies on the scanner having checked that the message is whole and its length within the chunk
// size. In a ring of A, B and C, A sends, B writes and passes on, C does the same, and A writes
// its copy and stops the chunk.
void p2p_transfer::take_chunk(std::string_view message) {
  const auto id = static_cast<std::int32_t>(get_le(message.data(), 4));
  const std::uint64_t index = get_le(message.data() + 4, 8);
  const std::uint64_t length = get_le(message.data() + 12, 8);
  // Bytes of that chunk are on their way into the file from another link.
  if (id != transfer_id_ || index >= chunk_count_ || kernel_chunk_active(index)) return;
  int& state = states_[static_cast<std::size_t>(index)];
  // Both are read before write_chunk, which sets the same state to chunk_written; read afterwards,
  // every chunk would look like a duplicate and none would be passed on.
  const bool mine = state == chunk_sent;
  const bool seen = state == chunk_written;
  // A chunk whose write failed is not passed on, and write_chunk has marked it rejected. If it
  // arrives again it counts as new and is tried again.
  if (!write_chunk(index, message.data() + header_bytes, length)) return;
  // Passed on once, unless it came back to the server that sent it.
  if (!mine && !seen) send_to_successor({message});
}

bool p2p_transfer::update() {
  accept_links();
  name_pending_links();
  connect_links();
  bool moved = false;
  for (auto& [address, l] : outgoing_) {
    // A chunk already on its way through the pipe must be completed on that path, even when there
    // is no copy file any more.
    if (copy_file_ || l.chunk.active) {
      moved = receive_into_copy(l) || moved;
      continue;
    }
    // The call stands to the left of `||` on purpose: the other way round, one link that moved
    // bytes would keep the links after it from being read.
    moved = read_link(l) || moved;
    handle_messages(l);
  }
  // Comes last, so that chunks queued for the successor while reading go out in the same step.
  for (auto& [address, l] : accepted_) moved = flush(l) || moved;
  return moved;
}

// An outgoing link is watched for reading once connected, and before that for writing, which
// signals the end of the connect. Accepted links are watched only while bytes are queued, since an
// idle socket is nearly always writable and poll would return at once.
void p2p_transfer::wait(int timeout_ms) {
  std::vector<pollfd> watched;
  if (listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
  for (const pending_link& p : pending_) watched.push_back({p.fd, POLLIN, 0});
  for (const auto& [address, l] : outgoing_)
    if (l.fd >= 0) watched.push_back({l.fd, static_cast<short>(l.connected ? POLLIN : POLLOUT), 0});
  for (const auto& [address, l] : accepted_)
    if (l.fd >= 0 && !l.out.empty()) watched.push_back({l.fd, POLLOUT, 0});
  ::poll(watched.data(), watched.size(), timeout_ms);
}

// Only sends; chunks that arrive meanwhile are left for update. A link that fails on the way is
// closed by flush and no longer counts as waiting, so true means that nothing is queued, not that
// the successor has received everything.
bool p2p_transfer::finish_sending(int timeout_ms) {
  const std::int64_t start = timing::get_system_time_ms_64();
  for (;;) {
    bool waiting = false;
    for (auto& [address, l] : accepted_) {
      flush(l);
      waiting = waiting || (l.fd >= 0 && !l.out.empty());
    }
    if (!waiting) return true;
    if (timing::get_system_time_ms_64() - start > timeout_ms) return false;
    wait(1);
  }
}

}  // namespace oxel::media
