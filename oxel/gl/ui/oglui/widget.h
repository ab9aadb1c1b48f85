#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

// The toolkit's window: a container registered as a floating top-level window
// or used as a plain box inside other containers. Its look and behaviour are
// the container's, chosen by the constructor's flags.
class widget : public container {
 public:
  // A fixed widget has no close and no minimise button.
  widget(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
         const vector2i& position = vector2i(0, 0));

  int get_type() const override;
  // A null item is ignored without a report.
  void add_item(item* it) override;
  // The <widget> element: the container record nested in <container_widget>.
  void write(std::ostream& out) const override;
  // Reads a <widget> element, or a bare <container> record as older files
  // have it; any other element is left in the stream.
  void read(std::istream& in) override;
};

}  // namespace oxel::oglui
