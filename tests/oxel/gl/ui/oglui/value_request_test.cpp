/*
 * Asks the toolkit for a widget's value by id and string id, and checks whether the widget or the
 * application's value provider gives the answer. The fixture puts five widgets of different kinds
 * into one window. A table row wraps one getter and turns its result into text, so that the same
 * three tests run for each kind. Toggles and plain sliders put the provider before the widget; the
 * other three kinds turn to it when no widget matches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {
namespace {

using test::ui;

// A request's answer as text, so that the five kinds of value share one table.
using answer = std::pair<bool, std::string>;

template <typename T>
std::string text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
std::string text(const vector2d& value) { return text(value.x()) + " " + text(value.y()); }

template <typename T>
answer as_answer(const std::pair<bool, T>& result) {
  // A failed request gets empty text, so whatever value came with the failure has no influence on
  // a comparison.
  return {result.first, result.first ? text(result.second) : std::string()};
}

struct request_case {
  const char* name;
  int id;
  std::function<answer(int, const std::string&)> ask;
  // True where the provider is asked even though a matching widget exists; false where the
  // widget's own value wins over it.
  bool provider_first;
  const char* item_value;
  // What the test's provider answers for this kind.
  const char* provider_value;
};

void PrintTo(const request_case& c, std::ostream* out) { *out << c.name; }

constexpr int unknown_id = 999;

std::string written(const event& e) {
  std::ostringstream out;
  event::write(out, e);
  return out.str();
}

// One window holding one widget of each kind, each with the string id "deck".
class value_request : public test::oglui_fixture, public ::testing::WithParamInterface<request_case> {
 protected:
  void SetUp() override {
    test::oglui_fixture::SetUp();
    auto* window = new test::probe_container("w", 100);
    ui().add_container(window);
    auto* c = new combo("Mode", 5);
    c->add_item(combo_item("a", 10));
    c->add_item(combo_item("b", 20));
    // Index 1 is the item with id 20, so the expected answer "1" shows that the request yields the
    // index and not the item's id.
    c->set_selected_index(1);
    const std::vector<item*> widgets = {new toggle("t", 1, false), new slider("s", 2, 0.25, 0.0, 1.0),
                                        new slider_ltc("l", 3, 100.0, 0.0, 1000.0),
                                        new slider_2d("p", 4, vector2d(0.1, 0.2), vector2d(0.0, 0.0),
                                                      vector2d(1.0, 1.0)),
                                        c};
    for (item* w : widgets) {
      // The string id is shared, so the numeric ids 1 to 5 are what tells the widgets apart.
      w->set_string_id("deck");
      window->add_item(w);
    }
  }

  // A provider that answers every request (or none) and keeps what it was asked.
  void set_provider(bool answers) {
    ui().set_value_provider([this, answers](event& request) {
      // The copy is taken before the answer is filled in, so it shows the request exactly as the
      // toolkit sent it.
      requests.push_back(request);
      // The fields for the different kinds are filled in together, and a getter picks out its own:
      // the toggle reads 1, both one-dimensional sliders 0.9, the combo 4 and the 2D slider the
      // pair 0.3 and 0.6.
      request.b_value = true;
      request.d_value = 0.9;
      request.i_value = 4;
      request.a_data = 0.3;
      request.b_data = 0.6;
      return answers;
    });
  }

  std::vector<event> requests;
};

TEST_P(value_request, without_a_provider_the_widget_answers) {
  const request_case& c = GetParam();
  EXPECT_EQ(c.ask(c.id, "deck"), answer(true, c.item_value));
  EXPECT_EQ(c.ask(c.id, ""), answer(true, c.item_value)) << "an empty string id matches any";
  // The right id is not enough: a string id that is given has to match as well.
  EXPECT_EQ(c.ask(c.id, "other").first, false);
  EXPECT_EQ(c.ask(unknown_id, "").first, false);
}

TEST_P(value_request, an_answering_provider_comes_first_only_for_toggles_and_sliders) {
  const request_case& c = GetParam();
  set_provider(true);
  EXPECT_EQ(c.ask(c.id, "deck"), answer(true, c.provider_first ? c.provider_value : c.item_value));
  // No widget has this id, so the provider's answer is expected here whatever provider_first says.
  EXPECT_EQ(c.ask(unknown_id, "x"), answer(true, c.provider_value));
  ASSERT_FALSE(requests.empty());
  const event& last = requests.back();
  EXPECT_EQ(last.id, unknown_id);
  EXPECT_EQ(last.string_id, "x");
  // With both ids put back to their defaults, the request must be written just like a fresh event,
  // which shows that no other written field was set.
  event without_ids = last;
  without_ids.id = event().id;
  without_ids.string_id.clear();
  EXPECT_EQ(written(without_ids), written(event())) << "a request carries only the ids";
}

TEST_P(value_request, a_provider_that_does_not_answer_leaves_it_to_the_widget) {
  const request_case& c = GetParam();
  set_provider(false);
  EXPECT_EQ(c.ask(c.id, "deck"), answer(true, c.item_value));
  EXPECT_EQ(c.ask(unknown_id, "").first, false);
  // Two questions were asked. A kind that puts the provider first consults it both times; the
  // others consult it just for the unknown id, since their widget answered the first question.
  EXPECT_EQ(requests.size(), c.provider_first ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    kinds, value_request,
    ::testing::Values(
        request_case{"toggle", 1,
                     [](int id, const std::string& s) { return as_answer(ui().get_toggle_value(id, s)); },
                     true, "0", "1"},
        request_case{"slider", 2,
                     [](int id, const std::string& s) { return as_answer(ui().get_slider_value(id, s)); },
                     true, "0.25", "0.9"},
        request_case{"slider_ltc", 3,
                     [](int id, const std::string& s) { return as_answer(ui().get_slider_ltc_value(id, s)); },
                     false, "100", "0.9"},
        request_case{"slider_2d", 4,
                     [](int id, const std::string& s) { return as_answer(ui().get_slider_2d_value(id, s)); },
                     false, "0.1 0.2", "0.3 0.6"},
        request_case{"combo", 5,
                     [](int id, const std::string& s) { return as_answer(ui().get_combo_selected_index(id, s)); },
                     false, "1", "4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel::oglui
