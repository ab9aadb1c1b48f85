/*
 * Follows notifications from a notifier through the shared notification_center to the listeners
 * registered under the sender's name. Texts and payload objects arrive through separate callbacks.
 * Plain listeners run on the sending thread inside the send call, while queued ones store what
 * arrives until their owner calls dispatch_queued_events. The center outlives the single test and
 * keeps a name's entry after its listeners are gone, so tests that inspect entries use names of
 * their own. Many cases let listeners join, leave or be destroyed while a delivery is running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/notification_center.h"
#include "oxel/notification_listener.h"
#include "oxel/notification_object.h"
#include "oxel/notifier.h"
#include "oxel/queued_notification_listener.h"

namespace oxel {
namespace {

// The listeners below cast a received payload to this type without checking it, so a test that
// uses them must not send another kind.
struct task_payload : notification_object {
  explicit task_payload(int v) : value(v) {}
  std::string get_type_name() const override { return "MEDIA_TASK_NOTIFICATION_TYPE"; }
  int value;
};

// Writes "<tag>:<text>" (or "<tag>:#<value>" for a payload) into a shared journal
// and runs an optional action afterwards.
class journal_listener : public notification_listener {
 public:
  journal_listener(const std::string& name, std::string tag, std::vector<std::string>& journal)
      : notification_listener(name), tag_(std::move(tag)), journal_(journal) {}
  // Unsubscribes while the members and overrides of this class still exist. Left to the base
  // destructor, a delivery on another thread could reach an object whose tag is already destroyed.
  ~journal_listener() override { unsubscribe(); }

  void on_notification(const notifier* sender, const std::string& text) override {
    last_sender = sender;
    journal_.push_back(tag_ + ":" + text);
    // Stands last because the action may destroy this listener, after which no member may be
    // touched.
    if (after) after();
  }
  void on_notification_object(const notifier* sender,
                              const std::shared_ptr<notification_object>& payload) override {
    last_sender = sender;
    journal_.push_back(tag_ + ":#" + std::to_string(static_cast<task_payload&>(*payload).value));
    if (after) after();
  }

  std::function<void()> after;
  const notifier* last_sender = nullptr;

 private:
  std::string tag_;
  // Refers to a journal owned by the test, which must be declared before the listener so that it
  // outlives it.
  std::vector<std::string>& journal_;
};

using journal = std::vector<std::string>;

TEST(notification_center, listener_hears_only_its_own_sender_name) {
  journal seen;
  journal_listener scene("SCENE_GRAPH", "scene", seen);
  notifier mapping("MAPPING_MANAGER");
  notifier scene_graph("SCENE_GRAPH");
  send_notification_text(&mapping, "DIRTY_NOTIFICATION_MESSAGE");
  send_notification(&mapping, std::make_shared<task_payload>(1));
  EXPECT_TRUE(seen.empty());
  send_notification_text(&scene_graph, "scene_graph_notification_transformation_type");
  send_notification(&scene_graph, std::make_shared<task_payload>(2));
  EXPECT_EQ(seen, (journal{"scene:scene_graph_notification_transformation_type", "scene:#2"}));
  EXPECT_EQ(scene.last_sender, &scene_graph);
}

TEST(notification_center, unknown_name_gets_an_empty_entry_and_null_sender_sends_nothing) {
  notifier nobody("NAME_NOBODY_LISTENS_TO");
  EXPECT_FALSE(notification_center::get_instance()->has_entry("NAME_NOBODY_LISTENS_TO"));
  // The send itself creates the entry, which is why has_entry is checked on both sides of it. The
  // first check holds only as long as nothing else in the program has used this name.
  send_notification_text(&nobody, "hello");
  EXPECT_TRUE(notification_center::get_instance()->has_entry("NAME_NOBODY_LISTENS_TO"));
  EXPECT_EQ(notification_center::get_instance()->get_listener_count("NAME_NOBODY_LISTENS_TO"), 0u);

  journal seen;
  journal_listener listener("CUE_INTERFACE", "l", seen);
  send_notification_text(nullptr, "lost");
  send_notification(nullptr, std::make_shared<task_payload>(3));
  EXPECT_TRUE(seen.empty());
}

TEST(notification_center, every_listener_of_a_name_hears_it_in_address_order) {
  journal seen;
  std::vector<std::unique_ptr<journal_listener>> listeners;
  for (int i = 0; i < 4; ++i)
    listeners.push_back(std::make_unique<journal_listener>("INPUT_DEVICE_MANAGER", std::to_string(i), seen));
  journal expected;
  std::vector<journal_listener*> by_address;
  for (auto& l : listeners) by_address.push_back(l.get());
  // Delivery follows the listeners' addresses, not the order of registration, so the expected
  // order has to be worked out at run time. If the listener tagged 2 has the lowest address, "2:x"
  // comes first.
  std::sort(by_address.begin(), by_address.end());
  for (auto* l : by_address)
    for (int i = 0; i < 4; ++i)
      if (listeners[i].get() == l) expected.push_back(std::to_string(i) + ":x");

  notifier sender("INPUT_DEVICE_MANAGER");
  send_notification_text(&sender, "x");
  EXPECT_EQ(seen, expected);
}

TEST(notification_center, a_listener_added_twice_or_under_two_names_is_held_once_per_name) {
  journal seen;
  journal_listener listener("MEDIA_NETWORK_MANAGER", "l", seen);
  auto* center = notification_center::get_instance();
  // The constructor has already registered the listener under this name, so this is the second
  // time, and the count must stay at 1.
  center->add_listener(&listener, "MEDIA_NETWORK_MANAGER");
  center->add_listener(&listener, "SECOND_NAME_OF_ONE_LISTENER");
  center->add_listener(nullptr, "MEDIA_NETWORK_MANAGER");
  // A null listener makes no entry of its own.
  center->add_listener(nullptr, "NAME_ONLY_A_NULL_LISTENER_WAS_ADDED_UNDER");
  EXPECT_FALSE(center->has_entry("NAME_ONLY_A_NULL_LISTENER_WAS_ADDED_UNDER"));
  EXPECT_EQ(center->get_listener_count("MEDIA_NETWORK_MANAGER"), 1u);
  EXPECT_EQ(center->get_listener_count("SECOND_NAME_OF_ONE_LISTENER"), 1u);

  notifier first("MEDIA_NETWORK_MANAGER");
  notifier second("SECOND_NAME_OF_ONE_LISTENER");
  send_notification_text(&first, "a");
  send_notification_text(&second, "b");
  EXPECT_EQ(seen, (journal{"l:a", "l:b"}));

  // One call takes the listener out of both names, including the one added by hand. The
  // destructors in this file rely on that.
  listener.unsubscribe();
  EXPECT_EQ(center->get_listener_count("MEDIA_NETWORK_MANAGER"), 0u);
  EXPECT_EQ(center->get_listener_count("SECOND_NAME_OF_ONE_LISTENER"), 0u);
}

TEST(notification_center, destroyed_listener_hears_nothing_and_its_entry_stays) {
  journal seen;
  notifier sender("DESTROYED_LISTENER_NAME");
  {
    journal_listener listener("DESTROYED_LISTENER_NAME", "gone", seen);
    send_notification_text(&sender, "before");
  }
  send_notification_text(&sender, "after");
  EXPECT_EQ(seen, (journal{"gone:before"}));
  EXPECT_TRUE(notification_center::get_instance()->has_entry("DESTROYED_LISTENER_NAME"));
}

TEST(notification_center, listener_subscribed_during_a_delivery_hears_the_next_one) {
  journal seen;
  notifier sender("LATE_JOINER_NAME");
  journal_listener first("LATE_JOINER_NAME", "first", seen);
  std::unique_ptr<journal_listener> late;
  first.after = [&] {
    // The new listener joins the name while a delivery to that name is running. The delivery must
    // not pick it up, whatever its address, or "late:one" would appear in the journal. The guard
    // keeps the second delivery from creating another.
    if (!late) late = std::make_unique<journal_listener>("LATE_JOINER_NAME", "late", seen);
  };
  send_notification_text(&sender, "one");
  EXPECT_EQ(seen, (journal{"first:one"}));
  seen.clear();
  send_notification_text(&sender, "two");
  // Which of the two comes first depends on their addresses, so only the number of entries and the
  // presence of "late:two" are checked.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "late:two"), seen.end());
}

// Two listeners on one name; the one that comes first by address gets the action.
struct ordered_pair {
  // Declared before the listeners so that it is destroyed after them, since both write into it by
  // reference.
  journal seen;
  std::unique_ptr<journal_listener> a, b;
  // These two do not own anything and dangle once a test resets the matching owner.
  journal_listener* first = nullptr;
  journal_listener* second = nullptr;
  explicit ordered_pair(const std::string& name) {
    a = std::make_unique<journal_listener>(name, "a", seen);
    b = std::make_unique<journal_listener>(name, "b", seen);
    first = std::min(a.get(), b.get());
    second = std::max(a.get(), b.get());
  }
  // Returns the owner by reference so that a handler can reset it. Like tag_of, it compares
  // against a, so both must be called while the listeners still exist: once a is reset, its old
  // pointer would be taken for b's.
  std::unique_ptr<journal_listener>& owner_of(journal_listener* l) { return a.get() == l ? a : b; }
  std::string tag_of(journal_listener* l) const { return a.get() == l ? "a" : "b"; }
};

TEST(notification_center, listener_removed_by_another_handler_is_not_called_by_that_delivery) {
  ordered_pair pair("REMOVED_MID_DELIVERY");
  const std::string first_tag = pair.tag_of(pair.first);
  auto& victim = pair.owner_of(pair.second);
  // The victim is next in line in the same delivery. The center therefore has to check that a
  // listener is still subscribed right before calling it, instead of relying on the list it
  // started with.
  pair.first->after = [&] { victim.reset(); };  // destroys the other listener
  notifier sender("REMOVED_MID_DELIVERY");
  send_notification_text(&sender, "x");
  EXPECT_EQ(pair.seen, (journal{first_tag + ":x"}));
}

TEST(notification_center, listener_destroying_itself_in_its_handler_is_safe) {
  ordered_pair pair("SELF_DESTROYING_LISTENER");
  const std::string first_tag = pair.tag_of(pair.first);
  const std::string second_tag = pair.tag_of(pair.second);
  auto& self = pair.owner_of(pair.first);
  // The handler destroys the very object it runs in. The delivery must go on to the second
  // listener without touching the first again, so payload 5 reaches both and payload 6 just the
  // second.
  pair.first->after = [&] { self.reset(); };
  notifier sender("SELF_DESTROYING_LISTENER");
  send_notification(&sender, std::make_shared<task_payload>(5));
  send_notification(&sender, std::make_shared<task_payload>(6));
  EXPECT_EQ(pair.seen, (journal{first_tag + ":#5", second_tag + ":#5", second_tag + ":#6"}));
}

TEST(notification_center, listener_unsubscribing_in_its_handler_hears_nothing_more) {
  journal seen;
  journal_listener listener("UNSUBSCRIBE_IN_HANDLER", "l", seen);
  // Here unsubscribe runs on the thread that is inside the handler. It must not wait for that
  // handler to finish, as a destructor on another thread has to, or it would wait for itself.
  listener.after = [&] { listener.unsubscribe(); };
  notifier sender("UNSUBSCRIBE_IN_HANDLER");
  send_notification_text(&sender, "one");
  send_notification_text(&sender, "two");
  EXPECT_EQ(seen, (journal{"l:one"}));
}

// Blocks in its handler until told to go on, so a test can destroy it from
// another thread while the handler runs.
class slow_listener : public notification_listener {
 public:
  explicit slow_listener(const std::string& name) : notification_listener(name) {}
  ~slow_listener() override { unsubscribe(); }
  void on_notification(const notifier*, const std::string&) override {
    entered.store(true);
    // The loop gives up after 5000 rounds of at least a millisecond each, so a broken test ends
    // instead of hanging.
    for (int i = 0; i < 5000 && !destroy_started.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Give the destroying thread room to run ahead if it does not wait for us.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    handled.push_back(1);  // touches our own memory: a use after free under ASan if not waited for
    finished->store(true);
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> destroy_started{false};
  std::vector<int> handled;
  // Held by shared pointer so that the test can still read the flag after the listener is gone.
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

TEST(notification_center, destroying_a_listener_waits_for_its_handler_on_another_thread) {
  auto listener = std::make_unique<slow_listener>("SLOW_LISTENER_NAME");
  auto finished = listener->finished;
  notifier sender("SLOW_LISTENER_NAME");
  std::thread sending([&] { send_notification_text(&sender, "x"); });
  // Destruction has to begin while the handler is running. Without this wait, the reset could
  // remove the listener before the sender reached it, and there would be nothing to wait for.
  for (int i = 0; i < 5000 && !listener->entered.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(listener->entered.load());
  // Must come before the reset. The reset blocks until the handler ends, and the handler waits for
  // this flag, so in the other order it would run on to its own time limit.
  listener->destroy_started.store(true);
  listener.reset();
  // The handler sets this flag as its last step, so it is true here only if the destructor waited
  // for the handler.
  EXPECT_TRUE(finished->load());
  sending.join();
}

TEST(notification_center, listeners_come_and_go_while_other_threads_send) {
  std::atomic<bool> stop{false};
  std::atomic<int> received{0};
  // The base registers before the derived part exists, so a listener built
  // while others send joins the busy name only from its finished constructor.
  class counting_listener : public notification_listener {
   public:
    counting_listener(std::atomic<int>& count) : notification_listener("CHURN_QUIET_NAME"), count_(count) {
      notification_center::get_instance()->add_listener(this, "CHURN_NAME");
    }
    ~counting_listener() override { unsubscribe(); }
    void on_notification(const notifier*, const std::string&) override { ++count_; }

   private:
    std::atomic<int>& count_;
  };
  // Registered before the threads start and destroyed after they are joined, so it hears 2 times
  // 2000 ticks. The passing listeners add an unpredictable number to the same counter, hence the
  // lower bound of 4000.
  counting_listener steady(received);
  notifier sender("CHURN_NAME");
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000 && !stop.load(); ++i) send_notification_text(&sender, "tick");
    });
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      // Each round builds and destroys a listener at once, so registering and unsubscribing run
      // against deliveries in progress.
      for (int i = 0; i < 300; ++i) counting_listener passing(received);
    });
  for (auto& t : threads) t.join();
  EXPECT_GE(received.load(), 4000);  // the steady listener heard every send
}

// Records what reaches the owner and on which thread.
class queued_journal : public queued_notification_listener {
 public:
  explicit queued_journal(const std::string& name) : queued_notification_listener(name) {}
  // Called from dispatch_queued_events and not from the send, so the vectors need no lock as long
  // as one thread does the dispatching.
  void process_notification(const notifier*, const std::string& text) override {
    threads.push_back(std::this_thread::get_id());
    seen.push_back(text);
    if (after) after();
  }
  void process_notification_object(const notifier*,
                                   const std::shared_ptr<notification_object>& payload) override {
    threads.push_back(std::this_thread::get_id());
    EXPECT_EQ(payload->get_type_name(), "MEDIA_TASK_NOTIFICATION_TYPE");
    seen.push_back("#" + std::to_string(static_cast<task_payload&>(*payload).value));
    if (after) after();
  }
  journal seen;
  std::vector<std::thread::id> threads;
  std::function<void()> after;
};

TEST(queued_notification_listener, hands_over_texts_first_then_objects_on_dispatch) {
  queued_journal listener("MEDIA_TASK_MANAGER");
  notifier sender("MEDIA_TASK_MANAGER");
  auto payload = std::make_shared<task_payload>(2);
  // Observes the payload without keeping it alive. Once the test drops its own pointer below,
  // expired tells whether the queue still holds it.
  std::weak_ptr<task_payload> watch = payload;
  send_notification_text(&sender, "A");
  send_notification(&sender, payload);
  send_notification_text(&sender, "C");
  payload.reset();
  EXPECT_TRUE(listener.seen.empty());  // nothing runs on the sender's side
  EXPECT_FALSE(watch.expired());       // the queue keeps the payload alive

  listener.dispatch_queued_events();
  // "C" was sent after the object yet is handed over before it. Order is kept among texts and
  // among objects, but not between the two kinds.
  EXPECT_EQ(listener.seen, (journal{"A", "C", "#2"}));
  EXPECT_TRUE(watch.expired());  // released after the hand-over
  listener.dispatch_queued_events();
  EXPECT_EQ(listener.seen.size(), 3u);
}

TEST(queued_notification_listener, notifications_sent_from_workers_are_handled_on_the_owner_thread) {
  constexpr int senders = 4;
  constexpr int per_sender = 250;
  queued_journal listener("QUEUED_CROSS_THREAD");
  notifier sender("QUEUED_CROSS_THREAD");
  std::atomic<int> running{senders};
  std::vector<std::thread> threads;
  for (int t = 0; t < senders; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < per_sender; ++i) {
        // Odd indices travel as texts and even ones as objects. A payload packs sender and index
        // into one number: sender 2 at index 248 gives 2248, which is split again below with /
        // 1000 and % 1000. This needs per_sender to stay at 1000 or less.
        if (i % 2)
          send_notification_text(&sender, std::to_string(t) + "." + std::to_string(i));
        else
          send_notification(&sender, std::make_shared<task_payload>(t * 1000 + i));
      }
      --running;
    });
  // Dispatches while the workers are still sending, so that queueing and handing over overlap. The
  // limit on rounds keeps the loop finite.
  for (int round = 0; round < 100000 && running.load() > 0; ++round) listener.dispatch_queued_events();
  for (auto& t : threads) t.join();
  // Collects what was queued after the last dispatch in the loop; with the workers joined, nothing
  // more can arrive.
  listener.dispatch_queued_events();

  ASSERT_EQ(listener.seen.size(), static_cast<std::size_t>(senders * per_sender));
  for (const auto& id : listener.threads) EXPECT_EQ(id, std::this_thread::get_id());
  // Each sender's texts and each sender's objects arrive in the order sent.
  for (int t = 0; t < senders; ++t) {
    int last_text = -1, last_object = -1;
    for (const auto& entry : listener.seen) {
      if (entry[0] == '#') {
        const int v = std::stoi(entry.substr(1));
        if (v / 1000 != t) continue;
        EXPECT_GT(v % 1000, last_object);
        last_object = v % 1000;
      } else if (std::stoi(entry) == t) {
        // std::stoi stops at the first character that is not part of the number, so "3.17" counts
        // as sender 3 in the condition above, and the part behind the dot yields index 17.
        const int i = std::stoi(entry.substr(entry.find('.') + 1));
        EXPECT_GT(i, last_text);
        last_text = i;
      }
    }
    // With 250 notifications per sender, the last text has the odd index 249 and the last object
    // the even index 248. Both checks assume that per_sender is even.
    EXPECT_EQ(last_text, per_sender - 1);
    EXPECT_EQ(last_object, per_sender - 2);
  }
}

TEST(queued_notification_listener, destroying_itself_while_handling_drops_the_rest_of_the_batch) {
  auto listener = std::make_unique<queued_journal>("QUEUED_SELF_DESTROY");
  notifier sender("QUEUED_SELF_DESTROY");
  send_notification_text(&sender, "A");
  send_notification_text(&sender, "B");
  send_notification(&sender, std::make_shared<task_payload>(1));
  // The call below needs a pointer that is not cleared when the handler resets listener; it is
  // valid only until that reset.
  queued_journal* raw = listener.get();
  journal seen_before_end;
  raw->after = [&] {
    // Copied before the reset, because seen is a member of the listener about to be destroyed.
    seen_before_end = raw->seen;
    listener.reset();
  };
  // Handling "A" destroys the listener in the middle of the batch. The dispatch has to notice this
  // and return without touching a member, so "B" and the object are dropped.
  raw->dispatch_queued_events();
  EXPECT_EQ(listener, nullptr);
  EXPECT_EQ(seen_before_end, (journal{"A"}));
  send_notification_text(&sender, "after");  // nobody left to hear it
}

}  // namespace
}  // namespace oxel
