#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The effect that chains several effects, held by FX Stack and Volumetric FX clips.
class stack_fx : public light_fx {
 public:
  struct entry {
    // Null for an effect this program cannot make yet: `kept` holds it then.
    std::shared_ptr<light_fx> fx;
    // The first clip parameter id of the effect's block of 100.
    int id = 0;
    bool active = true;
    // The record of an effect that could not be made, from its opening tag to
    // its closing tag as it was read; written back as it stands (bar a base id
    // the repair changed), so a load and a save keep the user's effects.
    std::string kept;
  };
  static constexpr int first_base_id = 520;
  static constexpr int base_id_step = 100;

  stack_fx() : light_fx(get_display_name(), "stack_fx", 2) {}
  static std::string get_display_name() { return "stack fx"; }

  // The copy holds the same effects but none of this stack's inputs or output.
  std::unique_ptr<light_fx> clone() const override;

  // The chain renders its active effects in order, each taking the previous
  // one's output as its first input and the stack's time. Its inputs and own
  // size are those of its first active effect; its output is the last
  // effect's output.
  int get_input_count() const override;
  int get_output_width() const override;
  int get_output_height() const override;
  void update(double delta_ms) override;
  void init_gl() override {}
  // Releases the effects' GL objects.
  void free_gl() override;
  void render(int width, int height) override;
  gl::texture* get_output() override { return output_; }
  // The first active effect of that name, or null.
  light_fx* find_fx(const std::string& name) const;
  // A volumetric stack draws into the 3D scene rather than into a picture:
  // the blend mode and opacity it draws with there.
  void refresh_volumetric(int blend_mode, double opacity);

  // Makes the effect of that name through the effect factory and appends it
  // with the next base id, which then moves on by 100; the new entry is
  // selected. Null (and nothing changes) when the name is unknown.
  entry* add_fx(const std::string& fx_name);
  void clear();
  // Entries by place (stack_fx_entries.cpp). Exchanges the entries at i and
  // j; nothing unless both are inside the stack.
  void swap_entries(int i, int j);
  // Moves the entry at `from` to `to` by exchanging it with its neighbour
  // step by step; the others keep their order.
  void move_entry(int from, int to);
  // The index of the first entry with that id becomes the selected one;
  // none: unchanged.
  void select_fx_by_id(int id);
  // The first entry whose effect has exactly that name, or whose id is that
  // id; null when none.
  entry* find_fx_by_name(const std::string& name);
  entry* find_entry_by_id(int id);
  // Removes the effect at `index` (nothing outside the stack); a selection
  // after it moves down with it and stays within the stack.
  void remove_fx(int index);
  // Whether the clip parameter id lies in the block of 100 ids of an effect
  // kept as its text: the parameters of such an effect are not known, so its
  // keyframes are taken as they come.
  bool is_kept_parameter(std::int64_t parameter_id) const;

  // "<stack_fx>\n", one block per effect, the selection, the next base id
  // and the volumetric flag, "\n</stack_fx>\n".
  void write(std::ostream& out) const override;
  // Reads that text when the next token is "<stack_fx>" (else the stream goes
  // back); an effect whose name is unknown is kept as its record's text at its
  // place (a record cut before its closing tag is reported and dropped). Base
  // ids below 520 or met twice are given new ones, kept records included.
  void read(std::istream& in) override;

  std::vector<entry> entries;
  int selected_index = -1;
  int next_fx_base_id = first_base_id;
  bool volumetric = false;
  int volumetric_blend_mode = 0;
  double volumetric_opacity = 1.0;

 private:
  // The first active effect, or null.
  light_fx* first_active() const;
  gl::texture* output_ = nullptr;

  // One effect record (its whole text): the effect made and read, or the
  // text kept when the effect cannot be made.
  void read_effect(const std::string& record, bool first_form);
};

}  // namespace oxel::media::fx
