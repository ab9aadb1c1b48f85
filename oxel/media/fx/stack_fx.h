#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The effect that chains several effects, held by FX Stack and Volumetric FX clips.
class stack_fx : public light_fx {
 public:
  struct entry {
    // Null for an effect this program cannot make yet: `kept` holds it then.
    std::shared_ptr<light_fx> fx;
    // The first clip parameter id of the effect's block of 100; a kept
    // record without a base id that can be read holds no block (-1).
    int id = 0;
    bool active = true;
    // The record of an effect that could not be made, from its opening tag to
    // its closing tag as it was read; written back as it stands (bar a base id
    // the repair changed), so a load and a save keep the user's effects.
    std::string kept;
  };
  static constexpr int first_base_id = 520;
  static constexpr int base_id_step = 100;

  // Base ids above this are taken as damaged when a saved stack is read: a
  // stack never holds that many effects, and the next block must stay countable.
  static constexpr int largest_base_id = 100000000;

  stack_fx() : light_fx(get_display_name(), "stack_fx", 2) {}
  ~stack_fx() override;
  static std::string get_display_name() { return "stack fx"; }

  // A stack of its own: copies of the effects (made again by name and given
  // their saved settings), the ids, flags and selection; no GL objects.
  std::unique_ptr<light_fx> clone() const override;
  // Each stacked effect takes its own.
  void take_own_identity() override;

  // The chain renders its active effects in order into its own framebuffer,
  // each taking the previous one's picture as its first input and the
  // stack's second input as its second, and the stack's time. The inputs it
  // takes are the most any of its effects takes; its own size is the largest
  // any active effect asks for (0: the host's).
  int get_input_count() const override;
  // Sets the declared input count to the most any effect takes.
  void update_input_count();
  // The inputs the chain takes from its host this frame. An active effect
  // that takes no input (a generator) starts the chain afresh: the effects
  // after it take their first picture from it, so only the effects before
  // it need the host's first input; the second input always comes from the
  // host. At most the declared count.
  int get_host_input_count() const;
  int get_output_width() const override;
  int get_output_height() const override;
  // Every effect, active or not, sees the time pass.
  void update(double delta_ms) override;
  // The selected effect's overlay and mouse.
  void draw_overlay(int width, int height) override;
  bool on_mouse_event(oglui::mouse_state& mouse) override;
  // Given to the selected effect.
  bool on_view_mouse_event(const oglui::mouse_event& e) override;
  // Makes the GL objects of the effects that have none.
  void init_gl() override;
  // Releases the effects' GL objects and the stack's pictures.
  void free_gl() override;
  // No panel of its own: the clip editor's stack panel shows the effects.
  void build_panel(oglui::container&, bool) override {}
  void refresh_panel(oglui::container&) override {}
  void render(int width, int height) override;
  // The latest picture of the chain, sharing the stack's storage (no GL call).
  gl::texture_rectangle get_output() const { return output_; }
  gl::texture_rectangle get_output_texture() const override { return get_output(); }
  // A stack-wide id reaches the effect whose block of 100 holds it, as that
  // effect's id (the offset into the block); other ids reach nothing.
  void set_parameter_value(int id, double value, bool apply) override;
  const fx_parameter* lookup_parameter(int id) const override;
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
  // place. A record without its closing tag ends before the next record or
  // setting of the stack and is kept as its text too; one the text ends
  // inside is reported and dropped.
  // Base ids below 520 or met twice are given the next blocks, kept records
  // included, and records of the first form the lowest free ones; a kept
  // record of the second form whose base id cannot be read takes none.
  void read(std::istream& in) override;

  std::vector<entry> entries;
  int selected_index = -1;
  int next_fx_base_id = first_base_id;
  bool volumetric = false;
  int volumetric_blend_mode = 0;
  double volumetric_opacity = 1.0;

 private:
  // The first active effect, or null.
  // The entry and the effect's own id for a stack-wide id; null when none.
  const entry* entry_of(int id, int& own_id) const;
  gl::texture_rectangle output_;
  gl::texture_rectangle work_;
  gl::framebuffer framebuffer_;

  // One effect record (its whole text): the effect made and read, or the
  // text kept when the effect cannot be made or the record lacks its closing
  // tag. Where in the record the value of the base id read stands, or npos
  // when none could be read.
  std::size_t read_effect(const std::string& record, bool first_form, bool closed);
  // After a read: a base id out of range or met before takes the next block,
  // in a kept record's text too (`base_id_at`: where each record's base id
  // stands); a record without one takes the lowest free block; the next block
  // lies past them all.
  void give_free_blocks(const std::vector<std::size_t>& base_id_at);
};

}  // namespace oxel::media::fx
