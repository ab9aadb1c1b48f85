/*
 * Holds the table of named glyphs, each a list of simple shapes laid out in a 16-unit box. Small
 * helpers compute or group shapes for motifs such as arrows, locks and window frames, and glyphs()
 * combines them with literal shapes into one map, built once. find_glyph hands out pointers into
 * that map. Order within a list matters everywhere: later shapes lie over earlier ones, and a cut
 * shape removes only what was drawn before it.
 */
#include "source/tools/skin_generator/skin_glyphs.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <numbers>

namespace skin_generator {
namespace {

using shapes = std::vector<shape>;

// Glyph coordinates have y growing downwards, so angles run clockwise on the picture: 0 points
// right, 90 down and -90 up.
float rad(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// A filled arrow head with its tip at (x, y), pointing along `degrees`.
shape head(float x, float y, float degrees, float size, ink colour = ink::glyph) {
  // The base lies `size` behind the tip and reaches 0.62 of that to each side. For a tip at (8,
  // 2), -90 degrees and size 6, the base centre is (8, 8) and its corners are (11.72, 8) and
  // (4.28, 8).
  const float a = rad(degrees), back = size, half = size * 0.62f;
  const float bx = x - back * std::cos(a), by = y - back * std::sin(a);
  // (-sin a, cos a) is the pointing direction turned by a quarter, which puts the two base corners
  // square to it.
  return triangle(x, y, bx - half * std::sin(a), by + half * std::cos(a), bx + half * std::sin(a),
                  by - half * std::cos(a), colour);
}

// An arc with a head at its clockwise end.
shapes arrow_arc(float cx, float cy, float r, float w, float a0, float a1) {
  // The tip lies 12 degrees past the end of the arc, so the stroke ends underneath the head and
  // not at its point. At radius 5 that is about one unit, well within a head of 2.4 stroke widths.
  const float tip_x = cx + r * std::cos(rad(a1 + 12)), tip_y = cy + r * std::sin(rad(a1 + 12));
  // Adding 90 turns the radius at the tip into the clockwise tangent. For a1 = 330 the tip is at
  // 342 degrees and the head points along 432, which is 72: down and slightly to the right.
  return {arc(cx, cy, r, w, a0, a1), head(tip_x, tip_y, a1 + 12 + 90, w * 2.4f)};
}

// A straight arrow from (x0, y0) to its tip (x1, y1).
shapes arrow(float x0, float y0, float x1, float y1, float w) {
  // The angle goes to degrees because head() takes degrees. atan2 copes with vertical arrows,
  // where a plain division would be by zero.
  const float degrees = std::atan2(y1 - y0, x1 - x0) * 180 / std::numbers::pi_v<float>;
  // The shaft stops 1.6 widths short of the tip, since near its point the head is narrower than
  // the stroke. The head is 3 widths long, so the two still overlap: arrow(8, 14, 8, 2, 2) has its
  // shaft end at y = 5.2 and the base of its head at y = 8.
  const float back = w * 1.6f;
  const float a = rad(degrees);
  return {line(x0, y0, x1 - back * std::cos(a), y1 - back * std::sin(a), w),
          head(x1, y1, degrees, w * 3)};
}

// A five-pointed star around (cx, cy).
shapes star(float cx, float cy, float outer, float inner) {
  shapes out;
  for (int i = 0; i < 5; ++i) {
    // Tips are 72 degrees apart, starting straight up, with the inner corners 36 degrees to either
    // side. The right corner of one point is the left corner of the next: -54 degrees for both the
    // first and the second.
    const float tip = rad(-90 + 72 * i), left = rad(-90 + 72 * i - 36),
                right = rad(-90 + 72 * i + 36);
    const float lx = cx + inner * std::cos(left), ly = cy + inner * std::sin(left);
    const float rx = cx + inner * std::cos(right), ry = cy + inner * std::sin(right);
    // Each point takes two triangles on the same base, one out to the tip and one in to the
    // centre. The inner five fill the middle of the star, which would otherwise stay open.
    out.push_back(triangle(cx + outer * std::cos(tip), cy + outer * std::sin(tip), lx, ly, rx, ry));
    out.push_back(triangle(cx, cy, lx, ly, rx, ry));
  }
  return out;
}

// A gear: a disc with eight teeth and a hole.
shapes gear() {
  shapes out{circle(8, 8, 4.6f)};
  for (int i = 0; i < 8; ++i) {
    // The half step of 22.5 degrees places the teeth evenly about both axes, with none pointing
    // straight up or sideways.
    const float a = rad(22.5f + 45 * i);
    // Each tooth is a stroke from the centre out to 6.2, so it shows 1.6 units beyond the disc of
    // radius 4.6.
    out.push_back(line(8, 8, 8 + 6.2f * std::cos(a), 8 + 6.2f * std::sin(a), 2.6f));
  }
  // The hole must come last, because the teeth start at the centre and would fill it again.
  out.push_back(circle(8, 8, 2, ink::cut));
  return out;
}

// Puts the parts one after another in the order given, so a later part lies over the earlier ones
// and its cuts reach into them.
shapes join(std::initializer_list<shapes> parts) {
  shapes out;
  for (const shapes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// `half` is the length of one arm, so each stroke is twice that long.
shapes plus(float cx, float cy, float half, float w, ink colour = ink::glyph) {
  return {line(cx, cy - half, cx, cy + half, w, colour),
          line(cx - half, cy, cx + half, cy, w, colour)};
}

// A plus cut free of what lies under it.
shapes badge_plus(float cx, float cy) {
  // The hole is one unit wider than the arms, which keeps the plus apart from the picture below.
  // At (12, 11.5) the hole spans x = 8.4 to 15.6 and the plus 9.4 to 14.6. Pass it to join() after
  // the base glyph, or the cut finds nothing to remove.
  return join({{circle(cx, cy, 3.6f, ink::cut)}, plus(cx, cy, 2.6f, 1.5f)});
}

shapes document() {
  // The cut triangle reaches one unit past the page at the top and right so that nothing of the
  // rounded corner is left. Its slanted side crosses the top edge at x = 10 and the right edge at
  // y = 4. The three cut strokes are the lines of text.
  return {rounded_rect(3.5f, 1.5f, 12.5f, 14.5f, 1),
          triangle(9, 0.5f, 13.5f, 0.5f, 13.5f, 5, ink::cut),
          triangle(9.5f, 1.5f, 9.5f, 4.5f, 12.5f, 4.5f),
          line(5.8f, 7.5f, 10.2f, 7.5f, 0.9f, ink::cut),
          line(5.8f, 10, 10.2f, 10, 0.9f, ink::cut),
          line(5.8f, 12.5f, 10.2f, 12.5f, 0.9f, ink::cut)};
}

// The colour applies to the tab and the body; the crease stays a cut, so the background shows
// through it in either colour.
shapes folder(ink colour) {
  // The tab reaches down to y = 6, behind the body that starts at 4.5, so the two join without a
  // gap.
  return {rounded_rect(1.5f, 2.5f, 7, 6, 0.8f, colour),
          rounded_rect(1.5f, 4.5f, 14.5f, 13.5f, 1, colour),
          line(2.5f, 6, 13.5f, 6, 0.7f, ink::cut)};
}

shapes lock(bool closed) {
  // Opening raises the shackle by 2.2 units, towards smaller y.
  const float lift = closed ? 0 : 2.2f;
  // The arc from 180 to 360 degrees is the upper half circle, ending at x = 5 and x = 11 where the
  // legs start. The left leg always runs to y = 8, inside the body, so an open lock still hangs
  // together.
  shapes out{arc(8, 6 - lift, 3, 1.6f, 180, 360), line(5, 6 - lift, 5, 8, 1.6f)};
  // Closed, the right leg enters the body as well. Open, it ends at 6.5 - 2.2 = 4.3, which leaves
  // 3.2 units of air above the body at 7.5.
  out.push_back(closed ? line(11, 6, 11, 8, 1.6f) : line(11, 6 - lift, 11, 6.5f - lift, 1.6f));
  out.push_back(rounded_rect(3.5f, 7.5f, 12.5f, 14.5f, 1.2f));
  // The keyhole, a round hole with a slot below, is cut after the body it goes through.
  out.push_back(circle(8, 10.4f, 1.2f, ink::cut));
  out.push_back(rounded_rect(7.4f, 10.6f, 8.6f, 12.8f, 0.3f, ink::cut));
  return out;
}

shapes eye(bool crossed) {
  // The second ellipse hollows out the first to leave an outline. The pupil has to follow it, or
  // the cut would take it away.
  shapes out{ellipse(8, 8, 7, 4.4f), ellipse(8, 8, 5.4f, 3, ink::cut), circle(8, 8, 2.2f)};
  if (crossed) {
    // A wide cut goes under the slash first. With widths 3.4 and 1.5 it clears 0.95 units on each
    // side, so the slash stands out from the eye in the same ink.
    out.push_back(line(2.5f, 13.5f, 13.5f, 2.5f, 3.4f, ink::cut));
    out.push_back(line(2.5f, 13.5f, 13.5f, 2.5f, 1.5f));
  }
  return out;
}

shapes pin(bool hollow) {
  // Head, collar and needle overlap by half a unit (y = 7 to 7.5 and 9 to 9.5), so no seam shows
  // between them.
  shapes out{rounded_rect(5.5f, 1.5f, 10.5f, 7.5f, 1), rounded_rect(3.5f, 7, 12.5f, 9.5f, 1),
             line(8, 9, 8, 14.5f, 1.3f)};
  // The slot ends at y = 6.5, above the collar, and so opens the head only.
  if (hollow) out.push_back(rounded_rect(7, 3, 9, 6.5f, 0.4f, ink::cut));
  return out;
}

shapes warning(ink body, ink mark) {
  // The mark is painted in an ink of its own and not cut out, so its contrast with the body does
  // not depend on the background.
  return {triangle(8, 1.2f, 15, 14.5f, 1, 14.5f, body),
          rounded_rect(7.2f, 5.5f, 8.8f, 10.5f, 0.5f, mark), circle(8, 12.4f, 1, mark)};
}

// Left, bottom and right strokes with the top open, where the arrows of export and import pass
// through. Import's tip stops at y = 11, above the bottom stroke at 13.5.
shapes tray() {
  return {line(2.5f, 8.5f, 2.5f, 13.5f, 1.6f), line(2.5f, 13.5f, 13.5f, 13.5f, 1.6f),
          line(13.5f, 13.5f, 13.5f, 8.5f, 1.6f)};
}

shapes speaker() {
  // The cone has four corners and is split into two triangles along the line from (4, 6) to (9,
  // 13.5). It starts at x = 4, one unit inside the box, to join it, and ends at x = 9 to leave the
  // right side for the sound waves or the mute cross.
  return {rounded_rect(2, 6, 5, 10, 0.4f), triangle(4, 6, 9, 2.5f, 9, 13.5f),
          triangle(4, 6, 9, 13.5f, 4, 10)};
}

// Two strokes of 4 units for each corner leave gaps from 6 to 10 on every side. The middle stays
// free, and snapshot puts its dot there.
shapes corners() {
  return {line(2, 6, 2, 2, 1.6f),   line(2, 2, 6, 2, 1.6f),     line(10, 2, 14, 2, 1.6f),
          line(14, 2, 14, 6, 1.6f), line(14, 10, 14, 14, 1.6f), line(14, 14, 10, 14, 1.6f),
          line(6, 14, 2, 14, 1.6f), line(2, 14, 2, 10, 1.6f)};
}

// The inner cut leaves a border 1.5 units wide. Whatever goes inside the window must be joined
// after this, or the cut would remove it.
shapes window_outline() {
  return {rounded_rect(1.5f, 2.5f, 14.5f, 13.5f, 1.2f), rounded_rect(3, 4, 13, 12, 0.4f, ink::cut)};
}

shapes dots(std::initializer_list<float> xs, std::initializer_list<float> ys, float r) {
  shapes out;
  // Pairs every x with every y: three of each give a grid of nine dots, one x with three ys a
  // column. An empty list gives no dots.
  for (float y : ys)
    for (float x : xs) out.push_back(circle(x, y, r));
  return out;
}

// The table is built on the first call and shared by all later ones; the language makes that first
// call safe between threads. The keys are views of string literals, which last as long as the
// program. Names must be unique, since the map keeps a single entry for a repeated one without
// complaint.
const std::map<std::string_view, shapes>& glyphs() {
  // Shapes without an ink take the glyph colour and follow the state, while a named ink stays
  // fixed: rec changes with the look, rec_red does not. Entries that mix helpers with literal
  // shapes go through join(). Gaps in arcs are made by angle: power runs from -55 to 235 degrees,
  // which leaves 70 degrees open around the top for its stroke. "none" is a known glyph with no
  // shapes, for pictures that are background only.
  static const std::map<std::string_view, shapes> table = {
      {"none", {}},
      // Media transport.
      {"play", {triangle(4.5f, 2.5f, 13.5f, 8, 4.5f, 13.5f)}},
      {"play_veil", {triangle(4.5f, 2.5f, 13.5f, 8, 4.5f, 13.5f, ink::veil)}},
      {"pause", {rounded_rect(3.5f, 3, 6.8f, 13, 0.6f), rounded_rect(9.2f, 3, 12.5f, 13, 0.6f)}},
      {"pause_veil",
       {rounded_rect(3.5f, 3, 6.8f, 13, 0.6f, ink::veil),
        rounded_rect(9.2f, 3, 12.5f, 13, 0.6f, ink::veil)}},
      {"previous", {rounded_rect(2.5f, 3, 4.6f, 13, 0.5f), triangle(13.5f, 3, 5.5f, 8, 13.5f, 13)}},
      {"next", {rounded_rect(11.4f, 3, 13.5f, 13, 0.5f), triangle(2.5f, 3, 10.5f, 8, 2.5f, 13)}},
      {"previous_frame",
       {rounded_rect(3, 4, 4.8f, 12, 0.4f), triangle(12.5f, 4, 6.2f, 8, 12.5f, 12)}},
      {"next_frame", {rounded_rect(11.2f, 4, 13, 12, 0.4f), triangle(3.5f, 4, 9.8f, 8, 3.5f, 12)}},
      {"previous_strobe",
       {triangle(8, 3.5f, 1.5f, 8, 8, 12.5f), triangle(14.5f, 3.5f, 8, 8, 14.5f, 12.5f)}},
      {"next_strobe",
       {triangle(1.5f, 3.5f, 8, 8, 1.5f, 12.5f), triangle(8, 3.5f, 14.5f, 8, 8, 12.5f)}},
      {"play_once",
       {triangle(2.5f, 3, 10.5f, 8, 2.5f, 13), rounded_rect(11.5f, 3, 13.5f, 13, 0.5f)}},
      {"play_loop", arrow_arc(8, 8, 5, 1.8f, -20, 250)},
      {"play_pingpong", join({arrow(4, 8, 14.5f, 8, 1.6f), arrow(12, 8, 1.5f, 8, 1.6f)})},
      {"play_pingpong_smooth", join({{arc(5, 8, 3, 1.5f, 180, 360), arc(11, 8, 3, 1.5f, 0, 180)},
                                     {head(14.8f, 6.2f, -75, 3.2f)}})},
      {"rec", {circle(8, 8, 5.5f)}},
      {"rec_red", {circle(8, 8, 5.5f, ink::red)}},
      {"stop", {rounded_rect(3.5f, 3.5f, 12.5f, 12.5f, 1.2f)}},
      {"stop_red", {rounded_rect(3.5f, 3.5f, 12.5f, 12.5f, 1.2f, ink::red)}},
      {"stopcancel",
       {circle(8, 8, 7, ink::red), rounded_rect(3.8f, 6.8f, 12.2f, 9.2f, 0.6f, ink::white)}},
      {"keyframe", {triangle(8, 1.5f, 14.5f, 8, 1.5f, 8), triangle(1.5f, 8, 14.5f, 8, 8, 14.5f)}},
      // Window and item controls.
      {"close", {line(4, 4, 12, 12, 2), line(12, 4, 4, 12, 2)}},
      {"minimize", {line(4, 11.5f, 12, 11.5f, 2)}},
      {"maximize",
       {rounded_rect(3, 3, 13, 13, 1), rounded_rect(4.6f, 6, 11.4f, 11.4f, 0.3f, ink::cut)}},
      {"pin", pin(false)},
      {"pin_hollow", pin(true)},
      {"info",
       {circle(8, 8, 7), circle(8, 4.6f, 1.2f, ink::cut),
        rounded_rect(6.9f, 6.8f, 9.1f, 12.5f, 0.5f, ink::cut)}},
      {"resize_grip",
       {circle(12, 4, 1.1f), circle(8, 8, 1.1f), circle(12, 8, 1.1f), circle(4, 12, 1.1f),
        circle(8, 12, 1.1f), circle(12, 12, 1.1f)}},
      {"unfold",
       {line(4, 5, 8, 9, 1.8f), line(8, 9, 12, 5, 1.8f), line(4, 9, 8, 13, 1.8f),
        line(8, 13, 12, 9, 1.8f)}},
      {"fold",
       {line(4, 11, 8, 7, 1.8f), line(8, 7, 12, 11, 1.8f), line(4, 7, 8, 3, 1.8f),
        line(8, 3, 12, 7, 1.8f)}},
      {"menu_bars", {line(3, 4, 13, 4, 1.8f), line(3, 8, 13, 8, 1.8f), line(3, 12, 13, 12, 1.8f)}},
      {"pop_up", join({window_outline(), {triangle(5, 6.5f, 11, 6.5f, 8, 10.5f)}})},
      {"new_tab", join({window_outline(), plus(8, 8, 2.5f, 1.5f)})},
      {"check_empty",
       {rounded_rect(1.5f, 1.5f, 14.5f, 14.5f, 2.5f),
        rounded_rect(3.2f, 3.2f, 12.8f, 12.8f, 1.2f, ink::cut)}},
      {"check",
       {rounded_rect(1.5f, 1.5f, 14.5f, 14.5f, 2.5f, ink::accent),
        line(4.5f, 8.3f, 7, 10.8f, 1.9f, ink::white), line(7, 10.8f, 11.8f, 5, 1.9f, ink::white)}},
      // Arrows.
      {"triangle_up", {triangle(8, 3.5f, 13.5f, 11.5f, 2.5f, 11.5f)}},
      {"triangle_down", {triangle(2.5f, 4.5f, 13.5f, 4.5f, 8, 12.5f)}},
      {"triangle_left", {triangle(3.5f, 8, 11.5f, 2.5f, 11.5f, 13.5f)}},
      {"triangle_right", {triangle(4.5f, 2.5f, 12.5f, 8, 4.5f, 13.5f)}},
      {"arrow_up", arrow(8, 14, 8, 2, 2)},
      {"arrow_down", arrow(8, 2, 8, 14, 2)},
      {"arrow_left", arrow(14, 8, 2, 8, 2)},
      {"arrow_right", arrow(2, 8, 14, 8, 2)},
      {"back", join({{arc(8.5f, 9.5f, 4.5f, 1.8f, -90, 90), line(8.5f, 14, 5, 14, 1.8f)},
                     arrow(8.5f, 5, 1.5f, 5, 1.8f)})},
      {"home",
       {triangle(8, 1.5f, 15, 8, 1, 8), rounded_rect(3, 7.5f, 13, 14.5f, 0.5f),
        rounded_rect(6.6f, 10, 9.4f, 14.5f, 0.3f, ink::cut)}},
      {"refresh", join({arrow_arc(8, 8, 5, 1.7f, 200, 330), arrow_arc(8, 8, 5, 1.7f, 20, 150)})},
      {"rotate", join({arrow_arc(8, 8, 5.2f, 1.7f, 110, 380), {circle(8, 8, 1.4f)}})},
      {"synch", join({arrow(2, 5.5f, 13.5f, 5.5f, 1.6f), arrow(14, 10.5f, 2.5f, 10.5f, 1.6f)})},
      {"convert", join({{rounded_rect(1.5f, 4.5f, 5.5f, 11.5f, 0.6f),
                         rounded_rect(10.5f, 4.5f, 14.5f, 11.5f, 0.6f)},
                        arrow(5.5f, 8, 10.5f, 8, 1.4f)})},
      {"translate", join({arrow(8, 8, 8, 1.5f, 1.4f), arrow(8, 8, 8, 14.5f, 1.4f),
                          arrow(8, 8, 1.5f, 8, 1.4f), arrow(8, 8, 14.5f, 8, 1.4f)})},
      {"scale", join({{rounded_rect(1.5f, 9, 7, 14.5f, 0.6f), line(7, 9, 7, 2, 1),
                       line(7, 2, 14, 2, 1), line(14, 2, 14, 9, 1), line(14, 9, 7, 9, 1)},
                      arrow(5, 11, 13.5f, 2.5f, 1.4f)})},
      // Documents and data.
      {"plus", plus(8, 8, 5, 2.2f)},
      {"minus", {line(3, 8, 13, 8, 2.2f)}},
      {"export", join({tray(), arrow(8, 11, 8, 1.5f, 1.8f)})},
      {"import", join({tray(), arrow(8, 1.5f, 8, 11, 1.8f)})},
      {"delete",
       {rounded_rect(4, 5, 12, 14.5f, 1), rounded_rect(2.5f, 3, 13.5f, 4.5f, 0.5f),
        rounded_rect(6.5f, 1.5f, 9.5f, 3.2f, 0.4f), line(6.3f, 7, 6.3f, 12.5f, 0.9f, ink::cut),
        line(9.7f, 7, 9.7f, 12.5f, 0.9f, ink::cut)}},
      {"cancel",
       {circle(8, 8, 7), line(5.5f, 5.5f, 10.5f, 10.5f, 1.8f, ink::cut),
        line(10.5f, 5.5f, 5.5f, 10.5f, 1.8f, ink::cut)}},
      {"document", document()},
      {"documents",
       join(
           {{rounded_rect(6, 0.5f, 14.5f, 11.5f, 1), rounded_rect(1, 3, 11.5f, 16, 1.2f, ink::cut)},
            {rounded_rect(2, 4, 10.5f, 15, 1), line(4, 8, 8.5f, 8, 0.9f, ink::cut),
             line(4, 10.5f, 8.5f, 10.5f, 0.9f, ink::cut), line(4, 13, 8.5f, 13, 0.9f, ink::cut)}})},
      {"folder", folder(ink::amber)},
      {"new_folder", join({folder(ink::glyph), badge_plus(12, 11.5f)})},
      {"save",
       {rounded_rect(2, 2, 14, 14, 1.5f), rounded_rect(4.5f, 2, 11.5f, 6.5f, 0.4f, ink::cut),
        rounded_rect(9, 3, 10.5f, 5.5f, 0.2f), rounded_rect(4, 9, 12, 14, 0.5f, ink::cut)}},
      {"loupe", {ring(6.5f, 6.5f, 4.5f, 1.8f), line(10, 10, 14, 14, 2.4f)}},
      {"valid",
       {line(3, 8.5f, 6.5f, 12, 2.2f, ink::green), line(6.5f, 12, 13, 4, 2.2f, ink::green)}},
      {"not_valid", {line(4, 4, 12, 12, 2.2f, ink::red), line(12, 4, 4, 12, 2.2f, ink::red)}},
      {"error",
       {circle(8, 8, 7, ink::red), rounded_rect(7, 3.5f, 9, 9.5f, 0.6f, ink::white),
        circle(8, 12, 1.2f, ink::white)}},
      {"warning", warning(ink::amber, ink::dark)},
      {"link",
       {line(3.5f, 12.5f, 7.5f, 8.5f, 4.6f), line(3.5f, 12.5f, 7.5f, 8.5f, 2, ink::cut),
        line(8.5f, 7.5f, 12.5f, 3.5f, 4.6f), line(8.5f, 7.5f, 12.5f, 3.5f, 2, ink::cut),
        line(6, 10, 10, 6, 1.5f)}},
      {"unlink",
       {line(2.5f, 13.5f, 6, 10, 4.6f), line(2.5f, 13.5f, 6, 10, 2, ink::cut),
        line(10, 6, 13.5f, 2.5f, 4.6f), line(10, 6, 13.5f, 2.5f, 2, ink::cut),
        line(8, 2, 8, 4.5f, 1.2f), line(11.5f, 8, 14, 8, 1.2f), line(2, 8, 4.5f, 8, 1.2f),
        line(8, 11.5f, 8, 14, 1.2f)}},
      // Views and devices.
      {"camera",
       {rounded_rect(1.5f, 5, 14.5f, 13.5f, 1.5f), rounded_rect(5, 3, 10, 6, 0.5f),
        circle(8, 9.2f, 3.2f, ink::cut), circle(8, 9.2f, 1.8f)}},
      {"snapshot", join({corners(), {circle(8, 8, 2.8f)}})},
      {"browse", dots({3.5f, 8, 12.5f}, {8}, 1.5f)},
      {"mediaicon", join({{rounded_rect(1.5f, 2.5f, 14.5f, 13.5f, 1)},
                          dots({3.5f, 6.5f, 9.5f, 12.5f}, {4.2f, 11.8f}, 0.7f),
                          {rounded_rect(3, 6, 13, 10, 0.5f, ink::cut),
                           triangle(6.8f, 6.6f, 9.8f, 8, 6.8f, 9.4f)}})},
      {"audio", join({speaker(), {arc(9, 8, 3, 1.2f, -50, 50), arc(9, 8, 5.5f, 1.2f, -50, 50)}})},
      {"audio_mute",
       join({speaker(), {line(11, 5.5f, 15, 10.5f, 1.4f), line(15, 5.5f, 11, 10.5f, 1.4f)}})},
      {"projectors",
       {rounded_rect(1.5f, 5, 10.5f, 12, 1.2f), circle(7, 8.5f, 2, ink::cut),
        triangle(10.5f, 7, 14.5f, 4.5f, 14.5f, 12.5f)}},
      {"split",
       {rounded_rect(1.5f, 2.5f, 14.5f, 13.5f, 1), rounded_rect(3, 4, 7.2f, 12, 0.3f, ink::cut),
        rounded_rect(8.8f, 4, 13, 12, 0.3f, ink::cut)}},
      {"full", corners()},
      {"list_view",
       join({dots({3}, {4, 8, 12}, 1.2f),
             {line(6, 4, 14, 4, 1.4f), line(6, 8, 14, 8, 1.4f), line(6, 12, 14, 12, 1.4f)}})},
      {"thumbnail_view",
       {rounded_rect(2, 2, 7, 7, 0.8f), rounded_rect(9, 2, 14, 7, 0.8f),
        rounded_rect(2, 9, 7, 14, 0.8f), rounded_rect(9, 9, 14, 14, 0.8f)}},
      {"task",
       {line(2, 4.5f, 3.5f, 6, 1.2f), line(3.5f, 6, 6, 3, 1.2f), line(8, 4.5f, 14, 4.5f, 1.4f),
        line(2, 9.5f, 3.5f, 11, 1.2f), line(3.5f, 11, 6, 8, 1.2f), line(8, 9.5f, 14, 9.5f, 1.4f),
        line(8, 14, 14, 14, 1.4f)}},
      {"matrix",
       {rounded_rect(1.5f, 1.5f, 5, 5, 0.5f), rounded_rect(6.3f, 1.5f, 9.7f, 5, 0.5f),
        rounded_rect(11, 1.5f, 14.5f, 5, 0.5f), rounded_rect(1.5f, 6.3f, 5, 9.7f, 0.5f),
        rounded_rect(6.3f, 6.3f, 9.7f, 9.7f, 0.5f), rounded_rect(11, 6.3f, 14.5f, 9.7f, 0.5f),
        rounded_rect(1.5f, 11, 5, 14.5f, 0.5f), rounded_rect(6.3f, 11, 9.7f, 14.5f, 0.5f),
        rounded_rect(11, 11, 14.5f, 14.5f, 0.5f)}},
      {"grid_color",
       {rounded_rect(1.5f, 1.5f, 7.5f, 7.5f, 0.6f, ink::red),
        rounded_rect(8.5f, 1.5f, 14.5f, 7.5f, 0.6f, ink::green),
        rounded_rect(1.5f, 8.5f, 7.5f, 14.5f, 0.6f, ink::blue),
        rounded_rect(8.5f, 8.5f, 14.5f, 14.5f, 0.6f, ink::amber)}},
      // Calibration and show control.
      {"calib_single_point",
       {ring(8, 8, 4.5f, 1.3f), line(8, 1, 8, 5, 1.3f), line(8, 11, 8, 15, 1.3f),
        line(1, 8, 5, 8, 1.3f), line(11, 8, 15, 8, 1.3f), circle(8, 8, 1.2f)}},
      {"calib_all_points", dots({3, 8, 13}, {3, 8, 13}, 1.6f)},
      {"calibration",
       {rounded_rect(1.5f, 1.5f, 14.5f, 14.5f, 1), rounded_rect(3, 3, 13, 13, 0.3f, ink::cut),
        line(8, 3, 8, 13, 1.2f), line(3, 8, 13, 8, 1.2f)}},
      {"slac",
       {rounded_rect(1.5f, 2.5f, 14.5f, 13.5f, 1), rounded_rect(3.2f, 4, 4.8f, 12, 0.2f, ink::cut),
        rounded_rect(6.2f, 4, 7.8f, 12, 0.2f, ink::cut),
        rounded_rect(9.2f, 4, 10.8f, 12, 0.2f, ink::cut)}},
      {"blending", {ring(6, 8, 4.5f, 1.4f), ring(10, 8, 4.5f, 1.4f)}},
      {"auto", {line(3, 14, 8, 2, 1.8f), line(8, 2, 13, 14, 1.8f), line(5, 10, 11, 10, 1.6f)}},
      {"offline", {ring(8, 8, 5.5f, 1.6f), line(4, 12, 12, 4, 1.6f)}},
      {"configure", gear()},
      {"power", {arc(8, 8.5f, 5, 1.8f, -55, 235), line(8, 1.8f, 8, 8, 1.8f)}},
      {"auto_run", {ring(8, 8, 6.2f, 1.4f), triangle(6.3f, 4.8f, 11.5f, 8, 6.3f, 11.2f)}},
      {"auto_run_boot",
       {arc(8, 8, 6.2f, 1.4f, -60, 240), line(8, 1, 8, 5, 1.4f),
        triangle(6.3f, 6, 11, 9, 6.3f, 12)}},
      {"lock_open", lock(false)},
      {"lock_closed", lock(true)},
      {"eye_open", eye(false)},
      {"eye_closed", eye(true)},
      {"star", star(8, 8.5f, 7, 3)},
      {"break_ring",
       {arc(8, 8, 5.5f, 1.8f, 30, 330), line(12.5f, 3.5f, 14.5f, 1.5f, 1.2f),
        line(12.5f, 12.5f, 14.5f, 14.5f, 1.2f)}},
      {"create_ring", join({{ring(7, 9, 4.6f, 1.6f)}, badge_plus(12.5f, 3.5f)})},
      {"new_node", join({{rounded_rect(1.5f, 4, 11, 13, 1.2f),
                          rounded_rect(3, 5.5f, 9.5f, 11.5f, 0.4f, ink::cut)},
                         badge_plus(12.5f, 3.5f)})},
  };
  return table;
}

}  // namespace

// The name must match exactly. The list returned belongs to the table, so callers must not free
// it, and its address does not change between calls.
const std::vector<shape>* find_glyph(std::string_view name) {
  const auto& table = glyphs();
  const auto found = table.find(name);
  // Null means an unknown name, which differs from the empty list of "none": write_skin reports
  // the first as a failure and draws the second.
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace skin_generator
