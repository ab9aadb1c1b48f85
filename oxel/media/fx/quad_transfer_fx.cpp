/*
 * Cuts rectangles out of one input texture and draws them, turned, mirrored and resized, as the
 * output of the effect. Panel edits arrive in oglui_callback, which changes the quad list or the
 * fields of one quad, and update_panel carries the members back to the controls; draw_quads reads
 * the same list when it draws. Source rectangles are stored in units of src_res and destinations
 * in units of dst_res, so a resolution edit rescales the quads before it stores the new size. The
 * methods write and read keep this state as text, and read also takes two older quad forms.
 */
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/quad_transfer_fx.h"

#include <GL/glew.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/math/vector_io.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using vector2 = transfer_quad::vector2;

// Panel item offsets after the effect's widget id base.
enum offset : int {
  // build_panel and update_panel add these values to the widget id base and oglui_callback
  // subtracts the base again, so one value has to mean the same control in all three.
  o_column = 1, o_list_group = 2, o_options = 3, o_add = 4, o_delete = 5, o_render_lock = 6, o_output_lock = 7,
  o_offset = 8, o_render = 9, o_output = 11, o_source_position = 13, o_source_size = 15,
  o_destination_position = 17, o_destination_size = 19, o_orientation = 21, o_flip = 22, o_flop = 23,
  o_quads = 24, o_source = 25, o_destination = 26,
};

// The toolkit's layout modes: children side by side, or stacked top to bottom.
constexpr int row_layout = 1;
constexpr int column_layout = 0;
constexpr int add_style = 60;
constexpr int delete_style = 64;
constexpr int row_delete_icon_style = 23;
constexpr int list_row_width = 120;
// The controls' width: narrower than the toolkit's default, so that the two
// columns of the panel fit beside the effect list of the FX Stack page.
constexpr int control_width = 100;

// Toolkit event kinds of the quad list.
constexpr int row_removed = 0;
constexpr int row_renamed = 7;
constexpr int row_selected = 13;
constexpr int row_dropped = 14;

const char* const reader = "oxel/media/fx/quad_transfer_fx";

// Corner numbers run around the rectangle. The double modulo also accepts negative numbers: C++
// gives -1 % 4 as -1, which plus 4 becomes corner 3.
vector2 corner_of(const vector2& p, const vector2& s, int corner) {
  switch (((corner % 4) + 4) % 4) {
    case 1: return {p.x() + s.x(), p.y()};
    case 2: return {p.x() + s.x(), p.y() + s.y()};
    case 3: return {p.x(), p.y() + s.y()};
    default: return p;
  }
}

std::string quad_name(std::int32_t id) { return "Q " + std::to_string(id); }

// The decimal value of a text, 0 when it does not parse.
std::int32_t parse_id(const std::string& text) {
  // Parsing stops at the first character that is no digit, so "12abc" gives 12. A number too large
  // for 32 bits reports an error and gives 0.
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

// Whether the text is a whole decimal number, as the panel writes a quad's id.
bool is_quad_id(const std::string& text) {
  // Stricter than parse_id: the end pointer must reach the end of the text, so "12" passes while
  // "12abc" and " 12" do not. The delete case relies on this to tell a quad id from some other
  // string id.
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

void check_close(std::istream& in, const char* tag) { block_reading::expect_close(in, tag); }

void read_pair(std::istream& in, vector2& v, const char* close) {
  math::read_vector2(in, v);
  check_close(in, close);
}

template <typename T>
void read_value(std::istream& in, T& v, const char* close) {
  in >> v;
  check_close(in, close);
}

void read_flag(std::istream& in, bool& v, const char* close) {
  // A word that is no number makes the flag false, because a failed extraction stores 0. When the
  // stream has failed before this call nothing is stored, and the flag keeps the value it came in
  // with.
  int value = v ? 1 : 0;
  in >> value;
  v = value != 0;
  check_close(in, close);
}

// The name lines of a "<quad_v2>" entry, after its "<name>" token: the rest
// of that line, then lines until one is not empty or the stream ends.
void read_name(std::istream& in, std::string& name) {
  // Names are read by line because they may hold spaces: ">>" would split "Q 1" in two. The first
  // getline gets what is left of the "<name>" line, normally empty, and the loop steps over it.
  std::string line;
  while (std::getline(in, line)) {
    // Text with CRLF line ends leaves a carriage return on each line, which would make a blank
    // line look filled and end up in the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  // An empty name is written as a blank line, so the next line that is not empty is the closing
  // tag itself. It is consumed by then, hence the return without another check for it.
  if (line.empty() || line == "</name>") {
    name.clear();
    return;
  }
  name = xml_utils::unescape_text(line);
  check_close(in, "</name>");
}

// A "<quad_v2>" entry after its token; false when its closing tag is missing.
bool read_quad_v2(std::istream& in, transfer_quad& q) {
  std::string token;
  // Fields may come in any order, and a missing one keeps the value q already has. Unknown tokens
  // are stepped over one word at a time.
  while (in >> token && token != "</quad_v2>") {
    if (token == "<s_pos>") read_pair(in, q.s_pos, "</s_pos>");
    else if (token == "<s_size>") read_pair(in, q.s_size, "</s_size>");
    else if (token == "<d_pos>") read_pair(in, q.d_pos, "</d_pos>");
    else if (token == "<d_size>") read_pair(in, q.d_size, "</d_size>");
    else if (token == "<rot>") read_value(in, q.rot, "</rot>");
    else if (token == "<flip>") read_flag(in, q.flip, "</flip>");
    else if (token == "<flap>") read_flag(in, q.flap, "</flap>");
    else if (token == "<id>") read_value(in, q.id, "</id>");
    else if (token == "<name>") read_name(in, q.name);
  }
  return block_reading::closes(xml_utils::token_met(in, token), "</quad_v2>");
}

template <typename T>
T* find_typed(oglui::container& panel, int id, int type) {
  // Gives null both when the panel has no such item and when the item is of another class, so
  // callers can skip controls that were not built.
  return dynamic_cast<T*>(panel.find_item(id, type));
}

void set_slider_2d(oglui::container& panel, int id, const vector2& value, const vector2& max) {
  if (auto* s = find_typed<oglui::slider_2d>(panel, id, oglui::type_slider_2d)) {
    s->set_max_value(oglui::vector2d(max.x(), max.y()));
    s->set_value(oglui::vector2d(value.x(), value.y()), true);
  }
}

template <typename T>
std::unique_ptr<T> narrow(std::unique_ptr<T> control) {
  // Only the width changes. Ownership passes in and out again, so the call can wrap a make_unique
  // directly.
  control->set_size(control_width, control->get_height());
  return control;
}

std::unique_ptr<oglui::slider_2d> make_slider_2d(const std::string& label, int id, const vector2& value,
                                                 const vector2& max) {
  return narrow(std::make_unique<oglui::slider_2d>(label, id, oglui::vector2d(value.x(), value.y()),
                                                   oglui::vector2d(0.0, 0.0), oglui::vector2d(max.x(), max.y())));
}

std::unique_ptr<oglui::widget> make_group(const std::string& name, int id, int layout) {
  auto group = std::make_unique<oglui::widget>(name, id, true, false, true);
  group->set_layout_mode(layout);
  return group;
}

}  // namespace

// move_quad shifts quads through the list with this, so a field added to transfer_quad has to be
// added here too; otherwise its value would stay at the old row while the rest of the quad moves.
void transfer_quad::swap(transfer_quad& other) noexcept {
  std::swap(name, other.name);
  std::swap(id, other.id);
  std::swap(s_pos, other.s_pos);
  std::swap(s_size, other.s_size);
  std::swap(d_pos, other.d_pos);
  std::swap(d_size, other.d_size);
  std::swap(rot, other.rot);
  std::swap(flip, other.flip);
  std::swap(flap, other.flap);
}

// Mirroring starts from the opposite edge and walks back with a negative size. With x position 2
// and width 3, flip gives position 5 and width -3: corner 0 lands at x = 5 and corner 1 at x = 2,
// over the same area.
transfer_quad::vector2 transfer_quad::get_destination_corner(int corner) const {
  vector2 p = d_pos;
  vector2 s = d_size;
  if (flip) {
    p.x() += s.x();
    s.x() = -s.x();
  }
  if (flap) {
    p.y() += s.y();
    s.y() = -s.y();
  }
  return corner_of(p, s, corner);
}

// Turning is done by shifting which source corner is fetched, while the destination rectangle
// stays as it is. With rot 1, destination corner 3 takes source corner 4, which wraps to 0.
transfer_quad::vector2 transfer_quad::get_source_corner(int corner) const {
  return corner_of(s_pos, s_size, corner + rot);
}

// A new effect starts with one selected quad, id 1 and name "Q 1". The list is empty at this point
// and both resolutions are 1 by 1, so the quad maps the whole input onto the whole output.
quad_transfer_fx::quad_transfer_fx() : light_fx(get_display_name(), "quad_transfer_fx", 1) { add_quad(); }

quad_transfer_fx::~quad_transfer_fx() = default;

// After a removal the selected index may lie past the end and moves to the last quad: index 2 with
// two quads left becomes 1. An empty list gives -1, which get_selected_quad takes as no selection.
void quad_transfer_fx::clamp_current() {
  const int count = static_cast<int>(quads.size());
  if (current >= count) current = count - 1;
}

// The id and name the quad brings along are overwritten, so a copy does not share its original's
// id. The counter goes up and is not lowered by a removal: after next_id 3 the new quad is 4, "Q
// 4", even if quad 3 is gone.
void quad_transfer_fx::append_quad(transfer_quad quad) {
  ++next_id;
  quad.id = next_id;
  quad.name = quad_name(next_id);
  quads.push_back(std::move(quad));
  current = static_cast<std::int32_t>(quads.size()) - 1;
}

void quad_transfer_fx::add_quad() {
  if (const transfer_quad* selected = get_selected_quad()) {
    // The quad is copied into the by-value parameter before the list grows. A reference into the
    // vector would dangle if push_back reallocated.
    append_quad(*selected);
  } else {
    transfer_quad q;
    q.s_size = src_res;
    q.d_size = dst_res;
    append_quad(std::move(q));
  }
  update_panel();
}

// An unknown id leaves the list as it is. The loop must end right after erase, which invalidates
// the iterator.
void quad_transfer_fx::remove_quad_by_id(std::int32_t id) {
  for (auto it = quads.begin(); it != quads.end(); ++it) {
    if (it->id != id) continue;
    quads.erase(it);
    break;
  }
  clamp_current();
  update_panel();
}

// An index outside the list removes nothing. The selection is kept as an index, so removing a row
// above it makes the following quad the selected one.
void quad_transfer_fx::remove_quad_at(int index) {
  if (index >= 0 && index < static_cast<int>(quads.size())) quads.erase(quads.begin() + index);
  clamp_current();
  update_panel();
}

// With duplicate ids the first in list order wins. The pointer leads into the vector and is good
// only until the list grows, shrinks or is reordered.
transfer_quad* quad_transfer_fx::find_quad(std::int32_t id) {
  for (transfer_quad& q : quads)
    if (q.id == id) return &q;
  return nullptr;
}

// Any index outside the list, -1 included, means that nothing is selected; callers have to handle
// null.
transfer_quad* quad_transfer_fx::get_selected_quad() {
  if (current < 0 || current >= static_cast<int>(quads.size())) return nullptr;
  return &quads[static_cast<std::size_t>(current)];
}

// Neighbouring swaps carry the quad to its place and keep the order of the others. In A B C D,
// from 3 to 1 gives A D B C. Downwards the loop stops one short, because the quad's own row closes
// up: from 1 to 3 gives A C B D. The value `to` may equal the count, which means the end of the
// list.
void quad_transfer_fx::move_quad(int from, int to) {
  const int count = static_cast<int>(quads.size());
  if (from < 0 || from >= count || to < 0 || to > count || from == to) return;
  if (from > to) {
    for (int i = from; i > to; --i) quads[static_cast<std::size_t>(i)].swap(quads[static_cast<std::size_t>(i - 1)]);
  } else {
    for (int i = from; i < to - 1; ++i) quads[static_cast<std::size_t>(i)].swap(quads[static_cast<std::size_t>(i + 1)]);
  }
}

// Position and size are scaled together so that a quad keeps its share of the picture. Going from
// a source width of 1 to 200, a position of 0.25 becomes 50, still a quarter of the way across.
void quad_transfer_fx::rescale_quads(double sx, double sy, double dx, double dy) {
  for (transfer_quad& q : quads) {
    q.s_pos.x() *= sx;
    q.s_size.x() *= sx;
    q.s_pos.y() *= sy;
    q.s_size.y() *= sy;
    q.d_pos.x() *= dx;
    q.d_size.x() *= dx;
    q.d_pos.y() *= dy;
    q.d_size.y() *= dy;
  }
}

void quad_transfer_fx::render(int width, int height) {
  init_gl_resources();
  draw_quads(width, height);
}

void quad_transfer_fx::draw_quads(int /*width*/, int /*height*/) {
  // draw_quads is public, so the resources are prepared here too and a direct call does not depend
  // on render.
  init_gl_resources();
  const auto& inputs = get_inputs();
  // Without a valid first input the method returns before the clear, so the framebuffer keeps its
  // content.
  if (inputs.empty() || !inputs[0].is_valid()) return;
  const gl::texture_rectangle& input = inputs[0];
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  // Source corners in render units address the whole input; the flag of an
  // input stored top row last turns its rows over.
  const double tw = input.get_width();
  const double th = input.get_height();
  const bool flipped = input.get_flip();
  // Rectangle textures are addressed in texels, not from 0 to 1, hence the factors tw and th. With
  // src_res 1 by 1 and a 200 by 100 input, (0.5, 0.25) gives texel (100, 25), or (100, 75) when
  // the input is flipped.
  const auto texel = [&](const vector2& s) {
    const double u = s.x() / src_res.x();
    const double v = s.y() / src_res.y();
    return std::array<float, 2>{static_cast<float>(u * tw), static_cast<float>((flipped ? 1.0 - v : v) * th)};
  };
  // Destinations live in the effect's unit output square.
  glMatrixMode(GL_PROJECTION);
  // Both matrix stacks are saved and restored below, so the caller's transforms survive the
  // drawing. Each pop has to happen under the matrix mode of its push.
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const GLuint name = input.get_id();
  for (const transfer_quad& stored : quads) {
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    // The offset is applied to a copy, so the stored quad does not grow from frame to frame.
    transfer_quad q = stored;
    // A positive offset widens the piece by that amount on all four sides, in output units.
    // Position 0.2 and size 0.5 with offset 0.1 become 0.1 and 0.7, so the right edge moves from
    // 0.7 to 0.8.
    q.d_pos -= vector2(dst_offset, dst_offset);
    q.d_size += vector2(2.0 * dst_offset, 2.0 * dst_offset);
    glBegin(GL_TRIANGLE_STRIP);
    // A strip needs its corners in zigzag order: 0, 3, 1 and then 3, 1, 2 are two triangles that
    // share a diagonal and fill the rectangle. In the order 0, 1, 2, 3 they would overlap and
    // leave a gap.
    for (const int corner : {0, 3, 1, 2}) {
      const std::array<float, 2> t = texel(q.get_source_corner(corner));
      const vector2 d = q.get_destination_corner(corner);
      glTexCoord2f(t[0], t[1]);
      // Dividing by dst_res brings output units into the unit square set up by glOrtho, which is
      // why the pixel size of the target is not needed here.
      glVertex2f(static_cast<float>(d.x() / dst_res.x()), static_cast<float>(d.y() / dst_res.y()));
    }
    glEnd();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glColor4f(1, 1, 1, 1);
}

// The reader splits the text with ">>", so the blanks between tags and values are part of the
// format: without them a tag and its value would arrive as one token.
void quad_transfer_fx::write(std::ostream& out) const {
  const auto v2 = [&out](const vector2& v) { math::write_vector2(out, v); };
  out << "<quad_transfer_fx>\n";
  out << "<src_res> ";
  v2(src_res);
  out << " </src_res>\n<dst_res> ";
  v2(dst_res);
  out << " </dst_res>\n";
  // A NaN or infinite offset is saved as 0, since stream extraction does not read "nan" or "inf"
  // back as a number.
  out << "<dst_offset> " << (std::isfinite(dst_offset) ? dst_offset : 0.0f) << " </dst_offset>\n";
  out << "<current> " << current << " </current>\n";
  out << "<render_lock> " << (render_lock ? 1 : 0) << " </render_lock>\n";
  out << "<output_lock> " << (output_lock ? 1 : 0) << " </output_lock>\n";
  // The counter goes out before the list because read gives new ids to entries without one while
  // it reads the list, and those have to continue from the saved counter.
  out << "<next_id> " << next_id << " </next_id>\n";
  out << "<quads> " << quads.size() << "\n";
  for (const transfer_quad& q : quads) {
    out << " <quad_v2>\n<s_pos> ";
    v2(q.s_pos);
    out << " </s_pos> <s_size> ";
    v2(q.s_size);
    out << " </s_size> <d_pos> ";
    v2(q.d_pos);
    out << " </d_pos> <d_size> ";
    v2(q.d_size);
    out << " </d_size> ";
    out << "<rot> " << q.rot << " </rot> <flip> " << (q.flip ? 1 : 0) << " </flip> <flap> " << (q.flap ? 1 : 0)
        << " </flap> ";
    // The name stands on a line of its own because read_name takes it with getline, blanks
    // included. Escaping keeps markup characters in a name from being taken for tags.
    out << "<name>\n" << xml_utils::escape_text(q.name) << "\n</name> <id>\n" << q.id << "\n</id>  </quad_v2>\n";
  }
  out << " </quads>\n\n</quad_transfer_fx>\n";
}

void quad_transfer_fx::read(std::istream& in) {
  // The old list goes first, even if the opening tag then turns out to be missing; in that case
  // the other members stay as they were.
  quads.clear();
  if (!xml_utils::read_open_tag(in, "quad_transfer_fx")) return;
  const xml_utils::record_scope record = block_reading::effect_record("quad_transfer_fx");
  // The older forms get a fresh id and its name; the selection stays as read.
  const auto append_read = [this](transfer_quad q) {
    q.id = ++next_id;
    q.name = quad_name(q.id);
    quads.push_back(std::move(q));
  };
  std::string token;
  // Settings may come in any order and unknown tokens are skipped. A setting that is absent keeps
  // its present value, since only the list was reset.
  while (in >> token && token != "</quad_transfer_fx>") {
    if (token == "<src_res>") {
      read_pair(in, src_res, "</src_res>");
    } else if (token == "<dst_res>") {
      read_pair(in, dst_res, "</dst_res>");
    } else if (token == "<dst_offset>") {
      read_value(in, dst_offset, "</dst_offset>");
    } else if (token == "<current>") {
      read_value(in, current, "</current>");
    } else if (token == "<render_lock>") {
      read_flag(in, render_lock, "</render_lock>");
    } else if (token == "<output_lock>") {
      read_flag(in, output_lock, "</output_lock>");
    } else if (token == "<next_id>") {
      read_value(in, next_id, "</next_id>");
    } else if (token == "<quads>") {
      // The count is only what the text claims: the list ends at the first
      // read that fails, at "</quads>", and at most at max_read_quads.
      int count = 0;
      bool capped = false;
      if (!(in >> count)) break;
      if (count > max_read_quads) {
        log_warning.begin_message("fx") << "quad_transfer_fx : a list of " << count << " quads is read as its first "
                                        << max_read_quads << log_end;
        count = max_read_quads;
        capped = true;
      }
      // False means that the list has already ended, by its closing tag or by a damaged entry, so
      // the check for "</quads>" below must not consume another token.
      bool list_ok = true;
      for (int n = 0; n < count && list_ok && in; ++n) {
        std::string kind;
        if (!(in >> kind)) break;
        if (kind == "</quads>") {
          list_ok = false;  // fewer quads than claimed: the list closes here
          break;
        }
        if (kind == "<quad_transfer>") {
          std::array<vector2, 8> v;
          // This form stores eight points, four for the source and four for the destination.
          // Points 0 and 2, and 4 and 6, are taken as opposite corners; the other four are read
          // just to move the stream on. Corners (1, 1) and (4, 3) give position (1, 1) and size
          // (3, 2).
          for (vector2& p : v) math::read_vector2(in, p);
          std::string close;
          in >> close;
          if (!block_reading::closes(xml_utils::token_met(in, close), "</quad_transfer>")) {
            list_ok = false;
            break;
          }
          append_read(transfer_quad(v[0], v[2], v[4], v[6]));
        } else if (kind == "<quad>") {
          transfer_quad q;
          math::read_vector2(in, q.s_pos);
          math::read_vector2(in, q.s_size);
          math::read_vector2(in, q.d_pos);
          math::read_vector2(in, q.d_size);
          in >> q.rot;
          std::string close;
          in >> close;
          if (!block_reading::closes(xml_utils::token_met(in, close), "</quad>")) {
            list_ok = false;
            break;
          }
          append_read(std::move(q));
        } else if (kind == "<quad_v2>") {
          transfer_quad q;
          const bool closed = read_quad_v2(in, q);
          // A nameless quad is named after its index, not its id: the third entry becomes "Q 2".
          if (q.name.empty()) q.name = quad_name(static_cast<std::int32_t>(quads.size()));
          // The default -1 marks an entry that brought no id. A saved id is kept, because names
          // and ids of this form are restored as they were.
          if (q.id == -1) q.id = ++next_id;
          if (!closed) {
            list_ok = false;
            break;
          }
          quads.push_back(std::move(q));
        }
        // Any other token is skipped and counts as an entry.
      }
      // After a capped list the entries beyond the limit are still in the stream. They are read
      // and dropped up to the closing tag, so that the outer loop does not take them for settings.
      if (list_ok && capped) {
        std::string rest;
        while (in >> rest && rest != "</quads>") {
        }
      } else if (list_ok) {
        check_close(in, "</quads>");
      }
    }
  }
  block_reading::closes(xml_utils::token_met(in, token), "</quad_transfer_fx>");
  // The saved index can be stale if fewer quads were read than saved. With an empty list 0 is out
  // of range as well, and get_selected_quad then returns null.
  if (current < 0 || current >= static_cast<int>(quads.size())) current = 0;
  update_panel();
}

void quad_transfer_fx::build_panel(oglui::container& panel, bool single_column) {
  const int base = get_ui_id_base();
  panel.delete_all_items(false);
  panel.set_layout_mode(column_layout);

  auto scales = make_group("Resolution Scales", oglui::invalid_id, column_layout);
  // Each control is owned by a unique_ptr until release() passes the bare pointer to add_item of
  // its parent, so a parent is filled before it is itself released.
  auto render_lock_box = narrow(std::make_unique<oglui::toggle>("Locked", base + o_render_lock, render_lock));
  auto render_slider = make_slider_2d("render", base + o_render, src_res, src_res);
  render_slider->set_enabled(!render_lock);
  auto output_lock_box = narrow(std::make_unique<oglui::toggle>("Locked", base + o_output_lock, output_lock));
  auto output_slider = make_slider_2d("output", base + o_output, dst_res, dst_res);
  output_slider->set_enabled(!output_lock);
  auto offset_slider =
      narrow(std::make_unique<oglui::slider>("quads offset", base + o_offset, dst_offset, -0.5, 0.5));
  scales->add_item(render_lock_box.release());
  scales->add_item(render_slider.release());
  scales->add_item(output_lock_box.release());
  scales->add_item(output_slider.release());
  scales->add_item(offset_slider.release());

  auto column = make_group("", base + o_column, column_layout);
  auto list_group = make_group("Quads List", base + o_list_group, column_layout);
  auto buttons = make_group("", oglui::invalid_id, row_layout);
  auto add = std::make_unique<oglui::button>("add quad", base + o_add);
  add->set_style(add_style);
  auto del = std::make_unique<oglui::button>("del quad", base + o_delete);
  del->set_style(delete_style);
  buttons->add_item(add.release());
  buttons->add_item(del.release());
  auto rows = std::make_unique<oglui::list>("Quads", base + o_quads, true, false, true);
  rows->set_items_size(list_row_width, oglui::default_item_height);
  rows->set_min_size(list_row_width, oglui::default_item_height);
  rows->set_editable(true);
  rows->set_items_draggable(true);
  list_group->add_item(buttons.release());
  list_group->add_item(rows.release());

  auto options = make_group("Options", base + o_options, column_layout);
  auto source = make_group("Source", base + o_source, column_layout);
  auto destination = make_group("Destination", base + o_destination, column_layout);
  // The controls of a quad are built just when one is selected. Without them update_panel finds
  // nothing under their ids and passes over them.
  if (const transfer_quad* q = get_selected_quad()) {
    options->add_item(new oglui::label("Orientation :", oglui::invalid_id));
    auto orientation = narrow(std::make_unique<oglui::combo>("Orientation", base + o_orientation));
    // The item id is the rot value itself and the label its angle, so id 3 shows "270". Both the
    // selection here and the event value in oglui_callback use the id unconverted.
    for (int n = 0; n < 4; ++n) orientation->add_item(oglui::combo_item(std::to_string(90 * n), n));
    orientation->set_selected_by_id(q->rot);
    options->add_item(orientation.release());
    options->add_item(narrow(std::make_unique<oglui::toggle>("Flip", base + o_flip, q->flip)).release());
    options->add_item(narrow(std::make_unique<oglui::toggle>("Flop", base + o_flop, q->flap)).release());
    source->add_item(make_slider_2d("position", base + o_source_position, q->s_pos, src_res).release());
    source->add_item(make_slider_2d("size", base + o_source_size, q->s_size, src_res).release());
    destination->add_item(make_slider_2d("position", base + o_destination_position, q->d_pos, dst_res).release());
    destination->add_item(make_slider_2d("size", base + o_destination_size, q->d_size, dst_res).release());
  }
  auto inner = make_group("", base + o_column, column_layout);
  inner->add_item(options.release());
  auto pictures = make_group("", oglui::invalid_id, column_layout);
  pictures->add_item(source.release());
  pictures->add_item(destination.release());
  column->add_item(inner.release());
  column->add_item(pictures.release());
  // As high as the filled column: built empty, it would leave the list no room.
  list_group->set_max_size(list_row_width + 40, column->get_size().y());

  if (single_column) {
    panel.add_item(scales.release());
    panel.add_item(list_group.release());
    panel.add_item(column.release());
  } else {
    auto side_by_side = make_group("", oglui::invalid_id, row_layout);
    auto left = make_group("", oglui::invalid_id, column_layout);
    left->add_item(scales.release());
    left->add_item(list_group.release());
    side_by_side->add_item(left.release());
    side_by_side->add_item(column.release());
    panel.add_item(side_by_side.release());
  }
  // The panel has to be attached before the update, which reaches it through panel_ and would
  // otherwise return at once or fill an earlier panel.
  panel_.attach(panel);
  update_panel();
}

void quad_transfer_fx::update_panel() {
  oglui::container* panel = panel_.get();
  if (panel == nullptr) return;
  const int base = get_ui_id_base();
  panel->set_slider_value(base + o_offset, dst_offset, false);
  const transfer_quad* q = get_selected_quad();
  if (q != nullptr) {
    set_slider_2d(*panel, base + o_source_position, q->s_pos, src_res);
    set_slider_2d(*panel, base + o_source_size, q->s_size, src_res);
    set_slider_2d(*panel, base + o_destination_position, q->d_pos, dst_res);
    set_slider_2d(*panel, base + o_destination_size, q->d_size, dst_res);
    if (auto* s = find_typed<oglui::slider_2d>(*panel, base + o_render, oglui::type_slider_2d))
      s->set_value(oglui::vector2d(src_res.x(), src_res.y()), true);
    if (auto* s = find_typed<oglui::slider_2d>(*panel, base + o_output, oglui::type_slider_2d))
      s->set_value(oglui::vector2d(dst_res.x(), dst_res.y()), true);
    if (auto* c = find_typed<oglui::combo>(*panel, base + o_orientation, oglui::type_combo)) c->set_selected_by_id(q->rot);
    panel->set_toggle_value_by_id(base + o_flip, q->flip, false);
    panel->set_toggle_value_by_id(base + o_flop, q->flap, false);
  }
  if (auto* rows = find_typed<oglui::list>(*panel, base + o_quads, oglui::type_list)) {
    // The rows are rebuilt when their number differs from that of the quads, as after adding,
    // removing or loading. With equal numbers the list widget keeps the rows and the selection it
    // has.
    if (rows->get_row_count() != static_cast<int>(quads.size())) {
      rows->clear();
      for (const transfer_quad& each : quads) {
        auto* row = new oglui::list_item(each.name, each.id);
        row->set_style(row_delete_icon_style);
        rows->add_item(row);
      }
      rows->select_item(current);
    }
  }
  const std::string id_text = q != nullptr ? std::to_string(q->id) : std::string();
  // The controls are shared by all quads, so they are stamped with the id of the selected one.
  // Their events bring it back in string_id, and oglui_callback edits that quad. This has to
  // follow every change of selection.
  for (const int group : {o_source, o_destination, o_options})
    if (auto* c = dynamic_cast<oglui::container*>(panel->find_item(base + group, oglui::type_widget)))
      c->set_string_id_recursive(id_text, true, true);
  if (oglui::item* del = panel->find_item(base + o_delete, oglui::type_button)) del->set_string_id(id_text);
}

// The short form of update_panel for a resolution edit: it refreshes the four rectangle sliders
// and their maxima, and does not write to the resolution slider that sent the event.
void quad_transfer_fx::update_selected_sliders() {
  oglui::container* panel = panel_.get();
  const transfer_quad* q = get_selected_quad();
  if (panel == nullptr || q == nullptr) return;
  const int base = get_ui_id_base();
  set_slider_2d(*panel, base + o_source_position, q->s_pos, src_res);
  set_slider_2d(*panel, base + o_source_size, q->s_size, src_res);
  set_slider_2d(*panel, base + o_destination_position, q->d_pos, dst_res);
  set_slider_2d(*panel, base + o_destination_size, q->d_size, dst_res);
}

bool quad_transfer_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& /*changed*/) {
  return oglui_callback(e) != 0;
}

// Works in two stages. The first switch handles the controls that concern the effect or the list
// and returns; whatever it does not know goes on to find its quad, and the second switch changes
// one field of it. An id that neither knows gives 0.
int quad_transfer_fx::oglui_callback(oglui::event& e) {
  const int offset = e.id - get_ui_id_base();
  const int count = static_cast<int>(quads.size());
  // The slider is looked up at the time of the event, since the panel may be gone or rebuilt.
  // Locking disables the resolution slider but leaves its value alone.
  const auto enable = [this](int item_offset, bool on) {
    if (oglui::container* panel = panel_.get())
      if (oglui::item* it = panel->find_item(get_ui_id_base() + item_offset, oglui::type_slider_2d)) it->set_enabled(on);
  };
  switch (offset) {
    case o_add:
      add_quad();
      return 1;
    case o_delete: {
      // A string id that is no quad id at all (the FX Stack page gives its
      // effect box the clip's selection item) deletes the selected quad, as
      // the controls below then edit it; a quad id already gone deletes nothing.
      const transfer_quad* q = is_quad_id(e.string_id) ? find_quad(parse_id(e.string_id)) : get_selected_quad();
      // The id is passed by value, so it outlives the element that q points to when the erase
      // happens.
      if (q != nullptr) remove_quad_by_id(q->id);
      return 1;
    }
    case o_render_lock:
      render_lock = e.b_value;
      enable(o_render, !render_lock);
      update_panel();
      return 1;
    case o_output_lock:
      output_lock = e.b_value;
      enable(o_output, !output_lock);
      update_panel();
      return 1;
    case o_offset:
      dst_offset = static_cast<float>(e.d_value);
      return 1;
    case o_render:
      if (e.a_data > 0.0 && e.b_data > 0.0) {
        // The factors need the old resolution, so the quads are scaled before src_res is replaced.
        // Going from 100 to 200 wide gives 2. The check for positive values keeps a slider event
        // from storing a zero, which would be a divisor here and in draw_quads.
        rescale_quads(e.a_data / src_res.x(), e.b_data / src_res.y(), 1.0, 1.0);
        src_res = {e.a_data, e.b_data};
        update_selected_sliders();
      }
      return 1;
    case o_output:
      if (e.a_data > 0.0 && e.b_data > 0.0) {
        rescale_quads(1.0, 1.0, e.a_data / dst_res.x(), e.b_data / dst_res.y());
        dst_res = {e.a_data, e.b_data};
        update_selected_sliders();
      }
      return 1;
    case o_quads: {
      const int row = e.i_value;
      const bool valid = row >= 0 && row < count;
      if (e.event_type == row_selected) {
        if (valid) current = row;
        else log_warning.begin_message("") << "quad_transfer_fx::oglui__callback() : invalid quad index : out of bounds" << log_end;
      } else if (e.event_type == row_dropped) {
        const int a = static_cast<int>(e.a_data);
        // The drop target is the sum of two event values: 2 and 1 give 3, which in a list of three
        // means the end. Hence the limit is count itself, not count - 1.
        const int to = a + static_cast<int>(e.c_data);
        if (valid && a >= 0 && to <= count) move_quad(row, to);
      } else if (e.event_type == row_renamed) {
        if (valid && !e.s_value.empty()) quads[static_cast<std::size_t>(row)].name = e.s_value;
      } else if (e.event_type == row_removed) {
        if (valid) remove_quad_at(row);
      }
      update_panel();
      return 1;
    }
    default:
      break;
  }
  // The id stamped on the control comes first, so the edit reaches the quad the control was
  // showing. If that quad no longer exists, the selected one is edited instead.
  transfer_quad* q = find_quad(parse_id(e.string_id));
  if (q == nullptr) q = get_selected_quad();
  if (q == nullptr) {
    log_warning.begin_message("") << "quad_transfer_fx::oglui_callback() : invalid event quad id" << log_end;
    return 0;
  }
  switch (offset) {
    case o_source_position: q->s_pos = {e.a_data, e.b_data}; return 1;
    case o_source_size: q->s_size = {e.a_data, e.b_data}; return 1;
    case o_destination_position: q->d_pos = {e.a_data, e.b_data}; return 1;
    case o_destination_size: q->d_size = {e.a_data, e.b_data}; return 1;
    case o_orientation: q->rot = e.i_value; return 1;
    case o_flip: q->flip = e.b_value; return 1;
    case o_flop: q->flap = e.b_value; return 1;
    default: return 0;
  }
}

}  // namespace oxel::media::fx
