// The editor answers value requests for its controls from the scene: a
// primitive's transform, a 3D object's settings, the stage-automation
// receiver and the object's current automation record.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using oxel::sg::editor_helpers::base;

// Sends value requests to a scene's UI part and checks what comes back. A request names a control
// by its offset from a base id and the primitives by a string of ids; ask() builds the event,
// sends it and returns the answer, or nothing if it was refused. SetUp must set the same base in
// the scene before the first request, and gives the primitives and the automation receiver values
// that can be told apart. One test runs a table of requests, the other follows an object from
// having no current automation record to having one.
class control_value_query : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.sg_ui_.ui_id_base = base;
    cube = scene.add_primitive("Cube", nullptr);
    other = scene.add_primitive("Cube", nullptr);
    lens = scene.add_primitive("Projector", nullptr);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(lens, nullptr);
    cube->set_translation({1.5, 2.0, 3.0}, false);
    // Differs from the cube's translation in each component, so an answer of 1.5 or 9.0 shows
    // which primitive was read.
    other->set_translation({9.0, 9.0, 9.0}, false);
    // Stored as a fraction and answered in percent: 0.25 must come back as 25.0.
    cube->set_tex_transfer_start({0.25, 0.5});
    scene.get_automation().set_latency(40);
  }
  // The answer, or nothing when the request stays unanswered (its slots
  // then must hold what they held).
  struct answer {
    double d;
    std::int32_t i;
    bool b;
  };
  std::optional<answer> ask(int offset, const std::string& string_id) {
    oglui::event e;
    e.id = base + offset;
    e.string_id = string_id;
    // Marker values: a refused request must leave both numbers at -7. The flag starts as false, so
    // a true answer can only have been written by the call.
    e.d_value = -7.0;
    e.i_value = -7;
    e.b_value = false;
    if (!scene.sg_ui_.get_control_value(e)) {
      EXPECT_EQ(e.d_value, -7.0);
      EXPECT_EQ(e.i_value, -7);
      return std::nullopt;
    }
    return answer{e.d_value, e.i_value, e.b_value};
  }
  std::string id_of(const primitive* p) const { return std::to_string(p->get_id()); }

  scene_graph scene;
  primitive* cube = nullptr;
  primitive* other = nullptr;
  primitive* lens = nullptr;
};

TEST_F(control_value_query, the_table_of_requests) {
  const std::string cube_ids = id_of(cube) + " " + id_of(other);
  // With d and i both empty the request must stay unanswered; otherwise only the column that is
  // filled is compared.
  struct row {
    const char* what;
    int offset;
    std::string string_id;
    std::optional<double> d;
    std::optional<std::int32_t> i;
  };
  const row rows[] = {
      {"the first primitive named answers", 10006, cube_ids, 1.5, {}},
      {"texture-transfer start in percent", 10015, id_of(cube), 25.0, {}},
      {"y component", 10007, id_of(other), 9.0, {}},
      {"an object's blending mode", 10022, id_of(cube),
       {}, static_cast<std::int32_t>(dynamic_cast<object*>(cube)->get_blend_mode())},
      {"a projector has no blending mode", 10022, id_of(lens), {}, {}},
      {"a projector's translation", 10006, id_of(lens), 0.0, {}},
      {"the latency for no primitive", 83, "999999", 40.0, {}},
      {"the latency for no number", 83, "none", 40.0, {}},
      {"an empty string id answers nothing", 83, "", {}, {}},
      {"an empty string id, a transform", 10006, "", {}, {}},
      {"an id no table holds", 10500, id_of(cube), {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::optional<answer> a = ask(r.offset, r.string_id);
    // Has to be fatal, because the lines below read through the optional, which may not be done
    // when it is empty.
    ASSERT_EQ(a.has_value(), r.d.has_value() || r.i.has_value());
    if (r.d) { EXPECT_DOUBLE_EQ(a->d, *r.d); }
    if (r.i) { EXPECT_EQ(a->i, *r.i); }
  }
}

TEST_F(control_value_query, receiver_booleans_and_the_automation_record) {
  automation& receiver = scene.get_automation();
  // Set from 0.6 but expected back as 1.0, so the fraction must not reach the control.
  receiver.output_debug = 0.6;
  receiver.adaptive_filtering = true;
  EXPECT_TRUE(ask(1007, id_of(cube))->b);
  EXPECT_DOUBLE_EQ(ask(1017, id_of(cube))->d, 1.0);

  // A 3D object without a current record answers its current id and
  // leaves the record's controls unanswered.
  cube->set_current_ad_id(-1);
  // Confirms the starting point: with a record present, the requests below would answer from it.
  ASSERT_EQ(cube->get_current_automation_data(), nullptr);
  EXPECT_EQ(ask(1013, id_of(cube))->i, cube->get_current_ad_id());
  EXPECT_FALSE(ask(75, id_of(cube)).has_value());
  cube->add_default_automation_data();
  automation_data* record = cube->get_current_automation_data();
  ASSERT_NE(record, nullptr);
  // Written straight into the object's record, these are the values the requests must then find:
  // 0.125 at offset 75, 3 at 74 and true at 2202.
  record->src_v1 = 0.125;
  record->axis = 3;
  record->clamp_enable = true;
  EXPECT_DOUBLE_EQ(ask(75, id_of(cube))->d, 0.125);
  EXPECT_EQ(ask(74, id_of(cube))->i, 3);
  EXPECT_TRUE(ask(2202, id_of(cube))->b);
  // The same offset answered the object's current id while there was no record; now it must match
  // the record's own id.
  EXPECT_EQ(ask(1013, id_of(cube))->i, record->ad_id);
  EXPECT_FALSE(ask(75, id_of(lens)).has_value()) << "records are answered for 3D objects only";
}

}  // namespace
}  // namespace oxel::sg
