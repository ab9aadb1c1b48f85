#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// One drawn line of a label: its text and its pixel width in the label's font.
struct label_info_item {
  std::string label_string_;
  int line_width = 0;
};

// The text item: one line, several lines or word-wrapped lines, aligned left
// or centred, optionally on a coloured background. An editable label is the
// toolkit's text field: a press or `set_edit_mode` starts editing, Enter,
// Escape or the loss of focus end it with a `rename` event that carries the
// new text in `s_value` and the text from before editing in `s_data`.
// Names: set_extra_text is `set_regex_filter` (stores the text, mode 6, re-applies the label),
// set_text is `apply_text`, get_text_offset is `set_selection_point`.
// Whether an edited text passes a label's input pattern: true for an empty
// pattern, else when the whole text matches the pattern as an ECMAScript
// regular expression (a pattern that does not compile lets nothing through).
bool text_matches_pattern(const std::string& text, const std::string& pattern);

class label : public item {
 public:
  // What may be typed and how the text is cut into lines.
  enum text_mode : int {
    single_line = 0,
    // Single line; every edit posts `rename`; an empty label shows "search".
    search = 1,
    multi_line = 2,
    number = 3,
    // One or two numbers separated by one blank.
    number_pair = 4,
    time_code = 5,
    // Single line matching the regular expression of `set_regex_filter`.
    filtered = 6,
    wrapped = 7,
  };

  label(const std::string& text, int id);

  int get_type() const override;
  // Refused while editing; with configuration option 41 an unchanged text is skipped.
  bool set_label(const std::string& text) override;
  // While editing, at least as large as the text.
  vector2i get_size() const override;
  void update_layout() override;
  // A label is not elided but clipped 4 pixels inside its right edge: what
  // its widest line runs past that.
  int get_cut_text_width() const override;
  void set_style(int style) override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  void build_geometry() override;
  bool on_key(int key, int key_phase) override;
  bool on_char(unsigned char character) override;
  bool on_mouse(mouse_state& mouse) override;
  // Commits the text being edited when the label had the focus.
  void on_focus_lost(item* new_focus_item) override;
  // A `rename` event of the label's id sets the text.
  void apply_event(const event& e) override;
  // The `<label>` record around the base record; reading takes the lines as written.
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Takes the text as it is (also while editing) and rebuilds the lines and the size.
  void apply_text(const std::string& text);
  // Word-wraps the text at `width` and takes that width and its lines'
  // height (at least `least_height`): a long text is read whole in a
  // narrow place.
  void wrap_within(int width, int least_height);
  // Horizontal 1 = left, otherwise centred; vertical 0 = centred, otherwise top.
  void set_alignment(int horizontal, int vertical);
  // Also shows the text beam over an editable label.
  void set_editable(bool editable);
  bool is_editable() const { return editable_; }
  // On: everything selected (in mode 4 the first number). Off: the text is
  // committed (a time code normalised) and `rename` posted.
  void set_edit_mode(bool on);
  bool is_editing() const { return editing_; }
  void set_text_mode(int mode);
  int get_text_mode() const { return text_mode_; }
  // An ECMAScript expression every edit must match as a whole; sets mode 6.
  void set_regex_filter(const std::string& expression);
  // Draws the text in this colour instead of the interface's item colour.
  void set_text_colors(const color4& color);
  color4 get_text_colors() const { return text_color_; }
  // Posts `rename` with the text and the text from before editing.
  void post_text_changed();
  // Replaces the selection with the text when the result passes the mode's check.
  void insert_text(const std::string& text);
  // The character index at a line and column of the drawn lines, and back.
  int set_selection_point(int line, int column) const;
  std::pair<int, int> locate_index(int index) const;

  const std::vector<label_info_item>& get_text_lines() const { return label_text_lines_; }
  vector2i get_alignment() const { return label_alignment_; }
  int get_selection_anchor() const { return selection_anchor_; }
  int get_caret() const { return caret_; }
  // Character indices of the selection, start before end.
  std::pair<int, int> get_selection() const;
  void set_selection(int anchor, int caret);
  int get_blink_counter() const { return blink_counter_; }

 protected:
  // The lines of a text in this label's mode, font and width.
  std::vector<std::vector<label_info_item>> split_paragraphs(const std::string& text) const;
  // Where the text of a line starts, relative to the label.
  int line_start_x(const label_info_item& line, int width, bool raise) const;
  // The line and column under a local point.
  std::pair<int, int> position_at(const vector2i& local) const;

  vector2i label_alignment_{0, 0};
  bool editable_ = false;
  bool editing_ = false;
  bool first_key_pending_ = true;
  std::vector<label_info_item> label_text_lines_;
  int selection_anchor_ = 0;
  int caret_ = 0;
  int blink_counter_ = 0;
  bool mouse_selecting_ = false;
  int text_mode_ = single_line;
  std::string regex_filter_;
  bool auto_text_color_ = true;
  color4 text_color_{0.0, 0.0, 0.0, 1.0};
  gl::gl_vertex_array<gl::vertex_2f> vertices_;
  // Where the vertices were last placed: the origin of the last drawing.
  vector2i geometry_origin_{0, 0};

 private:
  void draw_plain(const vector2i& origin, float alpha);
  void draw_editing(const vector2i& origin, float alpha);
  void draw_background(const vector2i& origin, float alpha);
  // Edit commands and moves of `on_key`; true when the key was one of them.
  bool run_command(int key);
  void move_without_selection(int key);
  void move_with_selection(int key);
  void select_field(bool backwards);
  void select_number(bool second);
  void erase_range(int start, int end, bool post_search_event);
  bool passes_check(const std::string& candidate) const;
  void reapply_text();
};

}  // namespace oxel::oglui
