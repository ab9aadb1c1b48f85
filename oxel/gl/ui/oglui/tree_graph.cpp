// The graph's model queries, view, events and record.
#include "oxel/gl/ui/oglui/tree_graph.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "oxel/gl/ui/oglui/base_element.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/tree_graph_internal.h"

namespace oxel::oglui {
namespace {

constexpr const char* tree_graph_source = "oxel/gl/ui/oglui/tree_graph_impl";

struct pointd {
  double x, y;
};

// Point at t of a cubic curve whose inner control points lie a quarter of the width and two thirds
// of the height in from each end, which gives the links their S shape. From (0, 0) to (40, 30)
// they are (10, 20) and (30, 10), so t = 0.5 gives (20, 15).
pointd bezier(const vector2i& p0, const vector2i& p3, double t) {
  const double dx = p3.x() - p0.x(), dy = p3.y() - p0.y();
  const pointd a{static_cast<double>(p0.x()), static_cast<double>(p0.y())};
  const pointd b{a.x + dx / 4.0, a.y + 2.0 * dy / 3.0};
  const pointd d{static_cast<double>(p3.x()), static_cast<double>(p3.y())};
  const pointd c{d.x - dx / 4.0, d.y - 2.0 * dy / 3.0};
  const double u = 1.0 - t;
  const double w0 = u * u * u, w1 = 3.0 * u * u * t, w2 = 3.0 * u * t * t, w3 = t * t * t;
  return {w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y};
}

}  // namespace

namespace detail {

// Takes about one sample per pixel of the straight distance, both ends included: (0, 0) to (3, 4)
// gives n = 5 and six samples. Hit tests and drawing share these samples, so what can be clicked
// is what is seen.
std::vector<std::pair<double, double>> sample_link_curve(const vector2i& from, const vector2i& to) {
  const double dx = to.x() - from.x(), dy = to.y() - from.y();
  const int n = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  std::vector<std::pair<double, double>> samples;
  samples.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    // Equal end points give n = 0; using t = 0 then avoids dividing by zero and still yields one
    // sample.
    const pointd p = bezier(from, to, n == 0 ? 0.0 : static_cast<double>(i) / n);
    samples.emplace_back(p.x, p.y);
  }
  return samples;
}

}  // namespace detail

tree_graph::tree_graph(const std::string& name, int id)
    : container(name, id, true, false, false, vector2i(0, 0)) {
  margin_ = 0;
  update_layout();
  spacing_ = 0;
  update_layout();
  pending_box_.visible_ = false;
  set_max_size_pair(canvas_size_);
}

int tree_graph::get_type() const { return type_tree_graph; }

void tree_graph::set_size(int width, int height) {
  // The base call comes first because clamp_view reads the new width and height.
  container::set_size(width, height);
  clamp_view();
}

void tree_graph::set_size_pair(const vector2i& size) { set_size(size.x(), size.y()); }

// Pointers handed out earlier by find_box, find_link and the other lookups dangle after this. The
// pending box, the view and the zoom are kept.
void tree_graph::clear() {
  boxes_.clear();
  links_.clear();
  delete_all_items(true);
}

void tree_graph::set_pending_box(const tree_graph_box& box) {
  pending_box_ = box;
  // The copy starts hidden whatever the given box says; draw_items skips it until visible_ is set.
  pending_box_.visible_ = false;
}

// The first box with the id wins, whereas slot_position takes the last, so ids need to be unique
// for the two to agree. The pointer leads into boxes_ and may dangle once a box is added.
tree_graph_box* tree_graph::find_box(int id) {
  for (tree_graph_box& box : boxes_)
    if (box.id_ == id) return &box;
  return nullptr;
}

tree_graph_box* tree_graph::find_box_at(const vector2i& point, int margin) {
  // Later boxes are drawn over earlier ones, so searching from the back finds the one on top. The
  // far edges are exclusive: a box at x = 100 and 88 wide takes 100 to 187 with margin 0, and 85
  // to 202 with margin 15.
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
    const vector2i& p = it->position_;
    const vector2i& s = it->size_;
    if (point.x() + margin >= p.x() && point.x() - margin < p.x() + s.x() &&
        point.y() + margin >= p.y() && point.y() - margin < p.y() + s.y())
      return &*it;
  }
  return nullptr;
}

tree_graph_slot* tree_graph::slot_at(const vector2i& point) {
  // Slots sit close to the top and bottom edges and their hit circles reach outside the box, so
  // the box is looked up with a margin. Just the topmost box found is asked, with the point made
  // relative to its corner.
  tree_graph_box* box = find_box_at(point, 15);
  return box ? box->slot_at(point - box->position_) : nullptr;
}

vector2i tree_graph::link_start(const tree_graph_link& link) {
  return slot_position(1, link.source_box_id_, link.source_slot_id_);
}

vector2i tree_graph::link_end(const tree_graph_link& link) {
  return slot_position(0, link.target_box_id_, link.target_slot_id_);
}

vector2i tree_graph::slot_position(int kind, int box_id, int slot_id) {
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
    if (it->id_ == box_id) return kind == 0 ? it->input_position(slot_id) : it->output_position(slot_id);
  return vector2i(-1, -1);
}

tree_graph_link* tree_graph::find_link(int id) {
  for (tree_graph_link& link : links_)
    if (link.id_ == id) return &link;
  return nullptr;
}

// Compares squared distances to the curve samples of the valid links and keeps the smallest; on a
// tie the earlier link stays. The limit 36 is 6 squared and exclusive. Distances are in canvas
// pixels, so at zoom 3 the reach is 2 pixels on screen.
tree_graph_link* tree_graph::link_at(const vector2i& point) {
  tree_graph_link* nearest = nullptr;
  double best = std::numeric_limits<double>::max();
  for (tree_graph_link& link : links_) {
    if (!link.valid_) continue;
    const auto samples = detail::sample_link_curve(link_start(link), link_end(link));
    for (const auto& [x, y] : samples) {
      const double d = (x - point.x()) * (x - point.x()) + (y - point.y()) * (y - point.y());
      if (d < best) {
        best = d;
        nearest = &link;
      }
    }
  }
  return best < 36.0 ? nearest : nullptr;
}

// The two corners may come in any order. One curve sample inside the rectangle, edges included, is
// enough to take a link, so it need not lie wholly within. The result follows the order of links_
// and points into it.
std::vector<tree_graph_link*> tree_graph::links_in_rect(const vector2i& a, const vector2i& b) {
  const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
  const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
  std::vector<tree_graph_link*> inside;
  for (tree_graph_link& link : links_) {
    if (!link.valid_) continue;
    const auto samples = detail::sample_link_curve(link_start(link), link_end(link));
    const bool any = std::any_of(samples.begin(), samples.end(), [&](const auto& s) {
      return s.first >= left && s.first <= right && s.second >= top && s.second <= bottom;
    });
    if (any) inside.push_back(&link);
  }
  return inside;
}

std::vector<tree_graph_box*> tree_graph::get_selected_boxes() {
  std::vector<tree_graph_box*> selected;
  for (tree_graph_box& box : boxes_)
    if (box.selected_) selected.push_back(&box);
  return selected;
}

void tree_graph::get_bounds(bool selected_only, vector2i& min_corner, vector2i& max_corner) const {
  const bool any_selected =
      std::any_of(boxes_.begin(), boxes_.end(), [](const tree_graph_box& b) { return b.selected_; });
  // With nothing selected, a request for the selection falls back to all boxes.
  const bool only_selected = selected_only && any_selected;
  bool first = true;
  for (const tree_graph_box& box : boxes_) {
    if (only_selected && !box.selected_) continue;
    // The first box that counts seeds both corners, so the values passed in never mix into the
    // result. Only positions count, not sizes: boxes at (10, 50) and (40, 20) give (10, 20) and
    // (40, 50).
    if (first) {
      min_corner = max_corner = box.position_;
      first = false;
      continue;
    }
    min_corner = vector2i(std::min(min_corner.x(), box.position_.x()), std::min(min_corner.y(), box.position_.y()));
    max_corner = vector2i(std::max(max_corner.x(), box.position_.x()), std::max(max_corner.y(), box.position_.y()));
  }
}

// Tests the boxes' top left corners alone, so a box that starts inside the view and runs out of it
// still counts as inside; bring_boxes_into_view looks at whole rectangles.
bool tree_graph::has_boxes_outside_view() const {
  if (boxes_.empty()) return false;
  vector2i low, high;
  get_bounds(false, low, high);
  const double cx = get_width() / 2, cy = get_height() / 2;
  // The view spreads around the widget centre as the zoom grows. A width of 800 at offset 8000 and
  // zoom 2 shows 7600 to 9200, which is 1600 canvas pixels.
  const double left = view_offset_.x() + cx * (1.0 - zoom_), right = view_offset_.x() + cx * (1.0 + zoom_);
  const double top = view_offset_.y() + cy * (1.0 - zoom_), bottom = view_offset_.y() + cy * (1.0 + zoom_);
  return low.x() < left || high.x() > right || low.y() < top || high.y() > bottom;
}

bool tree_graph::bring_boxes_into_view() {
  if (boxes_.empty()) return false;
  vector2i low = boxes_.front().position_, high = low;
  for (const tree_graph_box& box : boxes_) {
    const vector2i end = box.position_ + box.size_;
    low = vector2i(std::min(low.x(), box.position_.x()), std::min(low.y(), box.position_.y()));
    high = vector2i(std::max(high.x(), end.x()), std::max(high.y(), end.y()));
  }
  // The view shows `zoom_` times its size around its middle, O + S / 2.
  const double shown_w = get_width() * zoom_, shown_h = get_height() * zoom_;
  const double left = view_offset_.x() + get_width() / 2.0 - shown_w / 2.0;
  const double top = view_offset_.y() + get_height() / 2.0 - shown_h / 2.0;
  const bool inside = low.x() >= left && low.y() >= top && high.x() <= left + shown_w && high.y() <= top + shown_h;
  // Boxes spread wider or higher than the view can show would not fit after a move either, so the
  // view stays where it is.
  if (inside || high.x() - low.x() > shown_w || high.y() - low.y() > shown_h) return false;
  // Solves O + S / 2 = (low + high) / 2 for the offset O. For boxes from 1000 to 1400 and a width
  // of 800, O is 800 and the view's middle 1200, whatever the zoom.
  view_offset_ = vector2i((low.x() + high.x() - get_width()) / 2, (low.y() + high.y() - get_height()) / 2);
  clamp_view();
  return true;
}

void tree_graph::set_zoom(double zoom) {
  // The comparison is false for a value that is not a number, so that ends at 1.0 together with
  // everything below 1; a zoom of 40 becomes 25.
  zoom_ = zoom >= 1.0 ? std::min(zoom, static_cast<double>(max_zoom)) : 1.0;
  clamp_view();
}

// Keeps the unzoomed widget rectangle on the canvas: with a canvas of 16000 and a width of 800 the
// offset stays within 0 to 15200. The zoom plays no part, so a zoomed-out view may show space
// beyond the canvas edge.
void tree_graph::clamp_view() {
  // The upper bound comes last, so a widget wider than the canvas gets a negative offset.
  view_offset_.x() = std::min(std::max(view_offset_.x(), 0), canvas_size_.x() - get_width());
  view_offset_.y() = std::min(std::max(view_offset_.y(), 0), canvas_size_.y() - get_height());
}

// A box can go into a link when it has a visible input of the type the link starts from and a
// visible output of the type it ends in, so that both halves would join equal types. A link with a
// missing box or slot at either end is refused.
bool tree_graph::link_can_splice(const tree_graph_box& box, const tree_graph_link& link) {
  tree_graph_box* source_box = find_box(link.source_box_id_);
  tree_graph_box* target_box = find_box(link.target_box_id_);
  tree_graph_slot* source = source_box ? source_box->find_slot(link.source_slot_id_) : nullptr;
  tree_graph_slot* target = target_box ? target_box->find_slot(link.target_slot_id_) : nullptr;
  if (!source || !target) return false;
  const auto has = [](const std::vector<tree_graph_slot>& slots, const std::string& type) {
    return std::any_of(slots.begin(), slots.end(), [&](const tree_graph_slot& s) {
      return s.visible_ && s.type_name_ == type;
    });
  };
  return has(box.inputs_, source->type_name_) && has(box.outputs_, target->type_name_);
}

tree_graph_link* tree_graph::find_splice_link(const tree_graph_box& box) {
  // Takes the first fitting link in the order of links_ that crosses the box, not the nearest one.
  for (tree_graph_link* link : links_in_rect(box.position_, box.position_ + box.size_))
    if (link_can_splice(box, *link)) return link;
  return nullptr;
}

vector2i tree_graph::zoom_point(const vector2i& point) const {
  const vector2i c(get_width() / 2, get_height() / 2);
  // The factor 1 - zoom turns p - (p - c) * k into c + (p - c) * zoom. At zoom 3 and centre 400, k
  // is -2 and the point 410 becomes 430. Add the view offset to get a canvas point.
  const int k = static_cast<int>(1.0 - zoom_);
  return vector2i(point.x() - (point.x() - c.x()) * k, point.y() - (point.y() - c.y()) * k);
}

void tree_graph::clear_selection() {
  for (tree_graph_box& box : boxes_) box.selected_ = false;
  for (tree_graph_link& link : links_) link.selected_ = false;
}

// Reads the selection flags as they stand, so callers change them first. Box ids go in l_value and
// link ids in l_value_ids, both from last to first, so the topmost box leads.
void tree_graph::post_selection_event(int action) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::selection_changed;
  e.mouse_state = action;
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
    if (it->selected_) e.l_value.push_back(it->id_);
  for (auto it = links_.rbegin(); it != links_.rend(); ++it)
    if (it->selected_) e.l_value_ids.push_back(it->id_);
  post_event(std::move(e));
}

// The move travels in a_data and b_data, the splice box and link ids in c_data and d_data. The
// selected box ids follow in l_value, topmost first.
void tree_graph::post_move_event(const vector2i& move, int action, int splice_box_id, int splice_link_id) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::selection_moved;
  e.a_data = move.x();
  e.b_data = move.y();
  e.c_data = splice_box_id;
  e.d_data = splice_link_id;
  e.mouse_state = action;
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
    if (it->selected_) e.l_value.push_back(it->id_);
  post_event(std::move(e));
}

void tree_graph::post_link_event(const tree_graph_link& old_link, const tree_graph_link& new_link) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::connection;
  // The list holds eight numbers, the old link's four and then the new link's four, each as source
  // box, source slot, target box, target slot. Receivers depend on these places.
  for (const tree_graph_link* link : {&old_link, &new_link}) {
    e.l_value.push_back(link->source_box_id_);
    e.l_value.push_back(link->source_slot_id_);
    e.l_value.push_back(link->target_box_id_);
    e.l_value.push_back(link->target_slot_id_);
  }
  post_event(std::move(e));
}

void tree_graph::write(std::ostream& out) const { write_base_element(out, *this, "tree_graph"); }

void tree_graph::read(std::istream& in) {
  // A bare base record stands for the whole element.
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (in >> token && token == "<item>") {
    in.seekg(start);
    item::read(in);
    return;
  }
  // Reading the token may have set the fail or end flag, and seekg does nothing on a failed
  // stream, so the flags are cleared before going back to the start.
  in.clear();
  in.seekg(start);
  read_base_element(in, *this, "tree_graph", tree_graph_source);
}

bool tree_graph::remove_link(int link_id) {
  const auto found = std::find_if(links_.begin(), links_.end(),
                                  [link_id](const tree_graph_link& link) { return link.id_ == link_id; });
  if (found == links_.end()) return false;
  // Erasing shifts the later links down, so pointers into links_ at or after this place must not
  // be used again.
  links_.erase(found);
  return true;
}

}  // namespace oxel::oglui
