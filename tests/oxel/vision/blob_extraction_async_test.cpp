#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "oxel/vision/blob_extraction_async.h"

namespace oxel::vision {
namespace {

picture<1> squares(int count) {
  picture<1> p(64, 64);
  for (int k = 0; k < count; ++k)
    for (int y = 10; y < 20; ++y)
      for (int x = 4 + 14 * k; x < 12 + 14 * k; ++x) p.data()[y * 64 + x] = 255;
  return p;
}

// Hands the picture over until the worker's list has `count` blobs (or 10 s pass).
std::vector<blob> wait_for(blob_extraction_async& worker, const picture<1>& p, std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<blob> blobs = worker.submit(p);
  while (blobs.size() != count && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    blobs = worker.submit(p);
  }
  return blobs;
}

TEST(blob_extraction_async, extracts_the_latest_picture_in_the_background_without_waiting) {
  blob_extraction_async worker;
  EXPECT_EQ(worker.get_name(), "blob_extraction_async");
  EXPECT_FALSE(worker.is_running());
  // The first call starts the worker and has nothing finished to give yet.
  EXPECT_TRUE(worker.submit(squares(2)).empty());
  EXPECT_TRUE(worker.is_running());
  EXPECT_EQ(wait_for(worker, squares(2), 2).size(), 2u);
  EXPECT_EQ(wait_for(worker, squares(3), 3).size(), 3u);
  // New options reach the next extractions: with step 2 the box is 6 wide.
  blob_extractor options;
  options.step = 2;
  options.normalize = false;
  worker.set_settings(options);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<blob> blobs = worker.submit(squares(1));
  while ((blobs.size() != 1 || blobs[0].rightmost.x() - blobs[0].leftmost.x() != 6.0) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    blobs = worker.submit(squares(1));
  }
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0].rightmost.x() - blobs[0].leftmost.x(), 6.0);

  worker.stop();
  EXPECT_FALSE(worker.is_running());
  const long long done = worker.get_extraction_count();
  EXPECT_GT(done, 0);
  // A later hand-over starts it again.
  EXPECT_EQ(wait_for(worker, squares(2), 2).size(), 2u);
  EXPECT_TRUE(worker.is_running());
  EXPECT_GT(worker.get_extraction_count(), done);
  // Destroyed while running: the destructor stops it and waits.
}

TEST(blob_extraction_async, stop_without_a_worker_returns_at_once) {
  blob_extraction_async worker;
  worker.stop();
  EXPECT_FALSE(worker.is_running());
  EXPECT_EQ(worker.get_extraction_count(), 0);
}

}  // namespace
}  // namespace oxel::vision
