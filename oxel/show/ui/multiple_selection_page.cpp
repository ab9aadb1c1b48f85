// The Clip Editor's page for several selected clips: the choice of absolute
// or relative edits, and one cell per selected clip showing that clip's value
// of the property edited last on the shared page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/clip_editor_ids.h"
#include "oxel/show/ui/layer_interface.h"

namespace oxel::show {
namespace {

using namespace clip_editor_ids;

// Fills the page in two stages. The build method makes a fixed frame once: two mode toggles, a
// line and an empty grid. The update method then sets the toggles from relative_edit, empties the
// grid and makes one cell per selected clip. What a cell shows depends on
// multiple_selection_item_id: the matching control is looked up on the shared page and serves as a
// template for an anonymous copy holding that clip's own value. Updating does nothing until the
// frame and the shared page both exist.
constexpr int multiple_selection_page = -2;
constexpr int grid_offset = 240;

// Both ends count as inside: offset 50643011 lies in the range 50643004 to 50643011, while
// 50643012 does not.
bool in_range(int offset, int first, int last) { return offset >= first && offset <= last; }

// The single-parameter sliders whose cells show the clip's parameter.
bool is_parameter_slider_item(int offset) {
  // Passing this test is not enough to get a slider: the caller also needs exactly one parameter
  // id for the offset, or the cell keeps only its name.
  return offset == opacity_offset || in_range(offset, 50643004, 50643011) || in_range(offset, 50643013, 50643017) ||
         in_range(offset, 50643019, 50643025) || offset == 50643045 || offset == 50643046 ||
         in_range(offset, 50643048, 50643050);
}

// A copy of the template slider (text, size, range), anonymous, at `value`.
void add_slider_copy(oglui::container& cell, const oglui::slider* templ, double value) {
  // The template is null when the shared page has no such item; the cell then stays without a
  // control, and the other cells are still built.
  if (templ == nullptr) return;
  // The copy takes invalid_id in place of the template's id, so the same control can be repeated
  // in many cells without several items claiming one id.
  auto* copy = new oglui::slider(templ->get_label(), oglui::invalid_id, value, templ->get_min_value(),
                                 templ->get_max_value());
  copy->set_size(templ->get_width(), templ->get_height());
  copy->set_value(value, true);
  cell.add_item(copy);
}

// Works as the plain slider copy does, but the value is a time given in frames, converted to
// double by the caller.
void add_time_copy(oglui::container& cell, const oglui::slider_ltc* templ, double frames) {
  if (templ == nullptr) return;
  auto* copy = new oglui::slider_ltc(templ->get_label(), oglui::invalid_id, frames, templ->get_min_value(),
                                     templ->get_max_value());
  copy->set_size(templ->get_width(), templ->get_height());
  copy->set_value(frames, true);
  cell.add_item(copy);
}

// Value and limits are pairs here, so one copy shows both the x and the y parameter of a clip.
void add_2d_copy(oglui::container& cell, const oglui::slider_2d* templ, const oglui::vector2d& value) {
  if (templ == nullptr) return;
  auto* copy = new oglui::slider_2d(templ->get_label(), oglui::invalid_id, value, templ->get_min_value(),
                                    templ->get_max_value());
  copy->set_size(templ->get_width(), templ->get_height());
  copy->set_value(value, true);
  cell.add_item(copy);
}

}  // namespace

void layer_interface::build_multiple_selection_properties_w() {
  // The last test makes a repeated call harmless: once the page is registered under its key, a
  // second one is not built.
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(multiple_selection_page) != nullptr) return;
  const int base = ui_id_base;
  auto* page = new oglui::widget("", oglui::invalid_id, true, false, true);
  page->set_margin(0);
  page->set_spacing(0);
  auto* modes = new oglui::widget("", oglui::invalid_id, true, false, true);
  modes->set_layout_mode(1);
  modes->set_spacing(8);
  // The two toggles show opposite states of the single flag relative_edit, so one of them is on
  // and the other off.
  modes->add_item(new oglui::toggle("Absolute", base + absolute_offset, !relative_edit));
  modes->add_item(new oglui::toggle("Relative", base + relative_offset, relative_edit));
  page->add_item(modes);
  page->add_item(new oglui::line(328, 8, 1.0f, false, oglui::invalid_id));
  // The grid gets a real id, unlike the page around it, because each update has to find it again.
  // It stays empty until the first update.
  auto* grid = new oglui::widget("", base + grid_offset, true, false, true);
  grid->set_max_size(360, 100000);
  grid->set_layout_mode(2);
  grid->set_spacing(8);
  page->add_item(grid);
  page_area_w_->add_item(page);
  // Registering the page is what lets the update method find it and what stops the next build
  // call.
  kind_pages_[multiple_selection_page] = page;
}

void layer_interface::update_multiple_selection_properties_w() {
  oglui::container* page = get_kind_page(multiple_selection_page);
  // The shared page is required as well as this one, since the templates for the cells come from
  // it.
  if (!has_window() || page == nullptr || data_ == nullptr || shared_page_w_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (!OXEL_ASSERT(seq != nullptr, "current_seq != 0")) return;
  const int base = ui_id_base;
  // The cast relies on the lookup being asked for type_toggle; the type argument and the cast must
  // be changed together.
  auto* absolute = static_cast<oglui::toggle*>(page->find_item(base + absolute_offset, oglui::type_toggle));
  auto* relative = static_cast<oglui::toggle*>(page->find_item(base + relative_offset, oglui::type_toggle));
  if (absolute != nullptr && relative != nullptr) {
    absolute->set_value(!relative_edit);
    relative->set_value(relative_edit);
  }
  oglui::container* grid = oglui::as_container(page->find_item(base + grid_offset, oglui::type_widget));
  if (!OXEL_ASSERT(grid != nullptr, "grid_w != 0")) return;
  // Old cells go first; without this, each update would append another full set below the previous
  // one. With no clip selected the grid simply stays empty.
  grid->delete_all_items(false);
  // This is an offset without the id base, which is why it can be compared with the case labels
  // directly while the template lookup adds the base.
  const int n = multiple_selection_item_id;
  const auto templ = [&](int offset, int type) { return shared_page_w_->find_item(base + offset, type); };
  const auto slider_of = [&](int offset) {
    return static_cast<const oglui::slider*>(templ(offset, oglui::type_slider));
  };
  for (const std::shared_ptr<layer_container>& clip : seq->get_selected_containers()) {
    auto* cell = new oglui::widget(clip->get_name(), oglui::invalid_id, true, true, true);
    cell->set_margin(8);
    cell->set_min_size(160, 32);
    grid->add_item(cell);
    const auto time_copy = [&](int offset, std::int64_t frames) {
      add_time_copy(*cell, static_cast<const oglui::slider_ltc*>(templ(offset, oglui::type_slider_ltc)),
                    static_cast<double>(frames));
    };
    // Stored positions are fractions with 0.5 in the middle, shown as percent from the centre: 0.5
    // gives 0, 0.75 gives 25 and 0 gives -50.
    const auto position = [&] {
      add_2d_copy(*cell, static_cast<const oglui::slider_2d*>(templ(position_offset, oglui::type_slider_2d)),
                  oglui::vector2d(100.0 * clip->get_default_value(0) - 50.0, 100.0 * clip->get_default_value(1) - 50.0));
    };
    // Sizes are scaled to percent without the shift used for positions: 0.5 gives 50.
    const auto size = [&] {
      add_2d_copy(*cell, static_cast<const oglui::slider_2d*>(templ(size_offset, oglui::type_slider_2d)),
                  oglui::vector2d(100.0 * clip->get_default_value(2), 100.0 * clip->get_default_value(3)));
    };
    // The end shown for a clip is start plus length: a start of 100 frames and a length of 50 give
    // 150.
    const std::int64_t start = clip->start.to_frames(), length = seq->get_clip_span(*clip).length().to_frames();
    switch (n) {
      case auto_cross_mix_offset: add_slider_copy(*cell, slider_of(n), clip->state.cd); break;
      case auto_fade_in_offset: add_slider_copy(*cell, slider_of(n), clip->state.fi); break;
      case auto_fade_out_offset: add_slider_copy(*cell, slider_of(n), clip->state.fo); break;
      case preload_time_offset: add_slider_copy(*cell, slider_of(n), clip->state.pt); break;
      case slide_show_offset: add_slider_copy(*cell, slider_of(n), clip->state.ad); break;
      case blend_func_offset: {
        // Modes count from 1 and the names from 0, so mode 1 shows names[0]. A mode of 0, or one
        // above the number of names, gives an empty label instead of reading outside the list.
        const int mode = static_cast<int>(clip->get_default_value(4));
        const std::vector<std::string>& names = get_blend_function_names();
        cell->add_item(new oglui::label(
            mode >= 1 && mode <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(mode - 1)] : "",
            oglui::invalid_id));
        break;
      }
      case in_slider_offset:
      // A button has no value to copy, so the button and the slider both use the slider as
      // template.
      case in_button_offset: time_copy(in_slider_offset, start); break;
      case duration_slider_offset: time_copy(duration_slider_offset, length); break;
      case out_slider_offset:
      case out_button_offset: time_copy(out_slider_offset, start + length); break;
      case position_offset: position(); break;
      case size_offset: size(); break;
      // A reset changes position and size together, so the cell shows both controls.
      case geometry_reset_offset:
        position();
        size();
        break;
      case resize_toggle_offset:
        if (const auto* t = static_cast<const oglui::toggle*>(templ(n, oglui::type_toggle))) {
          // The parameter is stored as a number and read as a switch: 0.5 and above is on, 0.49 is
          // off.
          auto* copy = new oglui::toggle(t->get_label(), oglui::invalid_id, clip->get_default_value(141) >= 0.5);
          copy->set_size(t->get_width(), t->get_height());
          cell->add_item(copy);
        }
        break;
      default:
        if (is_parameter_slider_item(n)) {
          const std::vector<std::int64_t> ids = get_item_parameter_ids(n);
          // This leaves the switch, not the loop, so the remaining clips still get their cells.
          if (ids.size() != 1) break;
          // The parameter's state supplies the display offset and scale, so a clip without it, or
          // without a default keyframe, gets no slider.
          const parameter_entry* state = clip->find_parameter_state(ids.front());
          if (!OXEL_ASSERT(state != nullptr && clip->has_default_keyframe(ids.front()), "dkf != 0 && kfi != 0"))
            break;
          // The offset is added before scaling: a stored 0.25 with offset -0.5 and scale 100 would
          // show -25. Swapping the two steps would change the result.
          add_slider_copy(*cell, slider_of(n),
                          (clip->get_default_value(ids.front()) + state->display_offset) * state->display_scale);
        }
        break;
    }
  }
}

}  // namespace oxel::show
