/*
 * Pins down key bindings as plain values: how they are built, copied, compared and written as
 * text, and which ones are predefined. Two comparisons exist and must not be confused: operator==
 * looks at the texts and the flag too, while is_same_binding asks only whether two bindings would
 * answer the same key press. The text form is made from the modifiers and key_name, so the table
 * of key names is checked here as well. The tests share no changing state and can run in any
 * order.
 */
#include "oxel/gl/ui/oglui/key_shortcut.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/key_name.h"

namespace oxel::oglui {
namespace {

constexpr int holder = -999999999;  // the item that holds the binding

// Leaves texts, target and flag the same for all callers, so two results differ only in key,
// modifiers and mask. Mask 2 stands for the first press.
key_shortcut binding(int key, bool ctrl, bool alt, bool shift, std::uint32_t mask = 2) {
  return key_shortcut("Action", "Group", key, ctrl, alt, shift, holder,
                      bit_field<std::uint32_t>(mask), false);
}

// The description text is not a constructor argument and starts empty. The shorter constructor
// leaves out the three modifiers, which are then false. The text form comes from the key and not
// from the action: code 46 gives "Del" although the action is "Delete".
TEST(key_shortcut, constructors_fill_every_field_in_order) {
  const key_shortcut full("Copy", "Global", 'C', true, false, true, 42, bit_field<std::uint32_t>(6),
                          true);
  EXPECT_EQ(full.key, 'C');
  EXPECT_TRUE(full.ctrl);
  EXPECT_FALSE(full.alt);
  EXPECT_TRUE(full.shift);
  EXPECT_EQ(full.target_id, 42);
  EXPECT_EQ(full.flag_mask.get_bits(), 6u);
  EXPECT_EQ(full.text, "");
  EXPECT_EQ(full.action, "Copy");
  EXPECT_EQ(full.group, "Global");
  EXPECT_TRUE(full.flag);

  const key_shortcut plain("Delete", "Global", 46, holder, bit_field<std::uint32_t>(2), false);
  EXPECT_FALSE(plain.ctrl || plain.alt || plain.shift);
  EXPECT_EQ(plain.target_id, holder);
  EXPECT_EQ(plain.flag_mask.get_bits(), 2u);
  EXPECT_EQ(plain.text, "");
  EXPECT_EQ(plain.action, "Delete");
  EXPECT_FALSE(plain.flag);
  EXPECT_EQ(plain.to_string(), "Del");
}

TEST(key_shortcut, the_eighteen_global_bindings_are_plain_first_press_keys_of_the_global_context) {
  struct global_case {
    // Has to be a reference, because the loop below compares its address with that of
    // global_shortcut_delete. With a copy the addresses would never match, and Delete would be
    // checked for being unequal to itself.
    const key_shortcut& binding;
    const char* name;
    int key;
  };
  const global_case cases[] = {
      {global_shortcut_delete, "Delete", 46}, {global_shortcut_down, "Down", 40},
      {global_shortcut_left, "Left", 37},     {global_shortcut_right, "Right", 39},
      {global_shortcut_up, "Up", 38},         {global_shortcut_space, "Space", 32},
      {global_shortcut_f1, "F1", 112},        {global_shortcut_f2, "F2", 113},
      {global_shortcut_f3, "F3", 114},        {global_shortcut_f4, "F4", 115},
      {global_shortcut_f5, "F5", 116},        {global_shortcut_f6, "F6", 117},
      {global_shortcut_f7, "F7", 118},        {global_shortcut_f8, "F8", 119},
      {global_shortcut_f9, "F9", 120},        {global_shortcut_f10, "F10", 121},
      {global_shortcut_f11, "F11", 122},      {global_shortcut_f12, "F12", 123},
  };
  for (const global_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.binding.action, c.name);
    EXPECT_EQ(c.binding.key, c.key);
    EXPECT_EQ(c.binding.group, "Global");
    EXPECT_FALSE(c.binding.ctrl || c.binding.alt || c.binding.shift);
    EXPECT_EQ(c.binding.target_id, holder);
    EXPECT_EQ(c.binding.flag_mask.get_bits(), 2u);
    EXPECT_EQ(c.binding.text, "");
    EXPECT_FALSE(c.binding.flag);
    // A copy equals its source field for field; another constant does not.
    const key_shortcut copy = c.binding;
    EXPECT_EQ(copy, c.binding);
    // Each record is compared with Delete, and Delete itself with Up, so that a different record
    // is on the other side in all eighteen cases.
    EXPECT_FALSE(copy == (&c.binding == &global_shortcut_delete ? global_shortcut_up : global_shortcut_delete));
  }
  // The name is the key's short name, not its display text.
  EXPECT_EQ(global_shortcut_down.to_string(), key_name(40));
  EXPECT_NE(global_shortcut_down.to_string(), global_shortcut_down.action);
}

// The order is neither alphabetical nor by key code: Delete and Space come first, then the
// function keys, then the arrows by code from 37 to 40. Code that uses an index depends on it. F1
// stands at index 2, so F12 stands at 13.
TEST(key_shortcut, the_global_table_holds_the_eighteen_records_in_their_order_of_definition) {
  const std::vector<std::pair<std::string, int>> expected = {
      {"Delete", 46}, {"Space", 32}, {"F1", 112}, {"F2", 113},  {"F3", 114},  {"F4", 115},
      {"F5", 116},    {"F6", 117},   {"F7", 118}, {"F8", 119},  {"F9", 120},  {"F10", 121},
      {"F11", 122},   {"F12", 123},  {"Left", 37}, {"Up", 38},  {"Right", 39}, {"Down", 40}};
  // Reduced to pairs of name and code, so that one comparison covers order, content and length
  // together.
  std::vector<std::pair<std::string, int>> table;
  for (const key_shortcut& record : global_key_shortcuts) table.emplace_back(record.action, record.key);
  EXPECT_EQ(table, expected);
  // The named bindings are the table's own records, not copies.
  EXPECT_EQ(&global_shortcut_delete, &global_key_shortcuts.front());
  EXPECT_EQ(&global_shortcut_f12, &global_key_shortcuts[13]);
  EXPECT_EQ(&global_shortcut_down, &global_key_shortcuts.back());
}

// The copy is reset from base before each change, so that exactly one field differs at a time and
// an equality that skipped that field would be caught.
TEST(key_shortcut, equality_compares_every_field) {
  const key_shortcut base = binding('K', false, false, false);
  key_shortcut other = base;
  EXPECT_EQ(other, base);
  other.text = "described";
  EXPECT_FALSE(other == base);
  other = base;
  other.group = "Elsewhere";
  EXPECT_FALSE(other == base);
  other = base;
  other.flag_mask = bit_field<std::uint32_t>(6);
  EXPECT_FALSE(other == base);
  // Masks 6 and 2 share the bit 2, which is enough for the looser comparison although operator==
  // has just told the two apart.
  EXPECT_TRUE(is_same_binding(other, base)) << "the registries' looser equality still holds";
}

// The source lives on the heap so that it can be destroyed before the copy is read. A copy that
// merely pointed at the source's strings would then read freed memory, and the long text keeps a
// short-string buffer from hiding that.
TEST(key_shortcut, copy_keeps_its_texts_after_the_source_is_gone) {
  auto source = std::make_unique<key_shortcut>("Create a New Analyzer", "Audio Analysis", 'N', true,
                                               false, false, 7, bit_field<std::uint32_t>(2), false);
  source->text = "spare text long enough to live on the heap, not in the string";
  const key_shortcut copy(*source);
  source.reset();
  EXPECT_EQ(copy.action, "Create a New Analyzer");
  EXPECT_EQ(copy.group, "Audio Analysis");
  EXPECT_EQ(copy.text, "spare text long enough to live on the heap, not in the string");
  EXPECT_EQ(copy.to_string(), "Ctrl+N");
}

// The fields are given as Ctrl, Alt, Shift but written as Ctrl, Shift, Alt, so {false, true, true}
// becomes "Shift+Alt+S". Each modifier brings its own plus sign, whatever follows: key 187, itself
// named "+", gives "Ctrl++", and the nameless key 220 leaves just "Ctrl+". Texts are compared
// whole, blanks included.
TEST(key_shortcut, text_form_puts_ctrl_shift_alt_before_the_key_name) {
  struct text_case {
    int key;
    bool ctrl, alt, shift;
    const char* text;
  };
  const text_case cases[] = {
      {'S', true, true, false, "Ctrl+Alt+S"},
      {'S', false, true, true, "Shift+Alt+S"},
      {'S', true, false, true, "Ctrl+Shift+S"},
      {'S', true, true, true, "Ctrl+Shift+Alt+S"},
      {'S', false, false, false, "S"},
      {'7', false, false, true, "Shift+7"},
      {46, true, false, false, "Ctrl+Del"},
      {112, false, false, false, "F1 "},
      {113, false, false, false, "F2"},
      {123, false, true, false, "Alt+F12"},
      {187, true, false, false, "Ctrl++"},
      {33, false, false, false, "Page up"},
      {37, false, false, true, "Shift+Left arrow"},
      {96, false, false, false, "NUM 0"},
      {105, false, false, false, "NUM 9"},
      {220, true, false, false, "Ctrl+"},  // a key without a name
  };
  for (const text_case& c : cases)
    EXPECT_EQ(binding(c.key, c.ctrl, c.alt, c.shift).to_string(), c.text) << "key " << c.key;
}

// Names are not unique: 3 and 12 share one, and so do 109 and 189, so a name cannot be turned back
// into a code. Codes without a name give an empty text rather than an error, and that holds for -1
// and 100000 too, so a lookup has to check both ends of its table.
TEST(key_name, names_every_kind_of_key_and_nothing_for_unknown_codes) {
  const std::pair<int, const char*> names[] = {
      {3, "Break"},
      {12, "Break"},
      {8, "Back"},
      {9, "Tab"},
      {13, "Enter"},
      {16, "Shift"},
      {17, "Ctrl"},
      {18, "Alt"},
      {19, "Pause"},
      {20, "Caps"},
      {27, "Esc"},
      {32, "Space"},
      {34, "Page down"},
      {35, "End"},
      {36, "Home"},
      {38, "Up arrow"},
      {39, "Right arrow"},
      {40, "Down arrow"},
      {41, "Select"},
      {42, "Print"},
      {43, "Exec"},
      {44, "Print screen"},
      {45, "Insert"},
      {47, "Help"},
      {48, "0"},
      {57, "9"},
      {65, "A"},
      {90, "Z"},
      {95, "Sleep"},
      {106, "*"},
      {107, "+"},
      {108, "\\"},
      {109, "-"},
      {189, "-"},
      {110, "."},
      {190, "."},
      {111, "/"},
      {191, "/"},
      {144, "Num lock"},
      {145, "Scroll"},
      {160, "LShift"},
      {161, "RShift"},
      {162, "LCtrl"},
      {163, "RCtrl"},
      {164, "LAlt"},
      {165, "RAlt"},
      {186, ";"},
      {188, ","},
      {192, "~"},
      {219, "["},
      {221, "]"},
      // Codes are keys, not characters: 'a' (97) is the keypad's 1.
      {'a', "NUM 1"},
      // No names: gaps of the table and codes beyond it.
      {0, ""},
      {1, ""},
      {58, ""},
      {64, ""},
      {91, ""},
      {124, ""},
      {220, ""},
      {222, ""},
      {255, ""},
      {-1, ""},
      {100000, ""},
  };
  for (const auto& [key, name] : names) EXPECT_EQ(key_name(key), name) << "key " << key;
}

// Phases overlap when the two masks have a bit in common: 6 and 2 share 2, 6 and 4 share 4, but 6
// and 8 share none. A mask of 0 overlaps with nothing, so such a binding is not even the same as
// itself. Key and modifiers must be equal, and the rows change them one at a time.
TEST(key_shortcut, bindings_are_the_same_when_keys_and_modifiers_match_and_phases_overlap) {
  struct pair_case {
    key_shortcut a, b;
    bool same;
  };
  const pair_case cases[] = {
      {binding('S', true, false, false, 6), binding('S', true, false, false, 2), true},
      {binding('S', true, false, false, 6), binding('S', true, false, false, 4), true},
      {binding('S', true, false, false, 6), binding('S', true, false, false, 8), false},
      {binding('S', true, false, false, 2), binding('S', false, false, false, 2), false},
      {binding('S', false, true, false, 2), binding('S', false, false, false, 2), false},
      {binding('S', false, false, true, 2), binding('S', false, false, false, 2), false},
      {binding('S', true, false, false, 2), binding('T', true, false, false, 2), false},
      {binding('S', false, false, false, 0), binding('S', false, false, false, 0), false},
  };
  for (const pair_case& c : cases) {
    EXPECT_EQ(is_same_binding(c.a, c.b), c.same)
        << c.a.to_string() << " mask " << c.a.flag_mask.get_bits() << " against mask "
        << c.b.flag_mask.get_bits();
    // The answer must not depend on which of the two bindings comes first.
    EXPECT_EQ(is_same_binding(c.b, c.a), c.same);
  }
  // Texts, targets and the modal flag play no part.
  key_shortcut other = binding('S', true, false, false, 2);
  // All four fields are changed together, since none of them may affect the result; operator==
  // would call these two different.
  other.action = "Save";
  other.group = "Elsewhere";
  other.target_id = 12;
  other.flag = true;
  EXPECT_TRUE(is_same_binding(other, binding('S', true, false, false, 2)));
}

}  // namespace
}  // namespace oxel::oglui
