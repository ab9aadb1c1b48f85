// The Clip Editor's Cue and Shadow Session pages: the cues and recorded
// sessions they list, narrowed by cue list and search words, the clip's own
// marked, and the choice of a row with its undo step.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/shadow/shadow.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_session.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/support/temp_folder.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;
// These are offsets, not full ids: find() and item_event() add `base`, the same value SetUp()
// passes to build_oglui_interface().
constexpr int playlists_combo = 280;
constexpr int cue_search = 281;
constexpr int cue_list = 226;
constexpr int shadow_search = 290;
constexpr int shadow_list = 291;

using oxel::oglui::test::ui;
using oxel::show::page_helpers::frames;

// A show with two root rows and its windows, four cues (one user cue list
// naming two of them and a cue that does not exist) and three recorded
// sessions in two shadows.
class cue_shadow_pages : public test_support::show_test {
 public:
  // The singletons outlive a single test, so each is dropped before it is filled; otherwise cues,
  // sessions and undo steps of an earlier test would be counted here. The cues and sessions are in
  // place before the show and its windows are built.
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<cue_interface>::destroy_instance();
    singleton<shadow::shadow_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    ui().set_surface_size(1920, 1080);
    cue_interface& cues = *singleton<cue_interface>::get_instance();
    // The names are picked for the search "in OUT": cues 1, 2 and 4 hold both words, cue 2 only
    // because "inside" contains "in", and cue 3 holds "in" but no "out".
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
             {1, "Intro in out"}, {2, "Out of the inside"}, {3, "Finale"}, {4, "OUTRO IN"}}) {
      cue c;
      c.id = id;
      c.name = name;
      cues.cues.push_back(c);
    }
    media_playlist* act = cues.playlists.add_playlist();
    act->name = "Act 1";
    // Finale stands before Intro in out, the reverse of the cue ids, so a page that kept the order
    // of the cues instead of the list's would fail the test.
    act->items = {{"Finale", true}, {"Gone", true}, {"Intro in out", true}};
    shadow::shadow_manager& shadows = *singleton<shadow::shadow_manager>::get_instance();
    // A fresh manager already has a shadow at index 0 to take these two; the one added below
    // becomes index 1. Counted over both shadows the sessions lie at 0 (Morning), 1 (Evening) and
    // 2 (Night), while their ids are 10, 11 and 12.
    add_session(shadows.get_sessions(0)[0], "Morning", "warmup", 10);
    add_session(shadows.get_sessions(0)[0], "Evening", "show", 11);
    shadow::shadow second("Second", 7);
    add_session(second, "Night", "late show", 12);
    shadows.add_shadow(0, second, false, false);

    show = std::make_unique<show_interface>();
    seq = show->get_sequence_interface().get_current_sequence(true);
    seq->duration = frames(300);
    root = seq->get_current_sub_sequence();
    for (int i = 0; i < 2; ++i) root->add_layer(false);
    show->build_oglui_interface(base);
    // The handler goes through `show`, so no event may reach it once TearDown() has reset that
    // pointer; the interface holding it is destroyed right after.
    ui().set_event_callback([this](oglui::event& e) { return show->oglui_callback(e); });
  }
  // The show goes first, while the singletons its pages read still exist. The base class is torn
  // down last, mirroring SetUp().
  void TearDown() override {
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<cue_interface>::destroy_instance();
    singleton<shadow::shadow_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    show_test::TearDown();
  }
  // The label is the text a row shows and the title only takes part in the search. The id is what
  // a clip stores in state.sss.s_id when the session is chosen.
  static void add_session(shadow::shadow& s, const std::string& label, const std::string& title, int id) {
    shadow::shadow_session session("", "", 0, id);
    session.lbl = label;
    session.tl = title;
    s.sessions.push_back(session);
  }
  layer_interface& editor() { return show->get_layer_interface(); }
  // The only selected clip, of `kind`, alone on row 1.
  std::shared_ptr<layer_container> select_clip(int kind) {
    // Deselects clips anywhere in the sequence, then empties the row, so a second call in one test
    // replaces the earlier clip. The caller's shared_ptr keeps a replaced clip alive, but it is no
    // longer part of the show.
    seq->clear_container_selection();
    layer* target = root->layers[1];
    target->containers.clear();
    auto clip = target->create_container(target->id, frames(0), kind);
    clip->duration = frames(60);
    clip->selected = true;
    return clip;
  }
  // The pages do not follow the model by themselves: a test that changes a clip or a cue calls
  // this before it reads rows. search() does so itself, choose_row() does not.
  void refresh() {
    editor().update_shared_properties_w();
    editor().update_selection_properties_w();
  }
  template <typename T>
  T* find(int kind, int offset, int type) {
    // Null stands for a page not there, an item not found or an item of another class alike, so
    // callers check the result before they rely on it.
    oglui::container* page = editor().get_kind_page(kind);
    return page != nullptr ? dynamic_cast<T*>(page->find_item(base + offset, type)) : nullptr;
  }
  // The rows' texts, a "*" after the selected ones.
  std::vector<std::string> rows(int kind, int offset) {
    // With no list the result is empty, so a missing page fails the comparison with the expected
    // rows instead of crashing.
    std::vector<std::string> out;
    const oglui::list* l = find<oglui::list>(kind, offset, oglui::type_list);
    for (int i = 0; l != nullptr && i < l->get_row_count(); ++i)
      out.push_back(l->get_list_item(i)->get_label() + (l->is_selected(i) ? "*" : ""));
    return out;
  }
  // An event of the page item at `offset` as the refresh left it.
  oglui::event item_event(int kind, int offset, int type) {
    oglui::event e;
    e.id = base + offset;
    e.type = type;
    e.event_type = oglui::event_type::selection_changed;
    e.event_name = "edit";
    // The string id is taken from the live item, so the page must have been refreshed for the
    // current clip first; for an item not found it stays empty.
    if (oglui::item* it = find<oglui::item>(kind, offset, type)) e.string_id = it->get_string_id();
    return e;
  }
  void search(int kind, int offset, const std::string& text) {
    oglui::event e = item_event(kind, offset, oglui::type_label);
    e.s_value = text;
    EXPECT_TRUE(show->oglui_callback(e));
    refresh();
  }
  // A click on row `row` of a page's list, as the list reports it.
  void choose_row(int kind, int offset, int row, bool replayed = false) {
    oglui::event e = item_event(kind, offset, oglui::type_list);
    const oglui::list* l = find<oglui::list>(kind, offset, oglui::type_list);
    // A failed ASSERT leaves only this helper, not the test that called it. It also requires the
    // helper to return void.
    ASSERT_NE(l, nullptr);
    ASSERT_LT(row, l->get_row_count());
    // The row is named by its custom id, not by its index in the list. With Morning filtered out,
    // Night is row 1 but carries 2, its place among all sessions.
    e.caller_id = l->get_list_item(row)->get_custom_id();
    e.s_value = l->get_list_item(row)->get_label();
    e.network_event = replayed;
    EXPECT_TRUE(show->oglui_callback(e));
  }
  // Counted from zero for each test, since SetUp() clears the manager; selecting a clip through
  // select_clip() adds no step.
  std::size_t undo_steps() { return singleton<undo_manager>::get_instance()->get_undo_count(); }

  std::unique_ptr<show_interface> show;
  // Both pointers are borrowed from `show` and must not be used after it is reset.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(cue_shadow_pages, the_cue_page_lists_the_chosen_lists_cues_that_hold_every_search_word) {
  const auto clip = select_clip(clip_kind_cue);
  // The clip refers to its cue by id, not by place: 3 marks Finale, which is row index 2.
  clip->state.ci = 3;
  refresh();
  ASSERT_NE(editor().get_kind_page(clip_kind_cue), nullptr);
  const auto* lists = find<oglui::combo>(clip_kind_cue, playlists_combo, oglui::type_combo);
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists->get_dropdown_max_height(), 240);
  // The two fixed entries have ids 500 and 501, while user lists count from 0; the i_value of 0
  // sent further down therefore picks Act 1 and not All.
  ASSERT_EQ(lists->get_item_count(), 3);
  EXPECT_EQ(lists->get_item(0)->name + "=" + std::to_string(lists->get_item(0)->id), "All=500");
  EXPECT_EQ(lists->get_item(1)->name + "=" + std::to_string(lists->get_item(1)->id), "Recently Added=501");
  EXPECT_EQ(lists->get_item(2)->name + "=" + std::to_string(lists->get_item(2)->id), "Act 1=0");
  const std::vector<std::string> all = {"Cue 1 : Intro in out", "Cue 2 : Out of the inside", "Cue 3 : Finale*",
                                        "Cue 4 : OUTRO IN"};
  EXPECT_EQ(rows(clip_kind_cue, cue_list), all);
  // Both words, in any order and case ("Finale" holds only "in").
  search(clip_kind_cue, cue_search, "in OUT");
  EXPECT_EQ(rows(clip_kind_cue, cue_list),
            (std::vector<std::string>{"Cue 1 : Intro in out", "Cue 2 : Out of the inside", "Cue 4 : OUTRO IN"}));
  search(clip_kind_cue, cue_search, "");
  EXPECT_EQ(rows(clip_kind_cue, cue_list), all);
  // A renamed cue is relabelled in place.
  const oglui::list_item* first = find<oglui::list>(clip_kind_cue, cue_list, oglui::type_list)->get_list_item(0);
  singleton<cue_interface>::get_instance()->cues[0].name = "Intro";
  refresh();
  EXPECT_EQ(find<oglui::list>(clip_kind_cue, cue_list, oglui::type_list)->get_list_item(0), first);
  EXPECT_EQ(first->get_label(), "Cue 1 : Intro");
  // The user list: its cues in its order, names no cue carries left out
  // (the renamed cue among them).
  oglui::event chosen = item_event(clip_kind_cue, playlists_combo, oglui::type_combo);
  chosen.i_value = 0;
  EXPECT_TRUE(show->oglui_callback(chosen));
  refresh();
  EXPECT_EQ(rows(clip_kind_cue, cue_list), (std::vector<std::string>{"Cue 3 : Finale*"}));
  singleton<cue_interface>::get_instance()->cues[0].name = "Intro in out";
  refresh();
  EXPECT_EQ(rows(clip_kind_cue, cue_list), (std::vector<std::string>{"Cue 3 : Finale*", "Cue 1 : Intro in out"}));
  // Another Cue clip selected after a Media clip shows every cue again.
  select_clip(clip_kind_media);
  // This refresh lets the editor see the Media clip. Without it the second Cue clip would follow
  // the first directly, and the reset of the chosen list would not be exercised.
  refresh();
  const auto other = select_clip(clip_kind_cue);
  other->state.ci = 4;
  refresh();
  EXPECT_EQ(editor().current_playlist_index, -1);
  EXPECT_EQ(rows(clip_kind_cue, cue_list),
            (std::vector<std::string>{"Cue 1 : Intro in out", "Cue 2 : Out of the inside", "Cue 3 : Finale",
                                      "Cue 4 : OUTRO IN*"}));
}

TEST_F(cue_shadow_pages, a_chosen_cue_or_session_becomes_the_clips_with_one_undo_step) {
  const auto cue_clip = select_clip(clip_kind_cue);
  refresh();
  choose_row(clip_kind_cue, cue_list, 1);
  EXPECT_EQ(cue_clip->state.ci, 2);
  // A cue gives the clip the whole row text as its media name, number included; a session, further
  // down, gives just its label.
  EXPECT_EQ(cue_clip->state.mn2, "Cue 2 : Out of the inside");
  EXPECT_EQ(undo_steps(), 1u);
  refresh();
  EXPECT_EQ(rows(clip_kind_cue, cue_list)[1], "Cue 2 : Out of the inside*");
  choose_row(clip_kind_cue, cue_list, 3, true);
  EXPECT_EQ(cue_clip->state.ci, 4);
  EXPECT_EQ(undo_steps(), 1u) << "a replayed choice records nothing";
  // The clip went from -1 to 2 with a recorded step, then to 4 without one. The single undo
  // therefore leads back to -1, not to 2.
  singleton<undo_manager>::get_instance()->undo();
  // Read through the layer rather than `cue_clip`, so the check looks at the clip the show holds
  // after the undo.
  EXPECT_EQ(root->layers[1]->containers.front()->state.ci, -1);

  const auto session_clip = select_clip(clip_kind_shadow_session);
  session_clip->duration = frames(90);
  refresh();
  choose_row(clip_kind_shadow_session, shadow_list, 2);
  EXPECT_EQ(session_clip->state.sss.s_id, 12);
  EXPECT_EQ(session_clip->state.mn2, "Night");
  refresh();
  EXPECT_EQ(rows(clip_kind_shadow_session, shadow_list),
            (std::vector<std::string>{"Morning", "Evening", "Night*"}));
  // The clip's own session again: the same duration, the name only.
  session_clip->state.set_media_name("renamed");
  choose_row(clip_kind_shadow_session, shadow_list, 2);
  EXPECT_EQ(session_clip->state.sss.s_id, 12);
  EXPECT_EQ(session_clip->duration, frames(90));
  EXPECT_EQ(session_clip->state.mn2, "Night");
}

TEST_F(cue_shadow_pages, a_chosen_session_with_a_recording_gives_the_clip_the_recordings_length) {
  // Hides the fixture's `root` inside this test; select_clip() still uses the member.
  oxel::test::temp_folder root;
  shadow::shadow_manager& shadows = *singleton<shadow::shadow_manager>::get_instance();
  // The recording's path is joined from three parts: this label as the folder, the shadow's `dn`
  // and the session's `fn`, giving second/night/night.sdw under the temporary folder.
  shadows.set_label(0, root.path());
  shadow::shadow& second = shadows.get_sessions(0)[1];
  second.dn = "second/";
  second.sessions[0].fn = "night/night.sdw";
  std::filesystem::create_directories(root.file("second/night"));
  const std::string head = "<index_pos>\n4096\n</index_pos>";
  // The header is padded to 4095 characters plus a newline, so the first <tsim> starts at byte
  // 4096, the position <index_pos> names. Changing the header text is harmless as long as the
  // padding is computed from its size. The temporary stream closes at the end of the statement,
  // before the file is read.
  std::ofstream(root.file("second/night/night.sdw"))
      << head << std::string(4095 - head.size(), ' ') << "\n"
      << "<tsim>\n<f> 0 </f>\n<s> 4096 </s>\n</tsim>\n<tsim>\n<f> 2500 </f>\n<s> 4200 </s>\n</tsim>\n";
  const auto session_clip = select_clip(clip_kind_shadow_session);
  session_clip->duration = frames(90);
  refresh();
  choose_row(clip_kind_shadow_session, shadow_list, 2);
  EXPECT_EQ(session_clip->state.sss.s_id, 12);
  // The last <f> of 2500 is in milliseconds and becomes 2.5e6 microseconds, replacing the 90
  // frames set above.
  EXPECT_DOUBLE_EQ(session_clip->duration.get_usec(), 2.5e6);
}

TEST_F(cue_shadow_pages, the_shadow_page_finds_sessions_by_label_and_title_and_keeps_their_full_positions) {
  const auto clip = select_clip(clip_kind_shadow_session);
  clip.get()->state.sss.s_id = 11;
  refresh();
  ASSERT_NE(editor().get_kind_page(clip_kind_shadow_session), nullptr);
  EXPECT_EQ(rows(clip_kind_shadow_session, shadow_list), (std::vector<std::string>{"Morning", "Evening*", "Night"}));
  // A word only in the title finds the session.
  search(clip_kind_shadow_session, shadow_search, "WARMUP");
  EXPECT_EQ(rows(clip_kind_shadow_session, shadow_list), (std::vector<std::string>{"Morning"}));
  // With an earlier session hidden, a row still names its session by its
  // place among all of them.
  search(clip_kind_shadow_session, shadow_search, "show");
  EXPECT_EQ(rows(clip_kind_shadow_session, shadow_list), (std::vector<std::string>{"Evening*", "Night"}));
  const oglui::list* l = find<oglui::list>(clip_kind_shadow_session, shadow_list, oglui::type_list);
  EXPECT_EQ(l->get_list_item(1)->get_custom_id(), 2);
  // Were the row index taken as the session's place, row 1 would pick Evening with id 11; the
  // expected 12 shows that the custom id decides.
  choose_row(clip_kind_shadow_session, shadow_list, 1);
  EXPECT_EQ(clip->state.sss.s_id, 12);
  refresh();
  EXPECT_EQ(rows(clip_kind_shadow_session, shadow_list), (std::vector<std::string>{"Evening", "Night*"}));
  // The lists are as high as the page area leaves, 425 wide.
  EXPECT_EQ(l->get_max_size().x(), 425);
  EXPECT_EQ(l->get_max_size().y(), editor().get_page_area()->get_height() - 60);
  EXPECT_EQ(l->get_items_size().x(), 405);
}

}  // namespace
}  // namespace oxel::show
