#include "oxel/media/fx/fx_gl_registry.h"

#include <algorithm>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

void fx_gl_registry::add(light_fx* fx) {
  if (!contains(fx)) effects_.push_back(fx);
}

void fx_gl_registry::remove(light_fx* fx) {
  const auto found = std::find(effects_.begin(), effects_.end(), fx);
  if (found != effects_.end()) effects_.erase(found);
}

std::vector<light_fx*> fx_gl_registry::find_by_name(const std::string& name) const {
  if (name.empty()) return effects_;
  std::vector<light_fx*> found;
  for (light_fx* fx : effects_)
    if (fx->get_name() == name) found.push_back(fx);
  return found;
}

bool fx_gl_registry::contains(const light_fx* fx) const {
  return std::find(effects_.begin(), effects_.end(), fx) != effects_.end();
}

}  // namespace oxel::media::fx
