// The texts a user types that the records write between tags: every one
// reads back unchanged, whatever it holds (angle brackets, the record's own
// closing tag, a line break, "=", the escaped forms themselves), and what was
// read writes the same text again. An empty text reads back as the record's
// form gives it ("no name" where a name cannot be empty).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "header/project_text.h"
#include "header/varelo_output.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_data.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"
#include "oxel/io/network_switch/network_switch.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/media/fx/fx_parameter.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/playlist.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/shadow/shadow_session.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"

namespace {

// The name as read back from the text a record with it wrote, and whether
// the record read writes that same text again.
struct read_back {
  // Taken from the second record, the one that was read, so a reader that leaves its record
  // untouched gives the empty name that record was made with.
  std::string name;
  // Compares whole texts, so a change in a field other than the name counts as well. Both texts
  // come from the same writer, so this alone cannot tell whether the name is right; the tests
  // check `name` beside it.
  bool same_text = false;
  // Holds both writings with a divider between them, so a failure shows where the second departs
  // from the first.
  std::string first_text;  // as written from the name, for a failure's message
};

// Writes a record holding `name`, reads the text into a fresh record and
// writes that again. `make` gives a record holding a name, `write` and
// `read` are the record's own writer and reader, `name_of` takes the name.
template <typename Make, typename Write, typename Read, typename Name>
read_back saved(const std::string& name, Make make, Write write, Read read, Name name_of) {
  // The pointer is const but what it points to is not, which lets this one template serve writers
  // that take a const record and those that need a mutable one, such as the router's, the scene's
  // and the show's.
  const auto written = make(name);
  std::ostringstream first;
  write(*written, first);
  // Made by the same `make`, so ids, list entries and other set-up match the first record and the
  // name alone starts out empty. A name found here later must therefore have come through the
  // text.
  const auto fresh = make(std::string());
  std::istringstream in(first.str());
  read(*fresh, in);
  std::ostringstream again;
  write(*fresh, again);
  // Reading worked on a copy of the text held by `in`, so `first` is still whole here for the
  // comparison and the message.
  return {name_of(*fresh), again.str() == first.str(), first.str() + "\n---- written again ----\n" + again.str()};
}

read_back router_label(const std::string& name) {
  using oxel::io::matrix_switcher::matrix_switcher_device;
  return saved(
      name,
      [](const std::string& n) {
        auto device = std::make_unique<matrix_switcher_device>();
        // The name sits at index 1 behind an empty label, so the reader must keep an empty entry
        // in its place: with "a<b" the list {"", "a<b"} has to come back with "a<b" still second.
        device->custom_input_labels = {"", n};
        return device;
      },
      [](matrix_switcher_device& d, std::ostream& out) { d.write_xml(out); },
      [](matrix_switcher_device& d, std::istream& in) { d.read_xml(in); },
      [](const matrix_switcher_device& d) {
        // Guards the index, since the reader may leave fewer than two labels. An empty name gives
        // the same result whether its slot was kept or dropped; the comparison of the texts still
        // applies.
        return d.custom_input_labels.size() > 1 ? d.custom_input_labels[1] : std::string();
      });
}

// Tests the name of an entry within the list, while playlist_name tests the list's own name
// through the same writer and reader.
read_back playlist_item(const std::string& name) {
  return saved(
      name,
      [](const std::string& n) {
        auto list = std::make_unique<oxel::media_playlist>();
        list->id = 3;
        list->name = "list";
        // The record that is read into also starts with one entry, whose name is empty. Reading
        // has to replace it: were the entries appended, items[0] would still be the empty one and
        // the check of the name would fail.
        list->items.push_back({n, true});
        return list;
      },
      [](const oxel::media_playlist& l, std::ostream& out) { l.write_xml(out); },
      [](oxel::media_playlist& l, std::istream& in) { l.read_xml(in); },
      [](const oxel::media_playlist& l) { return l.items.empty() ? std::string("(no item)") : l.items[0].name; });
}

read_back playlist_name(const std::string& name) {
  return saved(
      name,
      [](const std::string& n) {
        auto list = std::make_unique<oxel::media_playlist>();
        list->id = 3;
        // The list has no entries here, so the round trip also covers a playlist whose item list
        // is empty.
        list->name = n;
        return list;
      },
      [](const oxel::media_playlist& l, std::ostream& out) { l.write_xml(out); },
      [](oxel::media_playlist& l, std::istream& in) { l.read_xml(in); },
      [](const oxel::media_playlist& l) { return l.name; });
}

read_back sprite_playlist(const std::string& name) {
  using oxel::physics::particle::particle_sprite_renderer;
  return saved(
      name,
      [](const std::string& n) {
        auto renderer = std::make_unique<particle_sprite_renderer>();
        // Set on the member after default construction; the other settings keep their defaults in
        // both records and so are the same in both texts.
        renderer->playlist = n;
        return renderer;
      },
      [](const particle_sprite_renderer& r, std::ostream& out) { r.write(out); },
      [](particle_sprite_renderer& r, std::istream& in) { r.read(in); },
      [](const particle_sprite_renderer& r) { return r.playlist; });
}

// The second constructor argument, 4, is the same for both graphs, so it cannot make the texts
// differ.
read_back graph_name(const std::string& name) {
  return saved(
      name, [](const std::string& n) { return std::make_unique<oxel::graph::graph>(n, 4); },
      [](const oxel::graph::graph& g, std::ostream& out) { g.write(out); },
      [](oxel::graph::graph& g, std::istream& in) { g.read(in); },
      [](const oxel::graph::graph& g) { return g.get_name(); });
}

// The tested text is the parameter's value, passed last; its caption stays "Text" throughout.
read_back text_parameter(const std::string& name) {
  return saved(
      name, [](const std::string& n) { return std::make_unique<oxel::auto_parameter_text>("Text", 2, n); },
      [](const oxel::auto_parameter_text& p, std::ostream& out) { p.write(out); },
      [](oxel::auto_parameter_text& p, std::istream& in) { p.read(in); },
      [](const oxel::auto_parameter_text& p) { return p.text; });
}

read_back selection_choice(const std::string& name) {
  return saved(
      name,
      [](const std::string& n) {
        // One choice with id 5, and 5 is also the selected id, so the name is held twice: in the
        // item and as the selected name.
        return std::make_unique<oxel::auto_parameter_selection>(
            "Choice", 2, std::vector<oxel::auto_parameter_selection::item>{{5, n}}, 5);
      },
      [](const oxel::auto_parameter_selection& p, std::ostream& out) { p.write(out); },
      [](oxel::auto_parameter_selection& p, std::istream& in) { p.read(in); },
      [](const oxel::auto_parameter_selection& p) {
        // Both copies of the name must agree before it is handed back. If the item read "a<b" but
        // the selected name read "a", the result would be "(choices differ)", which equals none of
        // the tested names and so fails the check. The size test also catches a reader that adds
        // to the choice already present in the fresh record.
        return p.items.size() == 1 && p.items[0].name == p.selected_name ? p.selected_name : "(choices differ)";
      });
}

read_back graph_text_value(const std::string& name) {
  return saved(
      name, [](const std::string& n) { return std::make_unique<oxel::graph::graph_string_data>(n); },
      [](const oxel::graph::graph_string_data& v, std::ostream& out) { v.write(out); },
      [](oxel::graph::graph_string_data& v, std::istream& in) { v.read(in); },
      [](const oxel::graph::graph_string_data& v) { return v.string; });
}

read_back effect_text(const std::string& name) {
  using oxel::media::fx::fx_parameter;
  return saved(
      name,
      [](const std::string& n) {
        auto p = std::make_unique<fx_parameter>("Caption", 1, oxel::media::fx::fx_parameter_type::text, 0.0, 0.0, 1.0,
                                                0.0, "tip");
        // The constructor takes numbers, a caption and a tip but not the text value, so the value
        // is set afterwards.
        p->s_value = n;
        return p;
      },
      [](const fx_parameter& p, std::ostream& out) { oxel::media::fx::fx_utils::write_parameter(p, out); },
      [](fx_parameter& p, std::istream& in) { oxel::media::fx::fx_utils::read_parameter(p, in); },
      [](const fx_parameter& p) { return p.s_value; });
}

read_back cue_name(const std::string& name) {
  using cue_list = std::vector<oxel::cue>;
  return saved(
      name,
      [](const std::string& n) {
        // The 1 in parentheses is a count: the list starts with one default cue, which the next
        // lines fill in. The list read into has such a cue as well, so the reader must replace it
        // for c[0] to carry the name.
        auto cues = std::make_unique<cue_list>(1);
        (*cues)[0].name = n;
        (*cues)[0].id = 1;
        return cues;
      },
      [](const cue_list& c, std::ostream& out) { oxel::cue_interface::write_cues(out, c); },
      [](cue_list& c, std::istream& in) { oxel::cue_interface::read_cues(in, c); },
      [](const cue_list& c) { return c.empty() ? std::string("(no cue)") : c[0].name; });
}

read_back mapping_preset_name(const std::string& name) {
  using oxel::mapping::mapping_preset;
  // The writer and reader are free functions that take the stream first; the lambdas turn that
  // round to the record-first order `saved` calls with.
  return saved(
      name, [](const std::string& n) { return std::make_unique<mapping_preset>(n, 2); },
      [](const mapping_preset& p, std::ostream& out) { oxel::mapping::write_mapping_preset(out, p); },
      [](mapping_preset& p, std::istream& in) { oxel::mapping::read_mapping_preset(in, p); },
      [](const mapping_preset& p) { return p.name; });
}

read_back colour_correction_name(const std::string& name) {
  using oxel::color_correction;
  return saved(
      name,
      [](const std::string& n) {
        // Both records are built with the same argument, 0, and the name is assigned afterwards,
        // so they differ in nothing else before the reading.
        auto c = std::make_unique<color_correction>(0);
        c->name = n;
        return c;
      },
      [](const color_correction& c, std::ostream& out) { color_correction::write(out, c); },
      [](color_correction& c, std::istream& in) { color_correction::read(in, c); },
      [](const color_correction& c) { return c.name; });
}

read_back scene_preset_name(const std::string& name) {
  using oxel::sg::scene_state_key;
  return saved(
      name, [](const std::string& n) { return std::make_unique<scene_state_key>(n, 1); },
      [](const scene_state_key& k, std::ostream& out) { k.write_xml(out); },
      [](scene_state_key& k, std::istream& in) { k.read_xml(in); }, [](const scene_state_key& k) { return k.name; });
}

read_back primitive_label(const std::string& name) {
  using oxel::sg::scene_graph;
  // Lives until the function returns, so it spans the building, writing and reading of both
  // scenes.
  const oxel::test::cout_capture quiet;
  return saved(
      name,
      [](const std::string& n) {
        auto scene = std::make_unique<scene_graph>();
        // The scene read into gets an object of its own with an empty label, so the label returned
        // below shows that the object from the text took its place.
        scene->add_primitive("Object", nullptr)->set_label(n);
        return scene;
      },
      [](scene_graph& s, std::ostream& out) { s.write_xml(out); },
      [](scene_graph& s, std::istream& in) { s.read_xml(in); },
      [](scene_graph& s) {
        // The list is checked before its first element is used; a scene that lost its object gives
        // "(no object)", which fails the comparison instead of reading past the end.
        const std::vector<oxel::sg::primitive*> objects = s.get_object_primitives();
        return objects.empty() ? std::string("(no object)") : objects[0]->get_label();
      });
}

// The show's names: the first sequence's and its first layer's.
template <typename Name>
read_back show_name(const std::string& name, void (*set)(oxel::show::show_interface&, const std::string&), Name get) {
  using oxel::show::show_interface;
  // Declared before `saved` runs, so it is in force while both shows are built, written and read.
  const oxel::test::cout_capture quiet;
  return saved(
      name,
      [set](const std::string& n) {
        // `set` runs on both shows, with the name on the first and an empty string on the one read
        // into. It is a plain function pointer, so the lambdas passed for it cannot capture
        // anything.
        auto show = std::make_unique<show_interface>();
        // As a loaded show, it has a time-code input.
        show->get_time_code_interface().add_time_code_parameters();
        set(*show, n);
        return show;
      },
      [](show_interface& s, std::ostream& out) { oxel::show::write_show_section(out, s); },
      [](show_interface& s, std::istream& in) { oxel::show::read_show_section(in, s); }, get);
}

read_back sequence_name(const std::string& name) {
  // Indexes the first sequence directly, both before the writing and after the reading, so a newly
  // built show must already have one and the reader must leave at least one.
  return show_name(
      name, [](oxel::show::show_interface& s, const std::string& n) { s.get_sequence_interface().sequences[0]->name = n; },
      [](oxel::show::show_interface& s) { return s.get_sequence_interface().sequences[0]->name; });
}

read_back layer_name(const std::string& name) {
  return show_name(
      name,
      [](oxel::show::show_interface& s, const std::string& n) {
        // Relies on a newly built show whose first sequence has a sub-sequence with a layer in it;
        // the same path is followed again in the show that was read.
        s.get_sequence_interface().sequences[0]->sub_sequences[0]->layers[0]->name = n;
      },
      [](oxel::show::show_interface& s) {
        return s.get_sequence_interface().sequences[0]->sub_sequences[0]->layers[0]->name;
      });
}

read_back switch_name(const std::string& name) {
  using oxel::io::network_switch;
  return saved(
      name,
      [](const std::string& n) {
        auto s = std::make_unique<network_switch>();
        s->name = n;
        return s;
      },
      [](const network_switch& s, std::ostream& out) {
        // The sealed password takes a fresh nonce at every save: it is left
        // out of the texts compared.
        std::ostringstream text;
        // Written to a side stream first, because the password has to be cut from the finished
        // text before anything reaches `out`.
        s.write_xml(text);
        std::string written = text.str();
        // The 11 is the length of the opening tag, 10 characters, plus its line break, so `from`
        // is the first character of the password itself.
        const std::size_t from = written.find("<password>\n") + 11;
        // Both tags and their line breaks stay. For "<password>\nabc\n</password>" `from` is 11
        // and the closing part is found at 14, so 3 characters go and "<password>\n\n</password>"
        // remains, which keeps the layout the reader expects.
        written.erase(from, written.find("\n</password>") - from);
        // This cut text is also what the second switch reads, so its password field is blank on
        // the way in, and its own writing is cut in the same way before the two are compared.
        out << written;
      },
      [](network_switch& s, std::istream& in) { s.read_xml(in); }, [](const network_switch& s) { return s.name; });
}

// The name goes in through the constructor between two fixed numbers that are the same for both
// fixtures.
read_back fixture_name(const std::string& name) {
  using oxel::io::dmx::artnet_fixture;
  return saved(
      name, [](const std::string& n) { return std::make_unique<artnet_fixture>(3, n, 0); },
      [](const artnet_fixture& f, std::ostream& out) { f.write_xml(out); },
      [](artnet_fixture& f, std::istream& in) { f.read_xml(in); }, [](const artnet_fixture& f) { return f.name; });
}

read_back session_label(const std::string& name) {
  using oxel::shadow::shadow_session;
  // The label is the first argument; the second text stays empty in both sessions, so a mix-up of
  // the two would show as a lost name.
  return saved(
      name, [](const std::string& n) { return std::make_unique<shadow_session>(n, "", 0, 4); },
      [](const shadow_session& s, std::ostream& out) { shadow_session::write(out, s); },
      [](shadow_session& s, std::istream& in) { shadow_session::read(in, s); },
      [](const shadow_session& s) { return s.lbl; });
}

read_back output_name(const std::string& name) {
  return saved(
      name,
      [](const std::string& n) {
        // Set past the constructor, which turns typed line breaks into blanks.
        auto output = std::make_unique<varelo_output>("", "label", 2);
        // The tested names "two\nlines" and "line\r\nends" need this: they must reach the writer
        // with their breaks intact.
        output->name = n;
        return output;
      },
      [](const varelo_output& o, std::ostream& out) { o.write(out); },
      [](varelo_output& o, std::istream& in) { o.read(in); }, [](const varelo_output& o) { return o.name; });
}

read_back project_value(const std::string& name) {
  // A bare string has no record around it, so this holder gives `saved` something to point to and
  // dereference.
  struct value {
    std::string text;
  };
  return saved(
      name, [](const std::string& n) { return std::make_unique<value>(value{n}); },
      [](const value& v, std::ostream& out) { Varelo::project_text::write_text_value(out, "io_master", v.text); },
      [](value& v, std::istream& in) {
        // Takes the opening tag off the stream, as a caller that picks its reader by tag would,
        // and leaves the white space after it for read_text_value. The token itself is not
        // checked.
        std::string token;
        in >> token;
        Varelo::project_text::read_text_value(in, "io_master", v.text);
      },
      [](const value& v) { return v.text; });
}

// One row of the table below. The round trip is a plain function pointer, so each kind of record
// needs a function that takes just the name.
struct name_kind {
  // Becomes the last part of the test's name, so it must be unique in the table and hold letters,
  // digits and underscores alone, as GoogleTest requires.
  const char* kind;
  // Used to build the name that imitates the record's own closing tag. It must match what the
  // writer puts out, or that name becomes just another text in angle brackets and the hardest case
  // goes untested.
  const char* tag;  // the tag the name is written between
  read_back (*round_trip)(const std::string& name);
  // Empty by default, so rows with three values expect an empty name to come back empty.
  std::string empty_reads_as{};  // when the record's form reads an empty name as another
};

// A new kind of record needs its round-trip function above and a row here; both tests then run for
// it. Tags may repeat between rows, as "name" does, but kinds may not.
const name_kind kinds[] = {
    {"router_label", "custom_input_labels", router_label},
    {"playlist_item", "media_playlist_item_name", playlist_item},
    {"playlist_name", "name", playlist_name, "untitled"},
    {"sprite_playlist", "sprite_playlist_v2", sprite_playlist},
    {"graph_name", "name", graph_name},
    {"text_parameter", "text", text_parameter},
    {"selection_choice", "name", selection_choice},
    {"graph_text_value", "string", graph_text_value},
    {"effect_text", "s_value", effect_text},
    {"cue_name", "cue_name", cue_name},
    {"mapping_preset_name", "name", mapping_preset_name},
    {"colour_correction_name", "name", colour_correction_name},
    {"scene_preset_name", "ssk_name", scene_preset_name, "no name"},
    {"primitive_label", "label", primitive_label},
    {"sequence_name", "ssd_name", sequence_name, "no_name"},
    {"layer_name", "name", layer_name, "no name"},
    {"switch_name", "name", switch_name},
    {"fixture_name", "name", fixture_name},
    {"session_label", "lbl", session_label},
    {"output_name", "name", output_name},
    {"project_value", "io_master", project_value},
};

// Each row is the parameter of both tests below, so the 21 rows give 42 tests.
class saved_names : public testing::TestWithParam<name_kind> {};

TEST_P(saved_names, every_text_a_user_types_reads_back_unchanged) {
  const name_kind& k = GetParam();
  // For a row with the tag "name" the third text is "</name>". The blanks around " = x = " catch a
  // reader that trims, and "&lt; &amp;" catches a writer that leaves "&" unescaped, since it would
  // then read back as "< &". "R&D" has an ampersand that starts no escaped form.
  const std::vector<std::string> names = {
      "a<b", "a>b", "</" + std::string(k.tag) + ">", "two\nlines", "line\r\nends", "=", " = x = ", "&lt; &amp;", "R&D"};
  // Created before the loop, so the count at the end covers every name; a reader that recovers the
  // right text but logs an error on the way still fails.
  oxel::test::log_capture log;
  for (const std::string& name : names) {
    const read_back back = k.round_trip(name);
    // An EXPECT, not an ASSERT, so one name that fails does not hide the results of those after
    // it.
    EXPECT_EQ(back.name, name);
    EXPECT_TRUE(back.same_text) << name << "\n" << back.first_text;
  }
  // The message shows the first logged error, and the emptiness test keeps the index valid when
  // there is none.
  EXPECT_EQ(log.count(oxel::ERROR), 0) << (log.texts(oxel::ERROR).empty() ? "" : log.texts(oxel::ERROR)[0]);
}

TEST_P(saved_names, an_empty_text_writes_what_reads_back_the_same) {
  const name_kind& k = GetParam();
  const read_back back = k.round_trip("");
  // For most rows this is the empty string; a playlist's empty name, for instance, must read back
  // as "untitled".
  EXPECT_EQ(back.name, k.empty_reads_as);
  // Where another name stands in, this asks more: the text written from the playlist's empty name
  // must equal the one written after "untitled" was read, so a save following a load changes
  // nothing.
  EXPECT_TRUE(back.same_text);
}

// The generator names each test after its row's kind instead of its index, so a failure points at
// the record and adding a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(kinds, saved_names, testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
