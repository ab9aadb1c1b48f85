#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "oxel/mapping/mappable_object.h"

// The keyboard as a source of mapping events, named "Keyboard": the keys that
// no window of the program used reach it. One per process (its singleton),
// registered with the mapping manager while it exists.
class keyboard_mapping_source : public oxel::mappable_object {
 public:
  static constexpr const char* source_name = "Keyboard";
  // Key actions, as the toolkit numbers them.
  static constexpr int pressed = 1;
  static constexpr int released = 3;
  struct modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
  };

  std::string get_name() const override { return source_name; }
  // Events are one "Key" text, "No key" in a new one; values 1.
  oxel::mapping::external_event_data get_default_external_event() const override;
  // An older event's "Key" is its first tag text.
  void convert_legacy_tags(oxel::mapping::external_event_data& event) override;
  // Whether the event's key, in lower case, is the pressed key's name; the
  // event then takes the value 1.
  static bool match_key(oxel::mapping::external_event_data& event, const std::string& key_name);

  // A key (Windows virtual-key code) with its action and the modifiers held.
  // A pressed key other than Shift, Ctrl and Alt becomes the text of its
  // combination ("Ctrl+", "Shift+", "Alt+" and the key's name), which is sent
  // as a mapping event matched in lower case, or, while the manager learns,
  // captured as it stands for pairing; answers that text, empty when nothing
  // was sent.
  std::string on_key(int key, int action, const modifiers& held);
  // The texts of the events sent, oldest first (the latest `kept_events`).
  const std::vector<std::string>& get_sent_events() const { return sent_; }
  static constexpr std::size_t kept_events = 64;

 private:
  std::vector<std::string> sent_;
};
