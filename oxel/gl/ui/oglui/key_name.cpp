/*
 * Turns a virtual-key code into display text, first by arithmetic for the runs of consecutive
 * codes and then by a search of a table for the rest.
 */
#include "oxel/gl/ui/oglui/key_name.h"

#include <algorithm>
#include <iterator>

namespace oxel::oglui {
namespace {

// One table row. The search takes the first row with a matching code, so a second row for the same
// code would have no effect.
struct named_key {
  int key;
  const char* name;
};

// Keys named by text. F1's name ends in a blank: key mappings saved with that
// text must go on matching.
constexpr named_key named_keys[] = {
    {3, "Break"},       {8, "Back"},       {9, "Tab"},          {12, "Break"},
    {13, "Enter"},      {16, "Shift"},     {17, "Ctrl"},        {18, "Alt"},
    {19, "Pause"},      {20, "Caps"},      {27, "Esc"},         {32, "Space"},
    {33, "Page up"},    {34, "Page down"}, {35, "End"},         {36, "Home"},
    {37, "Left arrow"}, {38, "Up arrow"},  {39, "Right arrow"}, {40, "Down arrow"},
    {41, "Select"},     {42, "Print"},     {43, "Exec"},        {44, "Print screen"},
    {45, "Insert"},     {46, "Del"},       {47, "Help"},        {95, "Sleep"},
    {106, "*"},         {107, "+"},        {108, "\\"},         {109, "-"},
    {110, "."},         {111, "/"},        {112, "F1 "},        {144, "Num lock"},
    {145, "Scroll"},    {160, "LShift"},   {161, "RShift"},     {162, "LCtrl"},
    {163, "RCtrl"},     {164, "LAlt"},     {165, "RAlt"},       {186, ";"},
    {187, "+"},         {188, ","},        {189, "-"},          {190, "."},
    {191, "/"},         {192, "~"},        {219, "["},          {221, "]"},
};

}  // namespace

std::string key_name(int key) {
  // The codes of digits and capital letters equal their ASCII codes, so the code itself is the
  // character: 65 gives "A".
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  // The numeric keypad: 96 gives "NUM 0" and 105 gives "NUM 9".
  if (key >= 96 && key <= 105) return "NUM " + std::to_string(key - 96);
  // 113 gives "F2" and 123 gives "F12". The range must not start at 112, whose table name carries
  // the blank.
  if (key >= 113 && key <= 123) return "F" + std::to_string(key - 111);
  const auto found = std::find_if(std::begin(named_keys), std::end(named_keys),
                                  [key](const named_key& k) { return k.key == key; });
  // A code found nowhere, such as 124, gives an empty string.
  return found == std::end(named_keys) ? std::string() : found->name;
}

}  // namespace oxel::oglui
