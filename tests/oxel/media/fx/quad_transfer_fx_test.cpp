/*
 * Checks a picture effect that copies rectangles of its input onto rectangles of its output, from
 * drawing and list editing to its saved text and its panel. The drawing tests feed an 8 x 8
 * picture whose colours name their own place, read the output back and turn the colours into input
 * positions again. The list tests work on the public fields and the add, remove and move calls
 * without drawing. The saved-form tests go through string streams, with cut, damaged and older
 * records among them. The panel tests call build_panel before they look up controls, then send
 * hand-made events and compare both the quads and the widgets.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/quad_transfer_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;
using vector2 = transfer_quad::vector2;

// Eight places in steps of 32 fit the byte range, the highest being 32 x 7 + 16 = 240. A larger
// side would push red and green past 255, and places could no longer be told apart.
constexpr int side = 8;

// Every texel tells its own place: red = column, green = row (in steps of 32).
std::vector<rgba_f> place_texels() {
  std::vector<rgba_f> texels;
  // Rows outside and columns inside give the layout y * side + x, the same index the tests use on
  // the pixels read back.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      texels.push_back({(32.0f * x + 16.0f) / 255.0f, (32.0f * y + 16.0f) / 255.0f, 0.5f, 1.0f});
  return texels;
}

// The input texel a pixel shows, from its red and green; -1 for a pixel that shows none.
std::pair<int, int> texel_of(const rgba_f& pixel) {
  // Texels are opaque, so an alpha below 255 means that the pixel was left cleared.
  if (pixel[3] < 255.0f) return {-1, -1};
  // Undoes place_texels: red 112 gives 96.5, cut to 96, and 96 / 32 = 3, the column. Values up to
  // 31 above the texel's own still land on it, but 111 would already give column 2.
  return {static_cast<int>(pixel[0] - 16.0f + 0.5f) / 32, static_cast<int>(pixel[1] - 16.0f + 0.5f) / 32};
}

// Holds the one drawing path of these tests, so that a test sets up quads and compares pixels
// without touching GL itself.
class quad_transfer_drawing : public gl::test::texture_test {
 protected:
  // The effect drawn over an 8 x 8 target from the 8 x 8 place picture.
  std::vector<rgba_f> draw(quad_transfer_fx& fx) {
    // The effect is handed this texture by name, so the picture has to stay alive until process
    // has run.
    const rect_texture picture(side, side, place_texels());
    shader_target target(side, side, false);
    EXPECT_TRUE(target.complete());
    fx.set_input(0, test::external_texture(picture.name(), side, side));
    fx.process(side, side);
    // The pixels are copied out while the target still exists. The effect belongs to the caller
    // and outlives this call, so its GL objects are released here and not left for the caller to
    // remember.
    std::vector<rgba_f> pixels = target.read();
    fx.release_gl_resources();
    return pixels;
  }
};

TEST_F(quad_transfer_drawing, pieces_land_where_their_corners_say) {
  // Plain function pointers keep the table simple, but the lambdas in it can't capture anything.
  // They get by with their arguments and the constant side.
  struct row {
    const char* what;
    void (*change)(quad_transfer_fx&);
    // The texel expected at output pixel (x, y).
    std::pair<int, int> (*expected)(int x, int y);
  };
  // Expected places follow from the geometry. Turned by 180 degrees, output (0, 0) shows texel (7,
  // 7); flipped, column 2 shows column 5. With offset 0.5 the centre of output column 0 is 0.0625,
  // which is (0.0625 + 0.5) / 2 = 0.28 of the input, or 2.25 texels: column 2.
  const row rows[] = {
      {"a new effect", [](quad_transfer_fx&) {}, [](int x, int y) { return std::pair{x, y}; }},
      {"turned by 180 degrees", [](quad_transfer_fx& f) { f.quads[0].rot = 2; },
       [](int x, int y) { return std::pair{side - 1 - x, side - 1 - y}; }},
      {"flipped", [](quad_transfer_fx& f) { f.quads[0].flip = true; },
       [](int x, int y) { return std::pair{side - 1 - x, y}; }},
      // Drawn over (-0.5, -0.5)-(1.5, 1.5): the output shows the middle half.
      {"offset 0.5", [](quad_transfer_fx& f) { f.dst_offset = 0.5f; },
       [](int x, int y) { return std::pair{2 + x / 2, 2 + y / 2}; }},
      // Source in pixels: the left half of the input onto the right half of the output.
      {"pixel units", [](quad_transfer_fx& f) {
         // With src_res at 8 x 8 the source corners 0 and 4 mean the fractions 0 and 0.5, while
         // the destination stays in fractions: 0.5 is output column 4. So column 6 shows texel
         // column 2, and columns 0 to 3 stay clear.
         f.src_res = {8.0, 8.0};
         f.quads[0] = transfer_quad(vector2(0.0, 0.0), vector2(4.0, 8.0), vector2(0.5, 0.0), vector2(1.0, 1.0));
       },
       [](int x, int y) { return x < 4 ? std::pair{-1, -1} : std::pair{x - 4, y}; }},
  };
  for (const row& r : rows) {
    // A new effect for each row keeps one row's change from reaching the next.
    quad_transfer_fx fx;
    r.change(fx);
    const std::vector<rgba_f> pixels = draw(fx);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const rgba_f& p = pixels[static_cast<std::size_t>(y * side + x)];
        const auto want = r.expected(x, y);
        // A negative column stands for "nothing drawn here". The whole pixel is compared then,
        // because texel_of would accept any colour with a low alpha.
        if (want.first < 0) {
          EXPECT_EQ(p, (rgba_f{0, 0, 0, 0})) << r.what << ": the output is cleared at " << x << "," << y;
          continue;
        }
        EXPECT_EQ(texel_of(p), want) << r.what << " at " << x << "," << y;
        // texel_of forgives up to 31 levels, which would hide a slight blend of neighbours; the
        // unchanged effect has to give the exact bytes. The string is built because comparing two
        // char pointers would compare addresses.
        if (std::string(r.what) == "a new effect") {
          EXPECT_EQ(p[0], 32.0f * x + 16.0f) << "pixel-exact";
          EXPECT_EQ(p[1], 32.0f * y + 16.0f) << "pixel-exact";
        }
      }
  }
}

// Quads are drawn in list order. The second one spreads texel (0, 0) over the full output; drawn
// first, it would be hidden by the full picture, and pixel (7, 7) would show texel (7, 7).
TEST_F(quad_transfer_drawing, a_later_quad_covers_an_earlier_one_and_no_input_draws_nothing) {
  quad_transfer_fx fx;
  fx.add_quad();
  fx.quads[1].s_pos = {0.0, 0.0};
  fx.quads[1].s_size = {0.125, 0.125};  // texel (0, 0) everywhere
  const std::vector<rgba_f> pixels = draw(fx);
  for (const rgba_f& p : pixels) EXPECT_EQ(texel_of(p), (std::pair{0, 0}));

  // Without an input, process must return without drawing. The place picture is opaque, so an
  // alpha of 0 shows that nothing was put there.
  quad_transfer_fx idle;
  shader_target target(side, side, false);
  idle.process(side, side);
  EXPECT_EQ(target.read()[0][3], 0.0f) << "the framebuffer is left as it was";
}

// next_id is the last id handed out, not the next free one: it is 1 with one quad, and the next
// quad gets 2. The parameter list is empty, since quads are edited through their own panel events.
TEST(quad_transfer_list, a_new_effect_holds_one_full_quad_selected) {
  quad_transfer_fx fx;
  ASSERT_EQ(fx.quads.size(), 1u);
  const transfer_quad& q = fx.quads[0];
  EXPECT_EQ(q.name, "Q 1");
  EXPECT_EQ(q.id, 1);
  EXPECT_EQ(q.s_pos, vector2(0.0, 0.0));
  EXPECT_EQ(q.s_size, vector2(1.0, 1.0));
  EXPECT_EQ(q.d_pos, vector2(0.0, 0.0));
  EXPECT_EQ(q.d_size, vector2(1.0, 1.0));
  EXPECT_EQ(fx.current, 0);
  EXPECT_EQ(fx.next_id, 1);
  EXPECT_TRUE(fx.get_parameters()->empty());
  EXPECT_EQ(fx.get_class_name(), "quad_transfer_fx");
  EXPECT_EQ(fx.get_name(), "quad_transfer");
}

TEST(quad_transfer_list, corners_follow_turn_and_mirroring) {
  // The four points are opposite corners: source (0, 0) to (2, 1), destination (10, 20) to (14,
  // 23). Corners are numbered around the rectangle: 0 at the first point, 1 at the second x and
  // first y, 2 at the second point, 3 at the first x and second y.
  transfer_quad q(vector2(0.0, 0.0), vector2(2.0, 1.0), vector2(10.0, 20.0), vector2(14.0, 23.0));
  EXPECT_EQ(q.get_destination_corner(2), vector2(14.0, 23.0));
  // Mirroring changes destination corners and leaves the source ones alone. With both flags on,
  // corner 1 moves from (14, 20) to (10, 23).
  q.flip = true;
  q.flap = true;
  EXPECT_EQ(q.get_destination_corner(0), vector2(14.0, 23.0));
  EXPECT_EQ(q.get_destination_corner(1), vector2(10.0, 23.0));
  q.rot = 1;
  EXPECT_EQ(q.get_source_corner(0), vector2(2.0, 0.0)) << "a quarter turn puts source corner 1 on corner 0";
  // A turn shifts the source corner by rot, modulo 4: corner 2 with rot 3 is 5 mod 4 = 1, which is
  // (2, 0). Corner -1 gives 2, so a negative number has to wrap upwards as well.
  q.rot = 3;
  EXPECT_EQ(q.get_source_corner(2), vector2(2.0, 0.0));
  EXPECT_EQ(q.get_source_corner(-1), vector2(2.0, 1.0)) << "corner numbers wrap";
  q.rot = 1;
  EXPECT_EQ(q.get_source_corner(1), vector2(2.0, 1.0)) << "orientation 1: destination corner 1 takes source corner 2";
  EXPECT_EQ(q.get_source_corner(4), vector2(2.0, 0.0)) << "and destination corner 4 source corner 1";
}

TEST(quad_transfer_list, add_copies_the_selection_and_remove_clamps_it) {
  quad_transfer_fx fx;
  // These values differ from those of a new quad; otherwise a copy of the selection could not be
  // told from a default quad.
  fx.quads[0].rot = 3;
  fx.quads[0].flap = true;
  fx.quads[0].d_pos = {0.25, 0.5};
  fx.add_quad();
  ASSERT_EQ(fx.quads.size(), 2u);
  EXPECT_EQ(fx.quads[1].name, "Q 2");
  EXPECT_EQ(fx.quads[1].id, 2);
  EXPECT_EQ(fx.quads[1].rot, 3);
  EXPECT_TRUE(fx.quads[1].flap);
  EXPECT_EQ(fx.quads[1].d_pos, vector2(0.25, 0.5));
  EXPECT_EQ(fx.current, 1);

  // Nothing is copied without a selection, hence rot 0 although the last quad has 3. Source sizes
  // are in units of src_res, so the full picture is 1920 x 1080 here and not 1 x 1.
  fx.current = -1;
  fx.src_res = {1920.0, 1080.0};
  fx.add_quad();
  EXPECT_EQ(fx.quads[2].s_size, vector2(1920.0, 1080.0)) << "no selection: a full-picture quad";
  EXPECT_EQ(fx.quads[2].rot, 0);
  EXPECT_EQ(fx.current, 2);

  // Index 2 was both selected and last, so the selection steps down to 1. The unknown id 99 and
  // the index 5 further on change nothing.
  fx.remove_quad_at(2);
  EXPECT_EQ(fx.current, 1);
  fx.remove_quad_by_id(99);
  EXPECT_EQ(fx.quads.size(), 2u);
  fx.remove_quad_by_id(2);
  fx.remove_quad_at(5);
  ASSERT_EQ(fx.quads.size(), 1u);
  fx.remove_quad_at(0);
  EXPECT_EQ(fx.current, -1);
  EXPECT_EQ(fx.get_selected_quad(), nullptr);
  fx.add_quad();
  // Ids 1 to 3 were handed out before. The count goes on after the list has been emptied, so a
  // panel event that still carries an old id can't hit a new quad.
  EXPECT_EQ(fx.quads[0].id, 4) << "ids are never handed out twice";
}

TEST(quad_transfer_list, moving_a_row_lands_it_at_the_drop_position) {
  struct row {
    int from, to;
    std::vector<int> ids;
  };
  // The target is a gap between rows, counted before the row is taken out. From 0 to 3 means
  // behind the last row and gives 2, 3, 1; from 0 to 1 is the gap right behind the row itself and
  // changes nothing. Gap 4 and row -1 don't exist with three quads, so the order stays.
  const row rows[] = {{0, 3, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {0, 1, {1, 2, 3}}, {1, 4, {1, 2, 3}}, {-1, 0, {1, 2, 3}}};
  for (const row& r : rows) {
    quad_transfer_fx fx;
    fx.add_quad();
    fx.add_quad();
    fx.move_quad(r.from, r.to);
    std::vector<int> ids;
    for (const transfer_quad& q : fx.quads) ids.push_back(q.id);
    EXPECT_EQ(ids, r.ids) << r.from << " to " << r.to;
    // The selection keeps its index and does not follow the quad: after the move from 2 to 0 it is
    // still 2, where id 2 now stands.
    EXPECT_EQ(fx.current, 2);
  }
}

// Gives the written text alone. A test closes the circle by comparing the text of the effect read
// back with the first text, which covers whatever write puts out.
std::string round_trip(const quad_transfer_fx& fx) {
  std::ostringstream out;
  fx.write(out);
  return out.str();
}

TEST(quad_transfer_saved_form, writes_every_field_and_reads_it_back) {
  quad_transfer_fx fx;
  fx.add_quad();
  fx.quads[1].name = "left wall part";
  fx.quads[1].rot = 2;
  fx.quads[1].flip = true;
  fx.quads[1].s_size = {-0.5, 0.25};
  fx.src_res = {1920.0, 1080.0};
  fx.dst_offset = 0.125f;
  fx.render_lock = false;
  fx.current = 0;
  const std::string text = round_trip(fx);
  // rfind with start 0 can match at the very beginning alone, so this is a prefix check.
  EXPECT_EQ(text.rfind("<quad_transfer_fx>\n<src_res> 1920 1080 </src_res>\n<dst_res> 1 1 </dst_res>\n", 0), 0u);
  // The name stands on a line of its own because it may hold blanks, which would split it if it
  // were read word by word.
  EXPECT_NE(text.find("<name>\nleft wall part\n</name> <id>\n2\n</id>"), std::string::npos);

  quad_transfer_fx back;
  // The added word shows that read stops behind its closing tag and leaves the rest of the stream
  // to the next reader.
  std::istringstream in(text + "next");
  back.read(in);
  EXPECT_EQ(round_trip(back), text);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
  EXPECT_EQ(back.quads[1].name, "left wall part");
  EXPECT_EQ(back.quads[1].s_size, vector2(-0.5, 0.25));
  EXPECT_FALSE(back.render_lock);
  EXPECT_EQ(back.current, 0);
}

TEST(quad_transfer_saved_form, older_forms_unknown_entries_and_a_stray_selection) {
  // The oldest entry lists four points for each rectangle, of which the first and third count; the
  // nines mark the ignored ones. The <quad> entry gives position and size twice, then the turn,
  // here 3. The <quad_v2> entry has an unknown tag and lacks name and id. The selection comes
  // before the list, so it can be checked against the list after that has been read.
  const std::string text =
      "<quad_transfer_fx> <next_id> 5 </next_id> <current> 7 </current> <quads> 4\n"
      " <quad_transfer> 0 0 9 9 1 1 9 9 0.5 0.5 9 9 1 1 9 9 </quad_transfer>\n"
      " <mystery>\n"
      " <quad> 0 0 0.5 0.5 0.5 0 0.5 1 3 </quad>\n"
      " <quad_v2> <rot> 1 </rot> <odd> <flap> 1 </flap> </quad_v2>\n"
      " </quads>\n</quad_transfer_fx>\n";
  quad_transfer_fx fx;
  std::istringstream in(text);
  fx.read(in);
  ASSERT_EQ(fx.quads.size(), 3u) << "the unknown entry counts as one of the four";
  // New ids continue from the stored next_id 5: the first quad becomes 6, the second 7 and the
  // third 8.
  EXPECT_EQ(fx.quads[0].name, "Q 6");
  EXPECT_EQ(fx.quads[0].s_size, vector2(1.0, 1.0));
  EXPECT_EQ(fx.quads[0].d_pos, vector2(0.5, 0.5));
  EXPECT_EQ(fx.quads[0].d_size, vector2(0.5, 0.5));
  EXPECT_EQ(fx.quads[1].id, 7);
  EXPECT_EQ(fx.quads[1].rot, 3);
  EXPECT_EQ(fx.quads[1].d_size, vector2(0.5, 1.0));
  EXPECT_EQ(fx.quads[2].name, "Q 2") << "named after the quads already read";
  EXPECT_EQ(fx.quads[2].id, 8);
  EXPECT_EQ(fx.quads[2].rot, 1);
  EXPECT_TRUE(fx.quads[2].flap);
  EXPECT_EQ(fx.current, 0) << "a selection of 7 with three quads reads as 0";
}

TEST(quad_transfer_saved_form, a_foreign_record_empties_the_list_and_a_cut_name_ends) {
  quad_transfer_fx fx;
  // A record of another effect leaves no quads behind, not even the one a new effect starts with,
  // and its first word can be read again by whoever owns it.
  std::istringstream foreign("<keystone_fx> </keystone_fx>");
  fx.read(foreign);
  EXPECT_TRUE(fx.quads.empty());
  std::string token;
  foreign >> token;
  EXPECT_EQ(token, "<keystone_fx>") << "the stream goes back";

  // The text ends inside a name within a quad within the list, so several nested readers meet the
  // end at once.
  std::istringstream cut("<quad_transfer_fx> <quads> 1 <quad_v2> <name>\n\n");
  {
    // Every level ends with the text: one warning naming the record.
    const oxel::test::log_capture log;
    fx.read(cut);  // must come back, not wait for more text
    EXPECT_EQ(log.count(oxel::WARNING, "effect record <quad_transfer_fx>: the saved record ends before </quad_v2>"), 1)
        << ::testing::PrintToString(log.texts(oxel::WARNING));
    // Counting without a text covers warnings of any wording, which shows that the outer levels
    // add none to the innermost one.
    EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
  }
  EXPECT_TRUE(fx.quads.empty());
}

TEST(quad_transfer_saved_form, the_list_ends_where_the_text_does_whatever_count_it_claims) {
  quad_transfer_fx fx;
  // The claimed count of two thousand million must not decide how long the loop runs or how much
  // is reserved; the closing </quads> tag ends the list.
  std::istringstream short_list(
      "<quad_transfer_fx> <quads> 2000000000\n <quad_v2>\n<s_pos> 0 0 </s_pos> <s_size> 1 1 </s_size> <d_pos> 0 0 "
      "</d_pos> <d_size> 1 1 </d_size> <rot> 1 </rot> <flip> 0 </flip> <flap> 0 </flap> <name>\nA\n</name> <id>\n4\n"
      "</id>  </quad_v2>\n </quads> <next_id> 7 </next_id> </quad_transfer_fx> next");
  fx.read(short_list);
  ASSERT_EQ(fx.quads.size(), 1u) << "one quad, then the list closes";
  EXPECT_EQ(fx.quads[0].rot, 1);
  EXPECT_EQ(fx.next_id, 7) << "what follows the list is still read";
  std::string rest;
  short_list >> rest;
  EXPECT_EQ(rest, "next");

  std::string many = "<quad_transfer_fx> <quads> " + std::to_string(quad_transfer_fx::max_read_quads + 3) + "\n";
  // Three entries more than the cap are written, so the reader has to skip them to reach
  // <current>. The effect still holds a quad from the read before, and the exact size checked
  // below shows that reading replaces the list.
  for (int i = 0; i < quad_transfer_fx::max_read_quads + 3; ++i) many += "<quad> 0 0 1 1 0 0 1 1 0 </quad>\n";
  many += " </quads> <current> 2 </current> </quad_transfer_fx>";
  std::istringstream capped(many);
  {
    const oxel::test::log_capture log;
    fx.read(capped);
    EXPECT_EQ(log.count(oxel::WARNING, "quad_transfer_fx : a list of"), 1);
  }
  EXPECT_EQ(fx.quads.size(), static_cast<std::size_t>(quad_transfer_fx::max_read_quads));
  EXPECT_EQ(fx.current, 2) << "the rest of the list is passed over and the block read on";

  // The letter stands where the fifth number is due. The valid entry behind it is not picked up,
  // because a failed read no longer tells where the next entry starts.
  std::istringstream broken("<quad_transfer_fx> <quads> 3 <quad> 0 0 1 1 x </quad> <quad> 0 0 1 1 0 0 1 1 0 </quad>");
  {
    const oxel::test::log_capture log;
    fx.read(broken);
    EXPECT_EQ(log.count(oxel::WARNING, "effect record <quad_transfer_fx>: the saved record "), 1)
        << ::testing::PrintToString(log.texts(oxel::WARNING));
  }
  EXPECT_TRUE(fx.quads.empty()) << "the first failed read ends the list";
}

TEST(quad_transfer_saved_form, a_value_that_is_not_finite_is_written_as_0) {
  quad_transfer_fx fx;
  // Streams write such values as words like "nan" or "inf", which reading a number back from a
  // stream does not accept. The bad component alone becomes 0; its neighbour 2 or 3 is kept.
  fx.quads[0].d_size = {std::numeric_limits<double>::quiet_NaN(), 2.0};
  fx.quads[0].s_pos = {std::numeric_limits<double>::infinity(), 3.0};
  std::ostringstream out;
  fx.write(out);
  EXPECT_NE(out.str().find("<d_size> 0 2 </d_size>"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("<s_pos> 0 3 </s_pos>"), std::string::npos);
  EXPECT_NE(out.str().find("<next_id> 1 </next_id>\n<quads> 1\n"), std::string::npos);
  EXPECT_NE(out.str().find("<current> 0 </current>"), std::string::npos);
}

// The panel, with the quad events as the toolkit sends them.
class quad_transfer_panel : public ::testing::Test {
 protected:
  // Control ids are this base plus a fixed offset, and events find their control by the same sum.
  static constexpr int base = 2000;
  // The interface is one object shared by the process. Dropping it before and after a test keeps
  // widgets of one test out of the next.
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  oglui::event make(int offset, int type = oglui::event_type::value_changed) {
    oglui::event e(oglui::type_any, base + offset);
    e.event_type = type;
    return e;
  }
  // Besides passing the event on, this checks that quad edits are not reported as parameter
  // changes.
  bool send(oglui::event e) {
    std::vector<fx_parameter*> changed;
    const bool handled = fx.on_panel_event(e, changed);
    EXPECT_TRUE(changed.empty());
    return handled;
  }
  // Gives null when the item is missing or is no 2D slider, so tests assert on it before they use
  // it.
  oglui::slider_2d* slider(int offset) {
    return dynamic_cast<oglui::slider_2d*>(panel.find_item(base + offset, oglui::type_slider_2d));
  }

  quad_transfer_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(quad_transfer_panel, the_render_scale_rescales_sources_only) {
  fx.quads[0].s_pos = {0.5, 0.5};
  fx.quads[0].s_size = {0.5, 0.5};
  fx.quads[0].d_pos = {0.25, 0.25};
  fx.build_panel(panel, false);
  // The scale goes from 1 x 1 to 1920 x 1080, so sources are multiplied by 1920 and 1080: 0.5
  // becomes 960 and 540. Destinations are in other units and must not move. The sliders were built
  // before the event, so they have to take both the new value and the new maximum.
  oglui::event e = make(9);
  e.a_data = 1920.0;
  e.b_data = 1080.0;
  EXPECT_TRUE(send(e));
  EXPECT_EQ(fx.quads[0].s_pos, vector2(960.0, 540.0));
  EXPECT_EQ(fx.quads[0].s_pos + fx.quads[0].s_size, vector2(1920.0, 1080.0));
  EXPECT_EQ(fx.quads[0].d_pos, vector2(0.25, 0.25));
  EXPECT_EQ(fx.src_res, vector2(1920.0, 1080.0));
  ASSERT_NE(slider(13), nullptr);
  EXPECT_EQ(slider(13)->get_value(), oglui::vector2d(960.0, 540.0));
  EXPECT_EQ(slider(13)->get_max_value(), oglui::vector2d(1920.0, 1080.0));

  // Sources multiplied by 0 could not be scaled back afterwards. The event still counts as
  // handled.
  e.a_data = 0.0;
  EXPECT_TRUE(send(e));
  EXPECT_EQ(fx.src_res, vector2(1920.0, 1080.0)) << "a scale of 0 is ignored";
}

TEST_F(quad_transfer_panel, rows_are_dropped_selected_renamed_and_removed) {
  fx.add_quad();
  fx.add_quad();
  fx.build_panel(panel, true);
  auto* rows = dynamic_cast<oglui::list*>(panel.find_item(base + 24, oglui::type_list));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->get_row_count(), 3);

  // The drop carries the row in i_value and the gap in a_data, with the same meaning as in
  // move_quad: ids 1, 2, 3 become 2, 3, 1.
  oglui::event drop = make(24, 14);
  drop.i_value = 0;
  drop.a_data = 3;
  drop.c_data = 0;
  EXPECT_TRUE(send(drop));
  EXPECT_EQ(fx.quads[2].id, 1) << "row 0 dropped on position 3 is last";

  oglui::event pick = make(24, 13);
  pick.i_value = 7;
  EXPECT_TRUE(send(pick));
  EXPECT_EQ(fx.current, 2) << "an index that is no quad keeps the selection";
  pick.i_value = 1;
  EXPECT_TRUE(send(pick));
  EXPECT_EQ(fx.current, 1);

  oglui::event rename = make(24, 7);
  rename.i_value = 1;
  rename.s_value = "floor";
  EXPECT_TRUE(send(rename));
  EXPECT_EQ(fx.quads[1].name, "floor");
  // An empty name is refused and the old one stays, yet the event is handled.
  rename.s_value = "";
  EXPECT_TRUE(send(rename));
  EXPECT_EQ(fx.quads[1].name, "floor");

  oglui::event remove = make(24, 0);
  remove.i_value = 0;
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(fx.quads.size(), 2u);
  EXPECT_EQ(rows->get_row_count(), 2) << "the rows follow the list";
}

TEST_F(quad_transfer_panel, locks_switch_their_slider_at_once) {
  fx.build_panel(panel, false);
  ASSERT_NE(slider(9), nullptr);
  // A new effect starts locked, so the slider is off until the lock is cleared, without building
  // the panel again.
  EXPECT_FALSE(slider(9)->is_enabled());
  oglui::event lock = make(6);
  lock.b_value = false;
  EXPECT_TRUE(send(lock));
  EXPECT_TRUE(slider(9)->is_enabled());
  EXPECT_FALSE(fx.render_lock);
  EXPECT_FALSE(slider(11)->is_enabled()) << "the output lock is its own";
}

TEST_F(quad_transfer_panel, quad_controls_reach_the_quad_they_showed) {
  fx.add_quad();  // Q 2, selected
  fx.build_panel(panel, false);
  ASSERT_NE(slider(13), nullptr);
  EXPECT_EQ(slider(13)->get_string_id(), "2");
  fx.add_quad();  // Q 3 selected, the panel not rebuilt
  // The control carries the id of the quad it was built for. Q 3 is selected by now, and following
  // the selection would move the wrong quad.
  oglui::event move = make(13);
  move.string_id = "2";
  move.a_data = 0.75;
  move.b_data = 0.5;
  EXPECT_TRUE(send(move));
  EXPECT_EQ(fx.quads[1].s_pos, vector2(0.75, 0.5));
  EXPECT_EQ(fx.quads[2].s_pos, vector2(0.0, 0.0));

  oglui::event del = make(5, oglui::event_type::button_pressed);
  del.string_id = "2";
  EXPECT_TRUE(send(del));
  EXPECT_EQ(fx.quads.size(), 2u);
  EXPECT_TRUE(send(del)) << "a quad already gone: nothing happens";
  EXPECT_EQ(fx.quads.size(), 2u);

  // Changes of value fall back to the selected quad when the id is gone, here id 3 at index 1.
  // Deleting has no such fallback, or a second press would remove a quad the user did not mean.
  oglui::event turn = make(21);
  turn.string_id = "2";
  turn.i_value = 3;
  EXPECT_TRUE(send(turn));
  EXPECT_EQ(fx.quads[1].rot, 3) << "the quad of the id is gone: the selected one changes";

  fx.current = -1;
  EXPECT_FALSE(send(turn)) << "no quad at all: not handled";
  EXPECT_FALSE(send(make(60)));
}

TEST_F(quad_transfer_panel, no_selection_leaves_the_quad_groups_empty) {
  fx.current = -1;
  // The groups exist without a selection, so they can be found and filled later, but they hold no
  // controls that would have no quad to act on.
  fx.build_panel(panel, false);
  for (const int group : {3, 25, 26}) {
    auto* c = dynamic_cast<oglui::container*>(panel.find_item(base + group, oglui::type_widget));
    ASSERT_NE(c, nullptr) << group;
    EXPECT_EQ(c->get_item_count(), 0) << group;
  }
}

// The two forms of the panel: its container stacks what it receives; the
// two-column form sets the scales with the quad list beside the column of
// the selected quad, and the add and delete buttons stand side by side.
TEST_F(quad_transfer_panel, the_panel_stacks_its_groups_or_sets_two_columns_side_by_side) {
  const auto group = [&](int offset) {
    return dynamic_cast<oglui::container*>(panel.find_item(base + offset, oglui::type_widget));
  };
  const auto label_of = [](oglui::item* it) { return it != nullptr ? it->get_label() : std::string("(none)"); };
  // The panel's groups, without the item that links the panel to the effect.
  const auto groups_of = [](const oglui::container& c) {
    std::vector<oglui::item*> groups;
    for (oglui::item* it : c.get_items())
      if (oglui::as_container(it) != nullptr) groups.push_back(it);
    return groups;
  };
  for (const bool single : {true, false}) {
    SCOPED_TRACE(single ? "single column" : "two columns");
    // The same panel is filled twice. The group counts below hold for the second form because
    // building removes what the first form put in.
    fx.build_panel(panel, single);
    EXPECT_EQ(panel.get_layout_mode(), 0) << "the container stacks its children";
    oglui::container* quads_list = group(2);
    ASSERT_NE(quads_list, nullptr);
    auto* buttons = dynamic_cast<oglui::container*>(quads_list->get_item_at_index(0));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->get_layout_mode(), 1) << "\"add quad\" and \"del quad\" side by side";
    EXPECT_EQ(label_of(buttons->get_item_at_index(1)), "del quad");
    EXPECT_EQ(quads_list->get_layout_mode(), 0) << "the buttons over the list";
    EXPECT_EQ(quads_list->get_max_size().y(), group(1)->get_height()) << "as high as the filled column";
    const std::vector<oglui::item*> groups = groups_of(panel);
    if (single) {
      ASSERT_EQ(groups.size(), 3u);
      EXPECT_EQ(label_of(groups[0]), "Resolution Scales");
      EXPECT_EQ(groups[1], quads_list);
      EXPECT_EQ(groups[2]->get_id(), base + 1);
      continue;
    }
    ASSERT_EQ(groups.size(), 1u);
    auto* columns = dynamic_cast<oglui::container*>(groups[0]);
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->get_layout_mode(), 1) << "the two columns side by side";
    ASSERT_EQ(columns->get_item_count(), 2);
    auto* left = dynamic_cast<oglui::container*>(columns->get_item_at_index(0));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->get_layout_mode(), 0);
    EXPECT_EQ(label_of(left->get_item_at_index(0)), "Resolution Scales");
    EXPECT_EQ(left->get_item_at_index(1), quads_list);
    EXPECT_EQ(columns->get_item_at_index(1)->get_id(), base + 1) << "the selected quad's column";
  }
}

}  // namespace
}  // namespace oxel::media::fx
