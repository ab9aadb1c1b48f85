#pragma once

#include <initializer_list>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace oxel::media::fx {

class light_fx;

// A working member of an effect that mirrors one of its settings: a real, a
// whole number or a flag. Values come in and go out as doubles: a whole
// number takes the value truncated toward zero (NaN gives 0, the int range
// holds), a flag is set above 0.5.
class setting_member {
 public:
  setting_member(double& member) : target_(&member) {}
  setting_member(int& member) : target_(&member) {}
  setting_member(bool& member) : target_(&member) {}
  // For writers, which only read through it.
  setting_member(const double& member) : target_(const_cast<double*>(&member)) {}
  setting_member(const int& member) : target_(const_cast<int*>(&member)) {}
  setting_member(const bool& member) : target_(const_cast<bool*>(&member)) {}

  double get() const;
  void set(double value) const;
  // A real in the stream's formatting (0 when not finite), a whole number in
  // decimal, a flag as 0 or 1.
  void write(std::ostream& out) const;

 private:
  std::variant<double*, int*, bool*> target_;
};

// One (parameter id, member) pair of an effect's parameter sync. `held`
// holds the value to the parameter's declared range on apply, with one
// warning line naming the parameter when it was outside: for members that
// size loops or storage.
struct parameter_pair {
  int id;
  setting_member member;
  bool held = false;
};

// One field of an effect's one-line settings block: its tag without brackets
// and its member.
struct settings_field {
  const char* tag;
  setting_member member;
};

// The parameter sync: apply converts each pair's parameter (an id the effect
// lacks gives 0) into its member in list order; store sets each parameter
// from its member without notification, so it never applies.
void apply_parameter_pairs(const light_fx& fx, std::span<const parameter_pair> pairs);
void store_parameter_pairs(light_fx& fx, std::span<const parameter_pair> pairs);
inline void apply_parameter_pairs(const light_fx& fx, std::initializer_list<parameter_pair> pairs) {
  apply_parameter_pairs(fx, std::span<const parameter_pair>(pairs.begin(), pairs.size()));
}
inline void store_parameter_pairs(light_fx& fx, std::initializer_list<parameter_pair> pairs) {
  store_parameter_pairs(fx, std::span<const parameter_pair>(pairs.begin(), pairs.size()));
}

// The one-line settings block: "<class>\n", then "<tag> value </tag> " per
// field on one line, then "\n</class>\n".
void write_settings_line(std::ostream& out, const std::string& class_name, std::span<const settings_field> fields);

// Reads such a block when one starts here (otherwise the stream stays where
// it was and false comes back): fields in any order, unknown tokens skipped,
// a value that cannot be read keeps the member and is logged, a wrong closing
// tag or a block that ends early is reported naming `source`. A whole number
// or a flag is read as a number and converted as on apply.
bool read_settings_line(std::istream& in, const std::string& class_name, std::span<const settings_field> fields,
                        const char* source);

}  // namespace oxel::media::fx
