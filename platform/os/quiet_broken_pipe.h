#pragma once

#include <signal.h>

namespace platform::os {

// A write to a socket or pipe whose reader is gone raises SIGPIPE, which
// would end the process. While this object lives the calling thread has
// SIGPIPE blocked, so the write only fails with EPIPE, and threads started
// meanwhile (e.g. a sound server's client thread) keep it blocked; a SIGPIPE
// raised meanwhile is taken before the mask is restored.
class quiet_broken_pipe {
 public:
  quiet_broken_pipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~quiet_broken_pipe() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{};
      sigtimedwait(&pipe_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  quiet_broken_pipe(const quiet_broken_pipe&) = delete;
  quiet_broken_pipe& operator=(const quiet_broken_pipe&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

}  // namespace platform::os
