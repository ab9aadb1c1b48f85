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
  // Brings the parameters of one mapping's event up to date (the choices a
  // selection offers may depend on the source's present state). Answers
  // whether it refreshed them; the base refreshes nothing.
  virtual bool update_parameter_states(mapping::external_event_data& event);

  // What a source hands the mapping manager with an arriving event: it sees
  // the event of one mapping of this source, may write its value fields, and
  // answers whether that mapping is to be applied.
  using event_matcher = std::function<bool(mapping::external_event_data&)>;
  // Runs `matcher` on the event of every mapping filed under this source's
  // name; the mappings it accepts are queued for the manager's next update.
  void send_external_event(const event_matcher& matcher);
};

}  // namespace oxel
