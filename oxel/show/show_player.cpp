/*
 * Keeps one process-wide player factory behind a mutex; make_player copies it under the lock and
 * calls the copy after release, so a factory may itself call make_player or set_player_factory
 * without deadlock.
 */
#include "oxel/show/show_player.h"

#include <mutex>

#include "oxel/show/media_show_player.h"

namespace oxel::show {

namespace {
std::mutex factory_mutex;
player_factory& installed_factory() {
  static player_factory factory;
  return factory;
}
}  // namespace

std::unique_ptr<show_player> make_player(int option) {
  player_factory factory;
  {
    std::lock_guard lock(factory_mutex);
    factory = installed_factory();
  }
  if (factory) {
    if (auto player = factory(option)) return player;
  }
  return std::make_unique<media_show_player>(option);
}

void set_player_factory(player_factory factory) {
  std::lock_guard lock(factory_mutex);
  installed_factory() = std::move(factory);
}

}  // namespace oxel::show
