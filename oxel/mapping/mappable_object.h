#pragma once

#include <functional>
#include <string>

namespace oxel {

namespace mapping {
struct external_event_data;
}

// A source of external events that mappings can drive items from (Art-Net,
// MIDI, the keyboard, ...). It is registered with the mapping manager while
// it exists.
class mappable_object {
 public:
  mappable_object();
  virtual ~mappable_object();
  mappable_object(const mappable_object&) = delete;
  mappable_object& operator=(const mappable_object&) = delete;

  // The name mappings store as their external device type.
  virtual std::string get_name() const = 0;
  // True when new mappings of clip parameters from this source follow their clip.
  virtual bool is_dynamic() const { return false; }
  // Sends a value mapped back from a local item to the device.
  virtual void send_feedback(const mapping::external_event_data& event, double value);
  // The event a new mapping of this source starts with: its parameters at
  // their defaults and its ranges; an empty event by default.
  virtual mapping::external_event_data get_default_external_event() const;
  // Brings a mapping's event parameters up to date (which of them show);
  // answers whether anything depends on the change. Nothing, false, by default.
  virtual bool update_parameter_states(mapping::external_event_data& event);
  // Turns the tag texts of an event read from an older project into its
  // parameters. Nothing by default.
  virtual void convert_legacy_tags(mapping::external_event_data& event);

  // An event arrived, on any thread: the mapping manager runs `matches` on
  // the external event of every mapping of this source (by its name); each
  // mapping it answers true for, after writing the event's value, is applied
  // with that value on the main thread at the manager's next update. The
  // caller may hold locks of its own: the manager's is taken after them.
  void send_external_event(const std::function<bool(mapping::external_event_data&)>& matches) const;
  // An event with its value, on any thread, for the manager's next update
  // (learning pairs it; it drives the mappings with the same tag text).
  void capture_external_event(const mapping::external_event_data& event) const;
};

}  // namespace oxel
