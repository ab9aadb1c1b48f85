/*
 * Ties a profiler section to an object's lifetime, keeping the name so that the start and the stop
 * pass the same one.
 */
#include "oxel/monitoring/profiler_scope.h"

#include "oxel/monitoring/profiler_repository.h"
#include "oxel/singleton.h"

namespace oxel::monitoring {

profiler_scope::profiler_scope(std::string name) : name_(std::move(name)) {
  singleton<profiler_repository>::get_instance()->start_profiler(name_);
}

profiler_scope::~profiler_scope() { singleton<profiler_repository>::get_instance()->stop_profiler(name_); }

}  // namespace oxel::monitoring
