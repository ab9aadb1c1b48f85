#pragma once

#include <functional>

namespace platform::asio {

// RtAudio's JACK backend answers a JACK server that shuts a client down
// (server gone, client thrown out) by closing the stream from a thread of its
// own, without a lock and while the stream's owner may be closing or deleting
// it too. This process therefore registers every JACK shutdown callback itself
// (it defines jack_on_shutdown, which RtAudio's library binds to) and asks the
// watcher first: a watcher that takes the shutdown (the stream is its own)
// closes the stream from its own thread and RtAudio's handler is not called.
// Any other client's callback is passed on unchanged.
//
// The watcher runs on JACK's client thread: it must only record and wake.
// It receives the argument RtAudio gave JACK and answers whether it took it.
using jack_shutdown_watcher = std::function<bool(void* callback_argument)>;
void set_jack_shutdown_watcher(jack_shutdown_watcher watcher);

// How many JACK shutdown callbacks went through this process's registration
// (0 would mean RtAudio's library bypassed it).
int jack_shutdown_registrations();

}  // namespace platform::asio
