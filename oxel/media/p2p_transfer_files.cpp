// The transfer's chunks moved by the kernel: sent from the source file,
// spliced from a link through a pipe into the copy file, and sent on from
// the copy, so that their bytes do not pass through this process.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/media/p2p_transfer.h"
#include "oxel/media/p2p_transfer_internal.h"

namespace oxel::media {

using detail::chunk_header;
using detail::get_le;
using detail::token;

p2p_transfer::shared_file::~shared_file() {
  if (fd >= 0) ::close(fd);
}

void p2p_transfer::close_pipe(link& l) {
  for (int& end : l.pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  l.pipe_bytes = 0;
  l.chunk = {};
}

void p2p_transfer::set_files(int source, int copy) {
  const auto kept = [](int fd) {
    const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    return own >= 0 ? std::make_shared<const shared_file>(own) : nullptr;
  };
  source_file_ = kept(source);
  copy_file_ = kept(copy);
}

bool p2p_transfer::send_file_chunk(std::uint64_t index, std::uint64_t length) {
  if (index >= chunk_count_ || length > chunk_size_ || !source_file_ || successor_.empty()) return false;
  states_[static_cast<std::size_t>(index)] = chunk_sent;
  send_file_to_successor(chunk_header(transfer_id_, index, length), source_file_, index * chunk_size_, length);
  return true;
}

void p2p_transfer::send_file_to_successor(std::string header, const std::shared_ptr<const shared_file>& file,
                                          std::uint64_t offset, std::uint64_t length) {
  const auto found = accepted_.find(successor_);
  if (found == accepted_.end() || found->second.fd < 0) return;
  link& l = found->second;
  l.out.parts.push_back({std::move(header), nullptr, 0, 0});
  if (length > 0) l.out.parts.push_back({{}, file, offset, length});
  l.out.parts.push_back({token(), nullptr, 0, 0});
  flush(l);
}

bool p2p_transfer::kernel_chunk_active(std::uint64_t index) const {
  return std::any_of(outgoing_.begin(), outgoing_.end(), [index](const auto& entry) {
    return entry.second.chunk.active && entry.second.chunk.index == index;
  });
}

bool p2p_transfer::start_kernel_chunk(link& l) {
  if (!copy_file_ || l.keep_buffered || l.chunk.active || l.fd < 0) return false;
  const std::string_view in = l.in.view();
  const std::string_view mark = token();
  // The reader looks this far for a token that starts inside the header.
  const std::size_t look = header_bytes - 1 + mark.size();
  if (in.size() < look || in.substr(0, look).find(mark) != std::string_view::npos) return false;
  const auto id = static_cast<std::int32_t>(get_le(in.data(), 4));
  const std::uint64_t index = get_le(in.data() + 4, 8);
  const std::uint64_t length = get_le(in.data() + 12, 8);
  // Only a chunk of this transfer still to be written, whose bytes are not all here yet.
  if (id != transfer_id_ || index >= chunk_count_ || length > chunk_size_ || length <= in.size() - header_bytes ||
      states_[static_cast<std::size_t>(index)] == chunk_written || kernel_chunk_active(index))
    return false;
  if (l.pipe[0] < 0) {
    if (::pipe2(l.pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      l.pipe[0] = l.pipe[1] = -1;
      return false;
    }
    ::fcntl(l.pipe[1], F_SETPIPE_SZ, 1 << 20);
    const int capacity = ::fcntl(l.pipe[1], F_GETPIPE_SZ);
    l.pipe_bytes = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  }
  // Pages in the pipe may be partly filled: a chunk takes at most half of it.
  if (length > l.pipe_bytes / 2) return false;
  const std::string_view first = in.substr(header_bytes);
  if (!first.empty() && ::write(l.pipe[1], first.data(), first.size()) != static_cast<ssize_t>(first.size())) {
    close_pipe(l);
    l.keep_buffered = true;
    return false;
  }
  l.chunk.active = true;
  l.chunk.header.assign(in.data(), header_bytes);
  l.chunk.index = index;
  l.chunk.length = length;
  l.chunk.moved = first.size();
  l.in.clear();
  return true;
}

bool p2p_transfer::move_kernel_chunk(link& l) {
  kernel_chunk& c = l.chunk;
  bool moved = false;
  while (l.fd >= 0 && c.active && c.moved < c.length) {
    const ssize_t n = ::splice(l.fd, nullptr, l.pipe[1], nullptr, static_cast<std::size_t>(c.length - c.moved),
                               SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (n > 0) {
      c.moved += static_cast<std::uint64_t>(n);
      moved = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing more on the link yet, or the pipe is full (no room for one
      // more page): then the chunk goes on through memory.
      pollfd p{l.pipe[1], POLLOUT, 0};
      if (::poll(&p, 1, 0) == 0) {
        return_kernel_chunk(l, 0);
        return true;
      }
      break;
    }
    if (n < 0 && errno != ECONNRESET && errno != EPIPE) {
      // The link cannot be spliced: this chunk and the rest go through memory.
      log_warning.begin_message("media") << "p2p : receiving into the file failed : " << std::strerror(errno)
                                         << log_end;
      return_kernel_chunk(l, 0);
      copy_file_.reset();
      return true;
    }
    close_link(l);  // the peer closed the link
  }
  return moved;
}

void p2p_transfer::return_kernel_chunk(link& l, std::uint64_t written) {
  kernel_chunk& c = l.chunk;
  std::string message = c.header;
  message.resize(header_bytes + static_cast<std::size_t>(c.moved));
  bool whole = true;
  // What was written is read back from the copy file, the rest from the pipe.
  for (std::uint64_t at = 0; at < written && whole;) {
    const ssize_t n = ::pread(copy_file_ ? copy_file_->fd : -1, message.data() + header_bytes + at,
                              static_cast<std::size_t>(written - at), static_cast<off_t>(c.index * chunk_size_ + at));
    whole = n > 0;
    at += whole ? static_cast<std::uint64_t>(n) : 0;
  }
  for (std::uint64_t at = written; at < c.moved && whole;) {
    const ssize_t n =
        ::read(l.pipe[0], message.data() + header_bytes + at, static_cast<std::size_t>(c.moved - at));
    whole = n > 0;
    at += whole ? static_cast<std::uint64_t>(n) : 0;
  }
  if (!whole) {
    log_error.begin_message("media") << "p2p : a chunk's bytes could not be read back : " << std::strerror(errno)
                                     << log_end;
    close_link(l);
    return;
  }
  message.append(l.in.view());
  c = {};
  l.in.clear();
  std::memcpy(l.in.reserve(message.size()), message.data(), message.size());
  l.in.commit(message.size());
  l.keep_buffered = true;
}

void p2p_transfer::finish_kernel_chunk(link& l) {
  kernel_chunk& c = l.chunk;
  const std::string_view mark = token();
  if (l.in.view().substr(0, mark.size()) != mark) {
    return_kernel_chunk(l, 0);  // no token after its bytes: the reader rejects it
    return;
  }
  if (!copy_file_) {
    return_kernel_chunk(l, 0);  // the file is no longer used: the writer writes it
    return;
  }
  int& state = states_[static_cast<std::size_t>(c.index)];
  const bool mine = state == chunk_sent;
  const bool seen = state == chunk_written;
  if (!seen) {
    std::uint64_t written = 0;
    off_t at = static_cast<off_t>(c.index * chunk_size_);
    while (written < c.length) {
      const ssize_t n = ::splice(l.pipe[0], nullptr, copy_file_->fd, &at, static_cast<std::size_t>(c.length - written),
                                 SPLICE_F_MOVE);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::uint64_t>(n);
    }
    if (written < c.length) {
      // The writer writes the chunk, or rejects it; the file is not used again for this transfer.
      log_warning.begin_message("media") << "p2p : writing chunk " << c.index << " into the file failed : "
                                         << std::strerror(errno) << log_end;
      return_kernel_chunk(l, written);
      copy_file_.reset();
      return;
    }
    state = chunk_written;
    ++written_;
  } else {
    // Written meanwhile from another link: its bytes are dropped.
    char scrap[4096];
    for (std::uint64_t left = c.length; left > 0;) {
      const ssize_t n = ::read(l.pipe[0], scrap, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof scrap)));
      if (n <= 0) break;
      left -= static_cast<std::uint64_t>(n);
    }
  }
  l.in.consume(mark.size());
  const std::string header = std::move(c.header);
  const std::uint64_t index = c.index;
  const std::uint64_t length = c.length;
  c = {};
  // Passed on from the file once written, unless it came back to the server that sent it.
  if (!mine && !seen) send_file_to_successor(header, copy_file_, index * chunk_size_, length);
}

bool p2p_transfer::receive_into_copy(link& l) {
  constexpr std::size_t most_per_read = 1 << 20;
  const std::string_view mark = token();
  // A pass takes up to four chunks from the link.
  const std::uint64_t enough = 4 * (chunk_size_ + header_bytes + mark.size());
  std::uint64_t taken = 0;
  bool moved = false;
  while (l.fd >= 0 && taken <= enough) {
    if (l.chunk.active && l.chunk.moved < l.chunk.length) {
      const std::uint64_t before = l.chunk.moved;
      if (!move_kernel_chunk(l)) break;
      moved = true;
      taken += l.chunk.active ? l.chunk.moved - before : 0;
      continue;
    }
    if (l.chunk.active && l.in.size() >= mark.size()) {
      finish_kernel_chunk(l);
      continue;
    }
    if (!l.chunk.active) {
      handle_messages(l);
      if (start_kernel_chunk(l)) continue;
    }
    // Between chunks only the token and the next header are read, so that
    // the next chunk's bytes stay on the link for the kernel to move.
    const std::size_t look = header_bytes - 1 + mark.size() + (l.chunk.active ? mark.size() : 0);
    const std::size_t want = !l.keep_buffered && l.in.size() < look ? look - l.in.size() : most_per_read;
    char* into = l.in.reserve(want);
    const ssize_t got = ::recv(l.fd, into, want, 0);
    if (got > 0) {
      l.in.commit(static_cast<std::size_t>(got));
      taken += static_cast<std::uint64_t>(got);
      moved = true;
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    close_link(l);
  }
  if (l.fd >= 0 && !l.chunk.active) handle_messages(l);
  return moved;
}

}  // namespace oxel::media
