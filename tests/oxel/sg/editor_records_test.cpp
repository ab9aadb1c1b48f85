// The editor's state records: <primitive_save>, <primitive_selection>,
// <sgui_data> and <vcd> as written, read back, read when primitives have
// gone, and read when damaged; and the import of primitive files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using vector3 = math::vector<3, double>;

// Two equal results mean that everything save() writes is the same, so a test can claim
// "unchanged" without naming members. What save() leaves out is not covered by such a comparison.
std::string saved_text(const primitive& p) {
  std::ostringstream out;
  p.save(out);
  return out.str();
}

// The same idea for a view. The text is also pasted into hand-built records and expected strings,
// so those tests follow the view's own format and fix only what surrounds it.
std::string view_text(const sg::view_control& v) {
  std::ostringstream out;
  v.save_xml(out);
  return out.str();
}

// The editor under test belongs to the scene, so the ids in a record are looked up among the
// primitives the test added. The scene is a member, and so each test starts with a fresh one.
class editor_records : public oglui::test::oglui_fixture {
 protected:
  sg_ui& editor() { return scene.sg_ui_; }
  sg_animation_key_interface& presets() { return scene.get_scene_presets(); }
  primitive* add(const char* kind) { return scene.add_primitive(kind, nullptr); }
  // The reader takes a stream while the writer returns a string. The stream ends with this call,
  // so a test can't see here how far the reader got.
  void read_save(const std::string& text) {
    std::istringstream in(text);
    editor().read_primitive_save(in);
  }
  scene_graph scene;
};

// The three records overlap on purpose: the primitive save holds a and b, the selection record b,
// and the view record the camera and a once more. The checks after each read look at the part
// which that record brings back.
TEST_F(editor_records, every_writer_read_back_restores_the_written_state_without_an_error) {
  primitive* a = add("Null");
  primitive* b = add("Projector");
  primitive* camera = add("Virtual Camera");
  a->set_translation({1.0, 2.0, 3.0}, false);
  b->set_label("left");
  editor().selected_sg_model = b->get_id();
  editor().sg_last_x = 12;
  editor().sg_last_y = 34;
  editor().view_control.set_position({4.0, 5.0, 6.0});
  // Only b is marked here, and only a is marked after the change below. The selection read
  // therefore has to clear one mark and set the other.
  b->sel = true;
  const std::string primitives = editor().write_primitive_save({a, b});
  const std::string selection = editor().write_primitive_selection({b});
  const std::string view = editor().write_sgui_data(camera, {a});
  // Taken before the camera's view is moved. The camera is not in the primitive save, so only the
  // view record can bring this text back.
  const std::string camera_before = saved_text(*camera);
  // A copy, not a reference: the editor's own view is moved a few lines down, and a reference
  // would move with it and make the later comparison empty of meaning.
  const sg::view_control free_view = editor().view_control;

  // Everything changes; each record then brings its part back.
  a->set_translation({9.0, 9.0, 9.0}, false);
  b->set_label("moved");
  b->sel = false;
  a->sel = true;
  editor().selected_sg_model = -1;
  editor().sg_last_x = editor().sg_last_y = 0;
  editor().view_control.set_position({0.0, 0.0, 1.0});
  static_cast<virtual_camera*>(camera)->get_view_control().set_position({7.0, 7.0, 7.0});

  test::log_capture log;
  read_save(primitives);
  EXPECT_EQ(a->get_translation(), (vector3{1.0, 2.0, 3.0}));
  EXPECT_EQ(b->get_label(), "left");
  std::istringstream selection_in(selection);
  editor().read_primitive_selection(selection_in);
  // The exact list matters: a was marked just before, so a reader that only added marks would give
  // two ids here.
  EXPECT_EQ(scene.get_selected_primitive_ids(), std::vector<std::int32_t>{b->get_id()});
  // The first read already put a back at (1, 2, 3). Moving it away again makes the last
  // translation check depend on the view record alone.
  a->set_translation({9.0, 9.0, 9.0}, false);
  std::istringstream view_in(view);
  editor().read_sgui_data(view_in);
  EXPECT_EQ(editor().selected_sg_model, b->get_id());
  EXPECT_EQ(editor().sg_last_x, 12);
  EXPECT_EQ(editor().sg_last_y, 34);
  EXPECT_EQ(view_text(editor().view_control), view_text(free_view));
  EXPECT_EQ(saved_text(*camera), camera_before);
  EXPECT_EQ(a->get_translation(), (vector3{1.0, 2.0, 3.0}));
  EXPECT_EQ(log.count(ERROR), 0) << (log.texts(ERROR).empty() ? "" : log.texts(ERROR).front());
}

// The expected strings are spelled out with their line breaks and blanks, so a change of layout
// fails here even if the reader would still accept it. Only ids and the nested view and primitive
// texts are filled in at run time.
TEST_F(editor_records, selection_view_and_camera_view_records_have_their_fixed_form) {
  primitive* p = add("Projector");
  primitive* camera = add("Virtual Camera");
  editor().selected_sg_model = p->get_id();
  editor().sg_last_x = 3;
  editor().sg_last_y = -4;
  const std::string id = std::to_string(p->get_id());
  const std::string cam = std::to_string(camera->get_id());
  // <cur_sel> comes from selected_sg_model, while the <sg_list_iter> entries follow the argument
  // in its order: p, then the camera.
  EXPECT_EQ(editor().write_primitive_selection({p, camera}),
            "<primitive_selection>\n<cur_sel>\n" + id + "</cur_sel>\n<sg_list_iter>\n<key> " + id +
                " </key>\n</sg_list_iter>\n<sg_list_iter>\n<key> " + cam +
                " </key>\n</sg_list_iter>\n</primitive_selection>\n");
  // The list starts with a null pointer, and the text has a single <cur_p_data>, for p: null
  // entries are left out. The type numbers in the text are 1 for the virtual camera and 4 for the
  // projector. The negative click position is written as it is.
  EXPECT_EQ(editor().write_sgui_data(camera, {nullptr, p}),
            "<sgui_data>\n<cur_p_index> " + id + " </cur_p_index>\n<sg_vc>\n" + view_text(editor().view_control) +
                " </sg_vc>\n<sg_last_x>\n3 </sg_last_x>\n<sg_last_y>\n-4 </sg_last_y>\n<vc_data> <vc_type>\n1\n"
                "</vc_type>\n<vc_id>\n" + cam + "\n</vc_id>\n<vc>\n" + saved_text(*camera) +
                "\n</vc>\n </vc_data>\n<cur_p_data> <cur_p_type>\n4\n</cur_p_type>\n<cur_p_id>\n" + id +
                "\n</cur_p_id>\n<cur_p>\n" + saved_text(*p) + "\n</cur_p>\n </cur_p_data>\n</sgui_data>\n");
  // A projector's view lives in its key; a plain camera's record names no key.
  const std::int32_t key = p->get_current_projector_key()->id;
  // The key id and the view index together name one view of the projector, and the record must
  // hold the text of exactly that view.
  const auto device_view = editor().make_sg_vc_undo_action(p, key, 0);
  ASSERT_NE(device_view, nullptr);
  EXPECT_EQ(sg_ui::get_undo_text(*device_view),
            "<vcd>\n<vc_id> " + id + " </vc_id>\n<ak_id> " + std::to_string(key) + " </ak_id>\n<vc_index> 0 "
            "</vc_index>\n<vc_vc> " + view_text(*p->find_projector_key(key)->get_view(0)) + " </vc_vc>\n</vcd>\n");
  // Key 7 and index 3 are passed for a camera that keeps its view itself. The record has -1 for
  // both, so the arguments are not copied into it.
  const auto own_view = editor().make_sg_vc_undo_action(camera, 7, 3);
  ASSERT_NE(own_view, nullptr);
  EXPECT_NE(sg_ui::get_undo_text(*own_view).find("<ak_id> -1 </ak_id>\n<vc_index> -1 </vc_index>"),
            std::string::npos);
  EXPECT_EQ(editor().make_sg_vc_undo_action(p, key + 100, 0), nullptr) << "no such key";
  EXPECT_EQ(editor().make_sg_vc_undo_action(add("Null"), -1, -1), nullptr) << "not of the camera family";
}

// The saved entry carries the id of its preset, and the reader must go by that id and not by
// whichever preset is current.
TEST_F(editor_records, a_saved_preset_entry_returns_to_its_own_preset_while_another_is_current) {
  primitive* first = add("Projector");
  primitive* second = add("Null");
  const std::int32_t recorded = presets().cur;
  // Three different numbers show where an entry ends up: 5 is recorded, 9 overwrites it in the
  // recorded preset after saving, and 2 sits in the other preset. After the read the recorded
  // preset must have 5 again and the other still 2.
  presets().get_current_scene_preset()->find_entry(first->get_id())->fix_preset_id = 5;
  const std::string text = editor().write_primitive_save({first, second});
  ASSERT_NE(text.find("<sak>\n<sak_id>\n" + std::to_string(recorded) + "</sak_id>\n<sakd>\n<sakd>\n"),
            std::string::npos);
  presets().find_scene_preset(recorded)->find_entry(first->get_id())->fix_preset_id = 9;
  first->set_label("changed");
  second->set_label("changed");
  const std::int32_t other = presets().add_scene_preset("other").id;
  ASSERT_NE(other, recorded);
  presets().find_scene_preset(other)->find_entry(first->get_id())->fix_preset_id = 2;
  test::log_capture log;
  read_save(text);
  EXPECT_EQ(presets().find_scene_preset(recorded)->find_entry(first->get_id())->fix_preset_id, 5);
  EXPECT_EQ(presets().find_scene_preset(other)->find_entry(first->get_id())->fix_preset_id, 2)
      << "the current preset keeps its own entry";
  // No label was set before saving, so the test doesn't state the old text. It only needs the
  // label given after saving to be gone.
  EXPECT_NE(first->get_label(), "changed");
  EXPECT_NE(second->get_label(), "changed");
  EXPECT_EQ(log.count(ERROR), 0);
}

// The record of the deleted primitive comes first in the text. The reader has to pass over its
// data and preset entry as a whole, or they would land on the primitive that follows.
TEST_F(editor_records, nothing_of_a_deleted_primitive_reaches_the_next_one) {
  primitive* first = add("Projector");
  primitive* second = add("Projector");
  // Both ids are copied while the primitives exist, because first must not be used once it has
  // been removed.
  const std::int32_t gone = first->get_id();
  const std::int32_t kept = second->get_id();
  scene_state_key& preset = *presets().get_current_scene_preset();
  preset.find_entry(gone)->fix_preset_id = 5;
  first->set_label("first");
  second->set_label("second");
  const std::string text = editor().write_primitive_save({first, second});
  scene.remove_primitive(gone);
  second->set_label("changed");
  // The value tells the outcomes apart: 8 would mean that the entry was not read, 5 that the
  // deleted projector's entry was taken, and -1 is what second had when it was saved.
  preset.find_entry(kept)->fix_preset_id = 8;
  test::log_capture log;
  read_save(text);
  EXPECT_EQ(second->get_label(), "second");
  EXPECT_EQ(preset.find_entry(kept)->fix_preset_id, -1) << "its own recorded entry, not the first's";
  EXPECT_EQ(log.count(ERROR), 0);
}

// The id in the record still fits a primitive in the scene, but the type does not. The id alone
// must not be enough to load the data, since it was written by another kind of primitive.
TEST_F(editor_records, a_primitive_now_of_another_type_is_not_loaded) {
  primitive* p = add("Null");
  p->set_label("recorded");
  std::string text = editor().write_primitive_save({p});
  // The type element is searched for with its line breaks and replaced by 4, the projector's
  // number. If the layout changed, find() would return npos and replace() would throw, so the test
  // can't pass on an unaltered text.
  const std::string type = "<type>\n" + std::to_string(p->type()) + "\n</type>";
  text.replace(text.find(type), type.size(), "<type>\n4\n</type>");
  p->set_label("now");
  read_save(text);
  EXPECT_EQ(p->get_label(), "now");
}

// The record holds no <sg_list_iter> at all. The old mark must still go, so clearing can't depend
// on an entry being found.
TEST_F(editor_records, an_empty_selection_record_clears_the_selection) {
  primitive* p = add("Null");
  p->sel = true;
  editor().selected_sg_model = p->get_id();
  std::istringstream in("<primitive_selection>\n<cur_sel>\n-1</cur_sel>\n</primitive_selection>\n");
  editor().read_primitive_selection(in);
  EXPECT_EQ(editor().selected_sg_model, -1);
  EXPECT_TRUE(scene.get_selected_primitives().empty());
}

// The record names only a model and a click position. The free view, the primitive's data and the
// local click position therefore have to come out as they were, although the record's 99 differs
// from the local 5.
TEST_F(editor_records, a_replicated_view_record_changes_only_what_it_holds) {
  primitive* p = add("Null");
  editor().sg_last_x = 5;
  const sg::view_control view = editor().view_control;
  const std::string before = saved_text(*p);
  // The editor takes a replicated record only under this id, its own base plus 2307. The base is
  // read from the editor so that the event fits whatever base it has.
  oglui::event e(42, editor().ui_id_base + 2307);
  e.s_value = "<sgui_data>\n<cur_p_index> " + std::to_string(p->get_id()) +
              " </cur_p_index>\n<sg_last_x>\n99 </sg_last_x>\n</sgui_data>\n";
  test::log_capture log;
  editor().apply_remote_sgui_data(e);
  EXPECT_EQ(editor().selected_sg_model, p->get_id());
  EXPECT_EQ(editor().sg_last_x, 5) << "the last click is never replicated";
  EXPECT_EQ(view_text(editor().view_control), view_text(view));
  EXPECT_EQ(saved_text(*p), before);
  EXPECT_EQ(log.count(ERROR), 0);
  // Another id, or no text: nothing.
  editor().selected_sg_model = -1;
  // The model is reset to -1 first, so applying either of the two events would show. One has the
  // right text under an id one too high, the other the right id with an empty text.
  oglui::event other = e;
  other.id += 1;
  editor().apply_remote_sgui_data(other);
  e.s_value.clear();
  editor().apply_remote_sgui_data(e);
  EXPECT_EQ(editor().selected_sg_model, -1);
}

// While view_camera_id names a camera, the <sg_vc> part goes to that camera's view. The editor's
// free view, where the same element belongs otherwise, must stay put.
TEST_F(editor_records, a_replicated_view_moves_the_view_the_editor_looks_through) {
  primitive* camera = add("Virtual Camera");
  editor().view_camera_id = camera->get_id();
  sg::view_control moved;
  moved.set_position({3.0, 1.0, 2.0});
  oglui::event e(42, editor().ui_id_base + 2307);
  e.s_value = "<sgui_data>\n<sg_vc>\n" + view_text(moved) + " </sg_vc>\n</sgui_data>\n";
  const sg::view_control free_view = editor().view_control;
  editor().apply_remote_sgui_data(e);
  EXPECT_EQ(view_text(static_cast<virtual_camera*>(camera)->get_view_control()), view_text(moved));
  EXPECT_EQ(view_text(editor().view_control), view_text(free_view));
}

// A projector's view and warp are both stored in a key, so with an unknown key neither has a place
// to go. The warp text must still be passed over without an error being logged.
TEST_F(editor_records, a_view_record_for_a_missing_key_changes_nothing_and_skips_its_warp) {
  auto* device = static_cast<projector*>(add("Projector"));
  projector_animation_key* key = device->get_current_projector_key();
  const std::string warp_before = [&] {
    std::ostringstream out;
    gl::splines::warp::write(out, key->get_twister());
    return out.str();
  }();
  const std::string device_before = saved_text(*device);
  // Three divisions on each axis give the warp a mark that can be checked after the second read.
  gl::splines::warp other;
  other.set_x_axis_divisor(3);
  other.set_y_axis_divisor(3);
  other.set_active(true);
  std::ostringstream warp_text;
  gl::splines::warp::write(warp_text, other);
  sg::view_control moved;
  moved.set_position({8.0, 8.0, 8.0});
  // The key id is 50 above the current key's. The rest of the record is valid, so the key is the
  // only reason for nothing to change.
  const std::string text = "<vcd>\n<vc_id> " + std::to_string(device->get_id()) + " </vc_id>\n<ak_id> " +
                           std::to_string(key->id + 50) + " </ak_id>\n<vc_index> 0 </vc_index>\n<vc_vc> " +
                           view_text(moved) + " </vc_vc>\n<twister>\n" + warp_text.str() + "</twister>\n</vcd>\n";
  test::log_capture log;
  editor().read_vcd(text);
  EXPECT_EQ(saved_text(*device), device_before);
  EXPECT_EQ(log.count(ERROR), 0);
  // With the key's own id the view and the warp are taken.
  std::string right = text;
  // Only the number in <ak_id> is exchanged: with key id 2, for instance, 52 becomes 2. The second
  // read then shows that this same text does work, and that the first one was held back by the key
  // alone.
  const std::string wrong_key = "<ak_id> " + std::to_string(key->id + 50);
  right.replace(right.find(wrong_key), wrong_key.size(), "<ak_id> " + std::to_string(key->id));
  editor().read_vcd(right);
  // key is still the pointer taken at the start, so the check relies on the read changing the key
  // in place and not putting a new one there.
  EXPECT_EQ(view_text(*key->get_view(0)), view_text(moved));
  EXPECT_EQ(key->get_twister().get_x_axis_divisor(), 3);
  EXPECT_EQ(log.count(ERROR), 0);
}

// A damaged tag must cost one warning and nothing more. The value in the damaged element matters
// less here than the good element beside it, which has to be read.
TEST_F(editor_records, a_wrong_closing_tag_is_logged_once_and_reading_goes_on) {
  primitive* p = add("Null");
  // In the first two texts the element naming p follows the damaged one, so the reader must get
  // past the damage. In the last, it comes before the text breaks off.
  const struct {
    const char* name;
    std::string text;
    const char* warning;
  } cases[] = {
      {"selection", "<primitive_selection>\n<cur_sel>\n7</cur_sol>\n<sg_list_iter>\n<key> " +
                        std::to_string(p->get_id()) + " </key>\n</sg_list_iter>\n</primitive_selection>\n",
       "scene editor record <primitive_selection>: the saved record has \"</cur_sol>\" where </cur_sel> belongs"},
      {"view", "<sgui_data>\n<sg_last_x>\n1 </sg_last_y>\n<cur_p_index> " + std::to_string(p->get_id()) +
                   " </cur_p_index>\n</sgui_data>\n",
       "scene editor record <sgui_data>: the saved record has \"</sg_last_y>\" where </sg_last_x> belongs"},
      {"view end", "<sgui_data>\n<cur_p_index> " + std::to_string(p->get_id()) + " </cur_p_index>\n",
       "scene editor record <sgui_data>: the saved record ends before </sgui_data>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one scene. Without this reset the mark or model left by one case would
    // satisfy the last check of the next.
    editor().selected_sg_model = -1;
    scene.deselect_all();
    test::log_capture log;
    std::istringstream in(c.text);
    // rfind() with position 0 tests whether the text begins with <sgui_data>, and that picks the
    // reader.
    if (c.text.rfind("<sgui_data>", 0) == 0)
      editor().read_sgui_data(in);
    else
      editor().read_primitive_selection(in);
    // The two counts work together: one warning in total, and one with the expected wording.
    // Follow-up warnings caused by the same wrong tag would raise the first count.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING, c.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    // A view record shows its success in the current model and a selection record in p's mark, so
    // either one counts.
    EXPECT_TRUE(editor().selected_sg_model == p->get_id() || p->sel) << "what follows is still read";
  }
}

// The file is built from primitives still in the scene, so its ids are already in use. The import
// has to give out new ids and leave the originals alone.
TEST_F(editor_records, importing_gives_new_ids_selects_only_the_imports_and_announces_them) {
  primitive* kept = add("Null");
  primitive* taken = add("Projector");
  taken->set_label("device");
  kept->sel = true;
  std::ostringstream file;
  file << "<primitive_save>\n";
  for (primitive* p : {kept, taken}) {
    file << "<primitive_save_iter>\n<key> " << p->get_id() << " </key>\n<type>\n" << p->type() << "\n</type>\n<data>\n";
    p->save(file);
    file << "\n</data>\n</primitive_save_iter>\n";
  }
  // A third record has a type number that no primitive kind answers to. It must be dropped without
  // spoiling the import of the two before it.
  file << "<primitive_save_iter>\n<key> 40 </key>\n<type>\n9999\n</type>\n<data>\n<primitive> </primitive>\n</data>\n"
          "</primitive_save_iter>\n</primitive_save>\n";
  const std::vector<std::int32_t> before = scene.get_primitive_ids();
  std::vector<oglui::event> announced;
  // The callback stores copies of the events. They are counted after deliver_events(), once
  // pending events have been handed over.
  oglui::test::ui().set_event_callback([&announced](oglui::event& e) {
    announced.push_back(e);
    return true;
  });
  test::log_capture log;
  editor().import_primitives(file.str());
  oglui::test::ui().deliver_events();
  // The checks below index into the vector, so a wrong count has to end the test here.
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].type, 42);
  EXPECT_EQ(announced[0].id, editor().ui_id_base + 14000);
  const std::vector<std::int32_t> ids = scene.get_primitive_ids();
  // Three records in the file, one of them unknown, leave two new primitives.
  ASSERT_EQ(ids.size(), before.size() + 2) << "the unknown type is left out";
  const std::vector<std::int32_t> selected = scene.get_selected_primitive_ids();
  ASSERT_EQ(selected.size(), 2u);
  for (const std::int32_t id : selected) EXPECT_EQ(std::count(before.begin(), before.end(), id), 0) << id;
  EXPECT_FALSE(kept->sel);
  // The second selected id belongs to the copy of the second record. Its label shows that the data
  // came along with the new id.
  EXPECT_EQ(scene.get_primitive(selected[1])->get_label(), "device");
  EXPECT_EQ(log.count(ERROR), 0);
}

}  // namespace
}  // namespace oxel::sg
