#pragma once

#include <string>
#include <vector>

namespace oxel::media::fx {

class light_fx;

// The effects whose GL objects exist, in order of first processing, without
// duplicates. Effects find one another here by display name. It owns none
// of them; main thread only.
class fx_gl_registry {
 public:
  // Appends the effect unless it is listed already.
  void add(light_fx* fx);
  // Removes its first occurrence, keeping the order of the others.
  void remove(light_fx* fx);
  // The listed effects of that display name in order; all of them for "".
  std::vector<light_fx*> find_by_name(const std::string& name) const;
  bool contains(const light_fx* fx) const;

 private:
  std::vector<light_fx*> effects_;
};

}  // namespace oxel::media::fx
