// The owning tree of scene primitives and mesh models.
#include "oxel/composite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// Checks the tree template through a node type that adds nothing but an id. The tests link nodes,
// edit the tree, then compare pre-order id lists, parent pointers and the state of the caches: the
// flattened list, the cached ids and the id index. An edit low in the tree has to reach the caches
// of the nodes above it, so many checks look at the root after changing something deeper. The
// nodes are also held by handles of the test, which lets a removed node be inspected after its
// parent has let go of it.
struct node : composite<node> {
  explicit node(int id) { set_id(id); }
};
using ptr = std::shared_ptr<node>;

ptr make(int id) { return std::make_shared<node>(id); }

// Turns node pointers into ids, so that orders can be written as plain numbers and a failure
// prints them; a null entry is not allowed.
std::vector<int> ids(const std::vector<node*>& nodes) {
  std::vector<int> out;
  for (const node* n : nodes) out.push_back(n->get_id());
  return out;
}

// root(0) -> a(1) -> b(2) -> c(3); root -> d(4)
struct tree {
  node root{0};
  ptr a = make(1), b = make(2), c = make(3), d = make(4);
  tree() {
    root.add_child(a);
    a->add_child(b);
    b->add_child(c);
    root.add_child(d);
  }
  // This body runs before the members are destroyed, so the root lets go of its children while all
  // the nodes are still alive. Deleting a node that still has a parent logs an error, as the last
  // test shows.
  ~tree() { root.clear(); }
};

TEST(composite, add_child_refuses_cycles_and_duplicate_links) {
  struct row {
    const char* what;
    std::function<void(tree&)> request;
  };
  // Each request must leave the tree exactly as built; a fresh tree per row keeps one request from
  // affecting the next.
  const row rows[] = {
      {"the node itself", [](tree& t) { t.a->add_child(t.a); }},
      {"its parent", [](tree& t) { t.b->add_child(t.a); }},
      {"an ancestor two levels up", [](tree& t) { t.c->add_child(t.a); }},
      {"a child", [](tree& t) { t.a->add_child(t.b); }},
      {"a grandchild", [](tree& t) { t.a->add_child(t.c); }},
      {"null", [](tree& t) { t.a->add_child(nullptr); }},
      {"a grandchild by insert", [](tree& t) { t.a->insert_child(0, t.c); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tree t;
    r.request(t);
    std::vector<node*> all;
    t.root.flatten(all);
    EXPECT_EQ(ids(all), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(t.b->get_parent(), t.a.get());
    // The order alone would not show every wrong link. If c moved from b to the end of a's
    // children, the pre-order list would still read 1, 2, 3, 4; only the parent of c would differ.
    EXPECT_EQ(t.c->get_parent(), t.b.get());
  }
}

TEST(composite, moving_a_node_keeps_the_siblings_order_and_empties_both_ancestor_chains) {
  tree t;
  ptr e = make(5), f = make(6);
  t.a->add_child(e);
  t.a->add_child(f);  // a: b, e, f
  // Fill the caches of both chains.
  ASSERT_EQ(t.root.find_by_id(3), t.c.get());
  ASSERT_EQ(t.a->find_by_id(6), f.get());
  ASSERT_FALSE(t.root.get_flattened().empty());
  t.d->add_child(make(7));
  ASSERT_EQ(t.d->find_by_id(7)->get_id(), 7);
  // Building the tree raises flags of its own. Lowering them here means that a flag seen below
  // comes from the move.
  t.root.clear_dirty();

  // No removal comes first: inserting a node that has another parent also takes it out of the old
  // list. Here a goes from 2, 5, 6 to 2, 6, and d from 7 to 5, 7.
  t.d->insert_child(0, e);  // from a to d, before d's child
  EXPECT_EQ(ids(t.a->get_children()), (std::vector<int>{2, 6}));
  EXPECT_EQ(ids(t.d->get_children()), (std::vector<int>{5, 7}));
  EXPECT_EQ(e->get_parent(), t.d.get());
  // The old and the new parent both have different descendants now, and the root stands above
  // both, so all three must drop what they cached.
  for (node* n : {static_cast<node*>(&t.root), t.a.get(), t.d.get()}) {
    EXPECT_TRUE(n->is_dirty()) << n->get_id();
    EXPECT_FALSE(n->has_cached_list()) << n->get_id();
  }
  EXPECT_FALSE(t.root.has_cached_id(3));
  EXPECT_FALSE(t.a->has_cached_id(6));
  EXPECT_FALSE(t.d->has_cached_id(7));
  EXPECT_FALSE(t.b->is_dirty()) << "a node beside the change keeps its flags";
  // Each node comes before its own children: 1 with 2, 3 and 6 below it, then 4 with 5 and 7. The
  // root itself is not in its list.
  EXPECT_EQ(ids(t.root.get_flattened()), (std::vector<int>{1, 2, 3, 6, 4, 5, 7}));
}

TEST(composite, find_by_id_caches_hits_finds_again_after_a_change_and_never_finds_the_node_itself) {
  tree t;
  EXPECT_EQ(t.root.find_by_id(0), nullptr) << "the root's own id";
  EXPECT_EQ(t.root.find_by_id(3), t.c.get());
  EXPECT_TRUE(t.root.has_cached_id(3));
  EXPECT_TRUE(t.a->has_cached_id(3)) << "the nodes on the way down cache it too";
  EXPECT_EQ(t.root.find_by_id(99), nullptr);
  EXPECT_FALSE(t.root.has_cached_id(99)) << "a miss is not cached";
  t.b->remove_child(t.c.get());
  // The handle in the fixture keeps c alive, so a stale cache entry would still give a usable
  // pointer. Null shows that a removal two levels down reached the root's cache.
  EXPECT_EQ(t.root.find_by_id(3), nullptr);
  t.d->add_child(t.c);
  EXPECT_EQ(t.root.find_by_id(3), t.c.get());
  EXPECT_EQ(t.c->get_parent(), t.d.get());
  EXPECT_TRUE(t.root.contains(t.c.get()));
  EXPECT_FALSE(t.a->contains(t.c.get()));
  EXPECT_FALSE(t.root.contains(nullptr));
  EXPECT_TRUE(t.root.remove_child_by_id(1));
  EXPECT_EQ(t.a->get_parent(), nullptr);
  EXPECT_FALSE(t.root.remove_child_by_id(1));
  EXPECT_EQ(ids(t.root.get_flattened()), (std::vector<int>{4, 3}));
  // With a out of the tree, clearing the root no longer reaches it, so its link to b is undone
  // here.
  t.a->clear();
}

// The first node with the id below `from`, in pre-order: what an index must answer.
node* plain_find(node& from, int id) {
  for (node* c : from.get_children()) {
    // Testing a child before going below it gives pre-order. In the starting tree of the next
    // test, a search for 5 from the root passes 1, 2, 3 and 4 first.
    if (c->get_id() == id) return c;
    if (node* below = plain_find(*c, id)) return below;
  }
  return nullptr;
}

TEST(composite, the_id_index_answers_as_a_plain_walk_after_every_edit) {
  // root(0) -> a(1) -> b(2) -> c(3); root -> d(4) -> e(5), f(6); root -> g(7)
  tree t;
  const ptr e = make(5), f = make(6), g = make(7);
  t.d->add_child(e);
  t.d->add_child(f);
  t.root.add_child(g);
  // Compares pointers, not ids, since several nodes may hold the same id and only the first in
  // pre-order is right. The range takes in every id used by the edits, the root's own 0, and -1,
  // which no node has.
  const auto walk_all = [&t](const std::string& after) {
    for (node* from : {static_cast<node*>(&t.root), t.a.get(), t.d.get()})
      for (int id = -1; id <= 9; ++id)
        EXPECT_EQ(from->find_by_id(id), plain_find(*from, id)) << "id " << id << " below " << from->get_id()
                                                                << " after " << after;
  };
  walk_all("building");
  // The lookups just made must have built the indexes; otherwise the later comparisons would not
  // put an index to the test.
  ASSERT_TRUE(t.root.has_id_index() && t.a->has_id_index() && t.d->has_id_index());
  struct edit {
    const char* what;
    std::function<void()> run;
    // True demands that the index outlives the edit. False demands nothing about it, and only the
    // answers are compared.
    bool root_keeps_index = true;
  };
  const ptr r1 = make(3), r2 = make(3);
  // The rows build on each other: each edit runs on the tree the previous ones left, so moving or
  // dropping a row changes what the later ones test.
  const std::vector<edit> edits = {
      {"a leaf under another parent", [&] { t.a->add_child(e); }},
      {"a node to the front of its list", [&] { t.a->insert_child(0, t.a->take_child(e.get())); }},
      {"a node to the back of the root", [&] { t.root.add_child(t.a); }},
      {"a subtree reparented", [&] { g->add_child(t.b); }},
      {"a subtree to the front of the root", [&] { t.root.insert_child(0, t.b); }},
      {"a repeated id, later in pre-order", [&] { t.d->add_child(r1); }},
      {"a repeated id, earlier in pre-order", [&] { t.root.insert_child(0, r2); }},
      {"the first of a repeated id removed", [&] { t.root.remove_child(r2.get()); }},
      {"a subtree holding a repeated id moved before the other", [&] { t.root.insert_child(0, t.d); }},
      {"a repeated id moved behind the other", [&] { t.a->add_child(r1); }},
      {"a repeated id to the front of its list", [&] { t.a->insert_child(0, t.a->take_child(r1.get())); }},
      {"an id changed in place to a held one", [&] { f->set_id(2); }},
      {"an id changed in place to a fresh one", [&] { t.c->set_id(8); }},
      {"an id changed back", [&] { t.c->set_id(3); }},
      {"the first of a repeated id removed by id", [&] { t.root.remove_child_by_id(2); }},
      {"a node added under a leaf", [&] { t.c->add_child(make(9)); }},
      {"a subtree taken out", [&] { t.root.take_child(t.b.get()); }},
      {"the subtree put back", [&] { g->add_child(t.b); }},
      {"a subtree emptied", [&] { t.b->clear(); }, false},
      {"the root's children taken and put back",
       [&] {
         for (const ptr& c : t.root.take_children()) t.root.add_child(c);
       },
       false},
  };
  for (const edit& row : edits) {
    row.run();
    if (row.root_keeps_index) {
      EXPECT_TRUE(t.root.has_id_index()) << row.what;
    }
    walk_all(row.what);
  }
}

TEST(composite, deleting_a_node_that_still_has_a_parent_is_reported) {
  test::log_capture log;
  node parent(1);
  std::optional<node> child(std::in_place, 2);
  // Taken while the optional holds a node. After reset() it may not be dereferenced, yet the
  // address is still needed to unlink the entry.
  node* const address = &*child;
  {
    test::expect_assertions expected;
    // Link the node without handing over ownership, then end it while linked.
    parent.add_child(ptr(address, [](node*) {}));
    // Ends the node while the parent still lists it, which is what must be reported. The pointer
    // handed to the parent has a deleter that does nothing, so the storage is not freed a second
    // time.
    child.reset();
  }
  parent.remove_child(address);  // unlinks the storage by address
  EXPECT_EQ(log.count(ERROR, "composite : child has been deleted without being removed from its parent."), 1);
}

}  // namespace
}  // namespace oxel
