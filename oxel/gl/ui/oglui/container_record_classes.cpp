// The classes a container record can hold as children, by the tag that opens
// their record. A class joins with one line in the table (and its header).
#include <array>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/item_factory.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/list_row_record.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"

namespace oxel::oglui {
namespace {

// A visible widget without a title bar that cannot be dragged: what nested
// containers are rebuilt as.
item* make_plain_widget() { return new widget("", invalid_id, true, false, true); }

// A row read inside a list (or inside one of its row widgets) joins the
// list's rows; any other container takes none.
bool place_list_row(container& parent, item* row) {
  if (parent.get_type() != type_list && !dynamic_cast<detail::list_row_record*>(&parent)) return false;
  parent.add_item(row);
  return true;
}

item* make_default_button() { return new button("default button", invalid_id); }

const std::array known_classes{
    item_class{"<button>", make_default_button},
    item_class{"<label>", [] () -> item* { return new label("", invalid_id); }},
    item_class{"<icon>", [] () -> item* { return new icon("", invalid_id); }},
    item_class{"<list>", [] () -> item* { return new list("", invalid_id, true, false, true); }},
    item_class{"<combo>", [] () -> item* { return new combo("", invalid_id); }},
    item_class{"<slider_2d>", [] () -> item* {
      return new slider_2d("", invalid_id, vector2d(0.0, 0.0), vector2d(0.0, 0.0), vector2d(1.0, 1.0));
    }},
    item_class{"<toggle>", [] () -> item* { return new toggle("", invalid_id, false); }},
    item_class{"<slider_ltc>", [] () -> item* { return new slider_ltc("", invalid_id, 0.0, 0.0, 100.0); }},
    item_class{"<slider>", [] () -> item* { return new slider("", invalid_id, 0.0, 0.0, 100.0); }},
    item_class{"<pan_zoom_slider>", [] () -> item* { return new pan_zoom_slider(invalid_id, 0.0, 1.0, 0.0, 1.0); }},
    item_class{"<color_picker>", [] () -> item* { return new color_picker("", invalid_id); }},
    item_class{"<line>", [] () -> item* { return new line("", invalid_id); }},
    item_class{"<widget>", make_plain_widget},
    item_class{"<widget_gl>", [] () -> item* { return new widget_gl("", invalid_id, true, true, false); }},
    item_class{"<list_item>", [] () -> item* { return new list_item("", -1); }, place_list_row},
    item_class{"<time_bar_widget>", [] () -> item* { return new time_bar_widget(invalid_id); }},
    item_class{"<container>", make_plain_widget},
    item_class{"<item>", make_default_button},
};

}  // namespace

const item_class* find_item_class(const std::string& tag) {
  for (const item_class& known : known_classes)
    if (tag == known.tag) return &known;
  return nullptr;
}

}  // namespace oxel::oglui
