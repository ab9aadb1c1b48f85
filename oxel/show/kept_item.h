#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/text_section.h"

namespace oxel::show {

// An item of one of the show's saved lists (a clip of a layer, a layer of a
// screen) that could not be read: its text as it stood in the file, from its
// opening tag through its closing tag. The list's writer puts it back at its
// place, so a load then a save keeps it byte for byte. It stays with the list's
// owner: removing the layer (the screen) removes what it kept.
struct kept_item {
  // Its index in the list as read, kept items counted.
  std::size_t place = 0;
  std::string text;
};

// A block of a record (the show's time line, a setting, a counter of the
// sequences) that could not be read: its text as it stood, from its opening
// tag through its closing tag, written back in the block's place while what
// its own writer gives is what it gave once the load was through; a block the
// user changed since is written from its values and the text is dropped.
struct kept_block {
  // The opening tag its writer writes (an older form's tag is read as it).
  std::string tag;
  std::string text;
  std::string as_loaded;
};

namespace text {

// The lists whose items may be kept as text, outermost first.
enum class show_list { sequences, screens, layers, clips };

// Where an item of one of those lists ends: at its closing tag, or before a
// tag of its own list or of any list that holds it, in the current form or an
// older one. An item kept from an older list thus ends where it did once the
// current list holds it, and never takes a tag of the lists around it.
const oxel::text_section::end_rule& list_item_rule(show_list list);

// Reads one list item whose opening tag (the first of `rule`'s) was just
// taken from `in`: `read` reads the item's record from a view of `in` that
// ends where `rule` ends the item, so that it never reads into the next
// item. The item is whole when that view did not fail, no value was dropped
// (those of the items inside it that were kept do not count) and its closing
// tag follows the record where `rule` ends it (nothing of the item is left
// unread); then the answer is true. Otherwise the item's text,
// up to its closing tag or to where `rule` ends it, joins `kept` at `place`,
// one ERROR names it (`what`), its line and the line of its first bad value
// (or of its end, without its closing tag), `in` stands after it, and the
// answer is false. When the text ends inside the item, the item counts as
// read and `in` fails: what encloses the item (a layer, else the whole
// section) is kept instead.
bool read_list_item(std::istream& in, std::string& token, const oxel::text_section::end_rule& rule, const char* what,
                    std::size_t place, std::vector<kept_item>& kept, const std::function<void(std::istream&)>& read);

// Reads one list item whose opening tag was just taken from `in` through a
// view of `in` that ends where `rule` ends the item: what its record holds
// is read, and never the next item. `in` is left after the item with
// `token` its closing tag; the answer is whether the record read whole and
// its closing tag followed, where `rule` ends the item. When the text ends inside the item, `in` fails
// at its end.
bool read_bounded_item(std::istream& in, std::string& token, const oxel::text_section::end_rule& rule,
                       const std::function<void(std::istream&)>& read);

// Reads one block whose opening tag was just taken from `in` into `token`:
// `read` reads it, from a view of `in` that ends where `rule` ends the block,
// through its closing tag (left in `token`) and answers false for a tag it
// does not know, whose tokens are then taken one by one. The block is whole
// when the view did not fail, no value was dropped and one of `rule`'s
// closing tags closed it where `rule` ends it (a reader that stops at an
// earlier one leaves a text that, written from its values, would end
// elsewhere at the next load); otherwise its text joins `kept` under `tag`, one
// ERROR names it (`what`) and its lines, `in` stands after it with `token`
// its closing tag, and the answer is false. When the text ends inside the
// block, it is read as far as it goes.
bool read_block(std::istream& in, std::string& token, const std::string& tag, const std::string& what,
                const oxel::text_section::end_rule& rule, std::vector<kept_block>& kept,
                const std::function<bool(std::istream&)>& read);

// Writes the block `tag` by `write`, or its kept text and a line end while
// `write` gives what it gave once the load was through.
void write_block(std::ostream& out, const std::vector<kept_block>& kept, const std::string& tag,
                 const std::function<void(std::ostream&)>& write);
// Notes what `write` gives now for the kept block `tag`, once the load is through.
void settle_block(std::vector<kept_block>& kept, const std::string& tag,
                  const std::function<void(std::ostream&)>& write);

// Writes a list of `live` read items and the kept ones, each kept item at its
// place (after the others when the list became shorter): `write_live(i)`
// writes live item i with its opening and closing tags, a kept one is written
// as kept and a line end.
void write_items(std::ostream& out, std::size_t live, const std::vector<kept_item>& kept,
                 const std::function<void(std::size_t)>& write_live);

// Names the text being read in the ERROR lines of the items kept while the
// scope lives on this thread: the file, and the line of the file on which the
// text read starts. Without one the lines say "the show text" and count from
// the start of the stream.
class item_source_scope {
 public:
  item_source_scope(std::string source, int first_line);
  ~item_source_scope();
  item_source_scope(const item_source_scope&) = delete;
  item_source_scope& operator=(const item_source_scope&) = delete;

 private:
  std::string previous_source_;
  int previous_line_;
};

}  // namespace text
}  // namespace oxel::show
