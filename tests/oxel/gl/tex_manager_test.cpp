/*
 * Checks what becomes of a GL texture name once its last handle is gone: it enters the manager's
 * recycle pool, waits in its delete queue, or is left alone. Handles share a record, and releasing
 * the last one hands the name over without touching GL; the deletion itself is left to gc(). The
 * tests allocate through make_texture, drop handles at the end of an inner scope, then compare the
 * pool, the queue and GL's own view of the name. All of them go through the fixture's manager
 * pointer, which has to be fetched again whenever the singleton is destroyed.
 */
#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_view.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::gl {
namespace {

using test::name_exists;
using ::testing::ElementsAre;
using tex_manager_test = test::texture_test;

// RGBA8 takes 4 bytes per pixel, so this is 8192; the budget cases are built from it to sit
// exactly on, or one byte under, a whole number of textures.
constexpr std::int64_t rgba_64x32_bytes = 64 * 32 * 4;

// Returns the name so that a test can still ask about it after the handle has been destroyed.
GLuint make_texture(texture& tex, int width, int height, GLint internal_format = GL_RGBA8) {
  tex.allocate(width, height, internal_format);
  return tex.get_id();
}

TEST_F(tex_manager_test, last_handle_queues_its_name_once_and_only_gc_deletes_it) {
  // With recycling on, the released name would go to the pool and the queue checked below would
  // stay empty.
  set_recycling(false);
  GLuint name = 0;
  {
    auto first = std::make_unique<texture_rectangle>();
    name = make_texture(*first, 64, 32);
    texture_rectangle copy = *first;
    EXPECT_TRUE(copy.shares_record_with(*first));
    EXPECT_TRUE(manager->is_registered(first.get()));
    EXPECT_FALSE(manager->is_registered(&copy));  // copies register at their own create
    // Registration belongs to the handle, not to the texture: the count drops to zero here
    // although the copy keeps the name alive.
    first.reset();
    EXPECT_EQ(manager->get_texture_count(), 0u);
    EXPECT_TRUE(manager->get_delete_queue().empty());  // `copy` still holds the texture
    EXPECT_EQ(copy.get_id(), name);
  }
  // The scope's end destroyed the copy, the last holder, so the name is queued now, yet it exists
  // in GL until gc() runs.
  EXPECT_THAT(manager->get_delete_queue(), ElementsAre(name));
  EXPECT_TRUE(name_exists(name));
  EXPECT_EQ(manager->get_texture_count(), 0u);

  // The queue holds a name once however often it is released; a repeated entry could hit an
  // unrelated texture if GL gave the number out again.
  manager->queue_deletion(name);  // a second release of the same name
  EXPECT_EQ(manager->get_delete_queue().size(), 1u);
  manager->gc();
  EXPECT_FALSE(name_exists(name));
  EXPECT_TRUE(manager->get_delete_queue().empty());
}

TEST_F(tex_manager_test, handles_dropped_on_a_worker_thread_are_deleted_by_gc_on_the_main_thread) {
  set_recycling(false);
  std::vector<GLuint> names;
  // The vector lives on the heap so that the lambda can take ownership of it and run the handles'
  // destructors on the worker.
  auto handles = std::make_unique<std::vector<texture_rectangle>>(3);
  for (auto& tex : *handles) names.push_back(make_texture(tex, 16, 16));

  // The worker has no GL context: a deletion there could not even reach GL.
  std::thread worker([moved = std::move(handles)]() mutable { moved.reset(); });
  // Joining first makes the worker's releases complete and visible before the queue is read.
  worker.join();

  auto queued = manager->get_delete_queue();
  // Both lists are sorted because the order in which a vector destroys its elements is not
  // specified.
  std::sort(queued.begin(), queued.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(queued, names);
  for (GLuint name : names) EXPECT_TRUE(name_exists(name)) << name;
  manager->gc();
  for (GLuint name : names) EXPECT_FALSE(name_exists(name)) << name;
}

// A pooled record is handed out again only when size, depth, internal format and target all match.
// Three near misses are tried before the one request that fits.
TEST_F(tex_manager_test, recycled_storage_returns_to_a_texture_of_the_same_size_format_and_target) {
  set_recycling(true);
  GLuint name = 0;
  {
    texture_rectangle released;
    name = make_texture(released, 64, 32);
  }
  EXPECT_EQ(manager->get_recycle_pool_size(), 1u);
  EXPECT_EQ(manager->get_recycled_bytes(), rgba_64x32_bytes);
  EXPECT_TRUE(manager->get_delete_queue().empty());
  EXPECT_TRUE(name_exists(name));

  // The target must match because GL ties a name to the target of its first bind: a rectangle name
  // can never serve as a 2D texture.
  texture_2d other_target;
  EXPECT_NE(make_texture(other_target, 64, 32), name);
  texture_rectangle other_format;
  EXPECT_NE(make_texture(other_format, 64, 32, GL_RGB8), name);
  EXPECT_EQ(manager->take_recycled(64, 32, 2, GL_RGBA8, GL_TEXTURE_RECTANGLE), nullptr);  // depth
  // The misses must leave the record in the pool, and the two live textures above have not been
  // released into it.
  EXPECT_EQ(manager->get_recycle_pool_size(), 1u);

  texture_rectangle reused;
  EXPECT_EQ(make_texture(reused, 64, 32), name);
  EXPECT_EQ(manager->get_recycle_pool_size(), 0u);
  // The byte total has to follow the record out, from 8192 back to 0, or the budget would count
  // storage that is in use.
  EXPECT_EQ(manager->get_recycled_bytes(), 0);
  EXPECT_TRUE(manager->is_registered(&reused));
}

TEST_F(tex_manager_test, volumes_and_external_textures_never_enter_the_pool) {
  set_recycling(true);
  GLuint external = 0;
  glGenTextures(1, &external);
  // glGenTextures only reserves a number; the first bind makes it a texture object, which the
  // existence check at the end relies on.
  glBindTexture(GL_TEXTURE_RECTANGLE, external);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  GLuint volume_name = 0;
  {
    // This handle wraps a name it did not create, so its release neither pools nor queues it. The
    // volume owns its name but goes straight to the queue, even with recycling on.
    texture_rectangle wrapped(GL_RGBA8, external, 8, 8, 1);
    EXPECT_TRUE(wrapped.is_valid());
    EXPECT_EQ(wrapped.get_id(), external);
    texture_3d volume;
    volume.allocate_3d(4, 4, 4, GL_RGBA8);
    volume_name = volume.get_id();
  }
  EXPECT_EQ(manager->get_recycle_pool_size(), 0u);
  EXPECT_THAT(manager->get_delete_queue(), ElementsAre(volume_name));
  manager->gc();
  EXPECT_TRUE(name_exists(external));
  EXPECT_FALSE(name_exists(volume_name));
  // The test generated this name itself, so it also has to delete it.
  glDeleteTextures(1, &external);
}

// One budget in bytes and the number of 8192-byte records expected to survive it.
struct budget_case {
  std::int64_t budget;
  int kept;  // of three released records, the newest ones kept
};

// GoogleTest finds this by argument-dependent lookup and prints it instead of the raw bytes of the
// struct when a case fails.
void PrintTo(const budget_case& c, std::ostream* os) {
  *os << "budget " << c.budget << " keeps " << c.kept;
}

class tex_manager_budget_test : public test::texture_test,
                                public ::testing::WithParamInterface<budget_case> {};

TEST_P(tex_manager_budget_test, pool_evicts_oldest_records_beyond_its_budget) {
  set_recycling(true);
  manager->set_recycle_budget(GetParam().budget);
  std::vector<GLuint> names;
  {
    // All three are alive together, so none can pick up storage that an earlier one has just
    // released, and the three names differ.
    std::vector<texture_rectangle> live(3);
    for (auto& tex : live) names.push_back(make_texture(tex, 64, 32));
    // Explicit resets fix the release order, which decides who is evicted; leaving it to the
    // vector's destructor would not.
    for (auto& tex : live) tex.reset();  // released in creation order
  }
  const int kept = GetParam().kept;
  EXPECT_EQ(manager->get_recycle_pool_size(), static_cast<std::size_t>(kept));
  EXPECT_EQ(manager->get_recycled_bytes(), kept * rgba_64x32_bytes);
  // Evicted names are the oldest ones, in release order. With kept = 2 this is names[0] alone;
  // with kept = 0 it is all three.
  const std::vector<GLuint> evicted(names.begin(), names.end() - kept);
  EXPECT_EQ(manager->get_delete_queue(), evicted);
  // The kept ones come back oldest first.
  for (int i = 3 - kept; i < 3; ++i) {
    // With kept = 2 the loop asks for names[1] and then names[2], so equal records leave the pool
    // in the order they entered it. With kept = 0 it does not run.
    auto record = manager->take_recycled(64, 32, 1, GL_RGBA8, GL_TEXTURE_RECTANGLE);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id_, names[static_cast<std::size_t>(i)]);
  }
}

// A budget of exactly 24576 bytes holds three records, and one byte less holds two, so the limit
// is inclusive. At 8191 not even a single record fits and the pool stays empty.
INSTANTIATE_TEST_SUITE_P(budgets, tex_manager_budget_test,
                         ::testing::Values(budget_case{3 * rgba_64x32_bytes, 3},
                                           budget_case{3 * rgba_64x32_bytes - 1, 2},
                                           budget_case{2 * rgba_64x32_bytes, 2},
                                           budget_case{rgba_64x32_bytes - 1, 0}));

TEST_F(tex_manager_test, switching_recycling_off_empties_the_pool_at_the_next_release) {
  set_recycling(true);
  std::vector<GLuint> pooled;
  {
    std::vector<texture_rectangle> live(2);
    for (auto& tex : live) pooled.push_back(make_texture(tex, 32, 32));
  }
  ASSERT_EQ(pooled.size(), 2u);
  ASSERT_EQ(manager->get_recycle_pool_size(), 2u);
  // The two pooled records date from before the switch; the release of the smaller texture below
  // is what must have flushed them by the time the pool is checked.
  set_recycling(false);
  GLuint last = 0;
  {
    texture_rectangle tex;
    last = make_texture(tex, 16, 16);
  }
  EXPECT_EQ(manager->get_recycle_pool_size(), 0u);
  EXPECT_EQ(manager->get_recycled_bytes(), 0);
  auto queue = manager->get_delete_queue();
  std::sort(queue.begin(), queue.end());
  // Three names are due for deletion: the two that were pooled and the one released after the
  // switch, which must not be pooled itself.
  std::vector<GLuint> expected = pooled;
  expected.push_back(last);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(queue, expected);
  manager->gc();
  for (GLuint name : expected) EXPECT_FALSE(name_exists(name)) << name;
}

// The view is rebuilt when the manager's change flag is raised and the view is displayed. Its
// generation counts the rebuilds, which is how the test tells a refill from a skipped one.
TEST_F(tex_manager_test, texture_view_lists_rectangles_by_name_and_rebuilds_only_on_change) {
  texture_rectangle wide;
  texture_rectangle tall;
  texture_2d planar;
  make_texture(wide, 400, 100);
  make_texture(tall, 50, 300);
  make_texture(planar, 8, 8);

  texture_view view;
  view.displayed = true;
  manager->fill_texture_view(view);
  // Three textures are alive but two are listed: the 2D one is left out.
  ASSERT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.generation, 1);
  // These references point into the entries vector, so they must not be used after the fills
  // below, one of which empties it.
  const auto& first = view.entries[0];
  const auto& second = view.entries[1];
  EXPECT_LT(first.texture.get_id(), second.texture.get_id());
  EXPECT_EQ(first.label, "id: " + std::to_string(wide.get_id()) + " size: 400x100");
  // 400x100 is scaled to 200x50, keeping its proportions, while 50x300 keeps its size: the width
  // is limited here, the height of 300 is not.
  EXPECT_EQ(first.icon_width, 200);
  EXPECT_EQ(first.icon_height, 50);
  EXPECT_EQ(second.icon_width, 50);
  EXPECT_EQ(second.icon_height, 300);
  EXPECT_TRUE(first.texture.shares_record_with(wide));

  manager->fill_texture_view(view);  // nothing changed
  EXPECT_EQ(view.generation, 1);

  // A hidden view drops its entries, and with them the handles that share the textures' records,
  // without counting a generation.
  view.displayed = false;
  { texture_rectangle added; make_texture(added, 4, 4); }
  manager->fill_texture_view(view);
  EXPECT_TRUE(view.entries.empty());
  EXPECT_EQ(view.generation, 1);
  view.displayed = true;
  manager->fill_texture_view(view);  // the flag stayed raised while hidden
  EXPECT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.generation, 2);
}

// Texture names belong to the share group of the context they were made in:
// another context's numbers overlap them. Storage of another group is never
// handed out, its queued names wait for its gc, and once its last context is
// gone its pooled, queued and still held names are forgotten, never deleted
// in the context that happens to be current.
TEST_F(tex_manager_test, names_of_another_context_are_neither_reused_nor_deleted_here_and_go_with_it) {
  set_recycling(true);
  const std::vector<std::uint8_t> texels = test::random_bytes(4 * 3 * 2, 7);
  texture_rectangle mine;
  mine.create(3, 2, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  // The new window's context is current from here until the fixture's window is made current
  // again, so the names made in between belong to it.
  auto other = test::make_current_window(80, 0);
  GLuint pooled = 0, queued = 0;
  // Kept on the heap so that it can be released by hand after its context has been destroyed.
  auto held = std::make_unique<texture_rectangle>();
  make_texture(*held, 3, 2);
  {
    texture_rectangle released;
    pooled = make_texture(released, 3, 2);
    texture_3d volume;  // never pooled: its name is queued
    volume.allocate_3d(2, 2, 2, GL_RGBA8);
    queued = volume.get_id();
  }
  ASSERT_EQ(manager->get_recycle_pool_size(), 1u);
  ASSERT_EQ(manager->get_delete_queue().size(), 1u);

  ASSERT_TRUE(window->get_context()->make_current());
  // Same size, format and target as the pooled record: the context is the only thing that rules
  // out reuse.
  texture_rectangle fresh;
  fresh.create(3, 2, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  EXPECT_EQ(manager->get_recycle_pool_size(), 1u) << "the other context's storage is not taken here";
  EXPECT_EQ(test::read_texture_rgba(fresh), texels);
  manager->gc();
  EXPECT_EQ(manager->get_delete_queue().size(), 1u) << "the other context's name waits for its own gc";

  // The order matters: the context goes first, so the handle released next has no context left in
  // which its name means anything.
  other.reset();
  held.reset();
  // The stale record is still pooled at this point; the next matching request is what drops it.
  EXPECT_EQ(manager->get_recycle_pool_size(), 1u);
  EXPECT_EQ(manager->get_delete_queue().size(), 1u) << "a name released after its context went is not queued";
  texture_rectangle again;
  again.create(3, 2, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  EXPECT_EQ(manager->get_recycle_pool_size(), 0u) << "the storage of a context that is gone is dropped";
  EXPECT_EQ(manager->get_delete_queue().size(), 1u) << "and its name is not queued";
  manager->gc();
  EXPECT_TRUE(manager->get_delete_queue().empty());
  // The other context's numbers may equal those of these three textures, so a deletion by bare
  // number would show here as a lost name or changed texels.
  for (texture_rectangle* t : {&mine, &fresh, &again}) {
    EXPECT_TRUE(name_exists(t->get_id())) << t->get_id() << " (the other context had " << pooled << ", " << queued
                                          << ")";
    EXPECT_EQ(test::read_texture_rgba(*t), texels);
  }
}

TEST_F(tex_manager_test, shutdown_forgets_pooled_names_without_deleting_them) {
  set_recycling(true);
  GLuint name = 0;
  {
    texture_rectangle tex;
    name = make_texture(tex, 8, 8);
  }
  ASSERT_EQ(manager->get_recycle_pool_size(), 1u);
  singleton<tex_manager>::destroy_instance();
  // The fixture's pointer dangles after destroy_instance() and must be replaced before anything
  // else uses it.
  manager = singleton<tex_manager>::get_instance();
  EXPECT_TRUE(manager->get_delete_queue().empty());
  EXPECT_TRUE(name_exists(name));  // the context would go with the program
  // The new manager knows nothing of this name, so the test cleans it up.
  glDeleteTextures(1, &name);
}

TEST_F(tex_manager_test, handle_released_after_shutdown_does_not_rebuild_the_manager) {
  set_recycling(false);
  GLuint name = 0;
  {
    texture_rectangle tex;
    name = make_texture(tex, 8, 8);
    // The manager dies while the handle is alive; the handle's destructor then runs at the closing
    // brace and must cope without creating a new instance.
    singleton<tex_manager>::destroy_instance();
  }
  EXPECT_FALSE(singleton<tex_manager>::exists());
  // GL silently ignores names that do not exist, so this holds whether or not the handle deleted
  // its texture.
  glDeleteTextures(1, &name);
  // Gives the fixture a live manager again in place of the destroyed one.
  manager = singleton<tex_manager>::get_instance();
}

}  // namespace
}  // namespace oxel::gl
