#include "oxel/font/system_faces.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

#include "oxel/string_utils.h"

namespace oxel::detail {
namespace {

// Whether `found` is among the families the configuration put into the
// substituted pattern with a binding stronger than weak: the family asked
// and the faces configured as its own (aliases of binding "same" or
// "strong"), not the fallbacks every family gets.
bool named_for_family(FcPattern* substituted, const std::string& found) {
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
    if (string_utils::to_lower(reinterpret_cast<const char*>(value.u.s)) == found) return true;
  }
  return false;
}

struct pattern_deleter {
  void operator()(FcPattern* p) const {
    if (p != nullptr) FcPatternDestroy(p);
  }
};

}  // namespace

system_face find_system_face(const std::string& family) {
  static std::once_flag initialised;
  static bool ready = false;
  std::call_once(initialised, [] { ready = FcInit() == FcTrue; });
  system_face face;
  if (!ready || family.empty()) return face;
  std::unique_ptr<FcPattern, pattern_deleter> pattern(FcPatternCreate());
  if (!pattern) return face;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, pattern_deleter> match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return face;
  face.path = reinterpret_cast<const char*>(file);
  FcChar8* found = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &found) == FcResultMatch)
    face.family = reinterpret_cast<const char*>(found);
  face.substitute = !named_for_family(pattern.get(), string_utils::to_lower(face.family));
  return face;
}

}  // namespace oxel::detail
