// Fixture elements with a closing tag out of place: bad input, never an
// assertion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/dmx/fixture_template.h"
#include "oxel/log_level.h"
#include "tests/support/damaged_record.h"

namespace oxel::io::dmx {
namespace {

using test::damaged_record;

// Each reader gives one warning naming the record, and what follows the
// fault is still read.
TEST(fixture_records, a_closing_tag_out_of_place_is_one_warning_naming_the_element) {
  // The result pairs the field most rows damage with one that comes after it, so a reader that
  // stops at the fault shows up by the second number.
  const auto fixture = [](std::istream& in) {
    artnet_fixture f;
    f.read_xml(in);
    return std::to_string(f.fix_id) + " " + std::to_string(f.show_invert);
  };
  // Tilt follows the damaged pan in the record; the constructor's "ZAP" is the name the warning
  // shows, as the record has none.
  const auto kind = [](std::istream& in) {
    zap_yoke f(-1, "ZAP", 0);
    f.read_xml(in);
    return std::to_string(f.tilt);
  };
  // The mode stands behind the damaged id, so reading it proves that the template's reader went
  // on.
  const auto a_template = [](std::istream& in) {
    fixture_template t;
    t.read_xml(in);
    return t.ft_mode;
  };
  // Gives the current index followed by the names of the presets, so "1 A B" means that both
  // presets were kept and the index after them was read.
  const auto manager = [](std::istream& in) {
    artnet_fixture_manager m;
    m.read_xml(in);
    std::string loaded = std::to_string(m.current_preset_index);
    for (const fixture_preset& p : m.presets) loaded += " " + p.name;
    return loaded;
  };
  // The id and the name come first, because a warning can name the fixture only by what has been
  // read before the fault. The element is left open; each row adds its own fields and, except for
  // the one cut short, the closing tag.
  const std::string lamp = "<fixture>\n<id>\n3\n</id>\n<name>\nLamp\n</name>\n";
  // Each row holds a title, the record, the one warning expected, the reader, and what that reader
  // must return. A wrong closing tag doesn't cost the value in front of it: 7 closed by </f_i>
  // still gives 7. A number that can't be read does: 2147483648 is one more than a 32-bit signed
  // integer holds, so the id stays at its initial -1.
  const std::vector<damaged_record> rows{
      {"a field of a fixture", lamp + "<f_id>\n7\n</f_i>\n<show_invert>\n1\n</show_invert>\n</fixture>\n",
       "fixture \"Lamp\" (id 3): the saved record has \"</f_i>\" where </f_id> belongs; reading goes on", fixture,
       "7 1"},
      {"the template a fixture holds",
       lamp + "<fixture_template>\n <fixture_template> <id>\n1\n</di>\n </fixture_template>\n</fixture_template>\n"
              "<f_id>\n7\n</f_id>\n<show_invert>\n1\n</show_invert>\n</fixture>\n",
       "fixture \"Lamp\" (id 3), fixture template \"fixture\": the saved record has \"</di>\" where </id> belongs;"
       " reading goes on",
       fixture, "7 1"},
      {"a fixture cut short", lamp + "<f_id>\n7\n</f_id>\n<show_invert>\n1\n</show_invert>\n",
       "fixture \"Lamp\" (id 3): the saved record ends before </fixture>; reading goes on", fixture, "7 1"},
      {"a fixture of a built-in kind", "<zap_yoke> <id> 4 </id> <pa> 10 </ti> <ti> 20 </ti> </zap_yoke>",
       "fixture \"ZAP\" (id 4): the saved record has \"</ti>\" where </pa> belongs; reading goes on", kind, "20"},
      {"a template read alone",
       "<fixture_template> <name>\nWash\n</name>\n <id>\n1\n</di>\n <ft_mode>\nBasic\n</ft_mode>\n</fixture_template>\n",
       "fixture template \"Wash\": the saved record has \"</di>\" where </id> belongs; reading goes on",
       a_template, "Basic"},
      {"a field of the manager",
       "<fixture_manager> <save_mode>\n1\n</save_mod> <current_preset_index>\n2\n</current_preset_index>"
       " </fixture_manager>",
       "the fixture manager: the saved record has \"</save_mod>\" where </save_mode> belongs; reading goes on", manager,
       "2"},
      {"a preset of the manager",
       "<fixture_manager> <presets_v2> <presets_size> 2 </presets_size>"
       " <pfixtures_v2> <pfixtures_name>\nA\n</pfixtures_name> <pfixtures_id>\n5\n</pfixtures_di> </pfixtures_v2>"
       " <pfixtures_v2> <pfixtures_name>\nB\n</pfixtures_name> </pfixtures_v2> </presets_v2>"
       " <current_preset_index>\n1\n</current_preset_index> </fixture_manager>",
       "fixture preset \"A\": the saved record has \"</pfixtures_di>\" where </pfixtures_id> belongs; reading goes on",
       manager, "1 A B"},
      // A number that does not read is named as the file holds it, and the
      // field keeps what it had.
      {"a fixture's number beyond its type",
       lamp + "<f_id>\n2147483648\n</f_id>\n<show_invert>\n1\n</show_invert>\n</fixture>\n",
       "fixture \"Lamp\" (id 3): the saved record has \"2147483648\" where </f_id> belongs; reading goes on", fixture,
       "-1 1"},
      {"a fixture's number that is a word",
       lamp + "<f_id>\nseven\n</f_id>\n<show_invert>\n1\n</show_invert>\n</fixture>\n",
       "fixture \"Lamp\" (id 3): the saved record has \"seven\" where </f_id> belongs; reading goes on", fixture,
       "-1 1"},
      {"a template's id beyond its type",
       "<fixture_template> <name>\nWash\n</name>\n <id>\n-99999999999\n</id>\n <ft_mode>\nBasic\n</ft_mode>\n"
       "</fixture_template>\n",
       "fixture template \"Wash\": the saved record has \"-99999999999\" where </id> belongs; reading goes on",
       a_template, "Basic"},
  };
  // The rows differ only in their data, so a new kind of damage needs a row here and, for another
  // type of record, one more reader above.
  test::check_damaged_records(rows);
}

}  // namespace
}  // namespace oxel::io::dmx
