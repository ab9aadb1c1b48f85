/*
 * These tests hold the dense matrix and vector containers to their contract for shape, storage,
 * indexing, copying and failure. They fill a container through its raw storage or its element
 * access, change it, and read it back as a flat list in row order, so one comparison covers each
 * value and its place. An index outside a filled container lands on the first element, while an
 * empty container has none to offer and reports the access instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "oxel/calibration/dense_matrix.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

std::vector<double> values_of(const dense_matrix& m) {
  std::vector<double> values;
  for (std::uint64_t r = 0; r < m.rows(); ++r)
    for (std::uint64_t c = 0; c < m.cols(); ++c) values.push_back(m(r, c));
  return values;
}

// 1, 2, 3, ... row by row.
dense_matrix counting(std::uint64_t rows, std::uint64_t cols) {
  dense_matrix m(rows, cols);
  for (std::uint64_t i = 0; i < rows * cols; ++i) m.data()[i] = static_cast<double>(i + 1);
  return m;
}

TEST(dense_matrix, rectangular_identities_have_ones_where_row_equals_column) {
  EXPECT_EQ(values_of(dense_matrix::identity(2, 3)), (std::vector<double>{1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(values_of(dense_matrix::identity(3, 2)), (std::vector<double>{1, 0, 0, 1, 0, 0}));
  // The column identity is square in the number of columns, so a 2 by 4 matrix gives a 4 by 4 one.
  const dense_matrix wide(2, 4);
  EXPECT_EQ(values_of(wide.make_column_identity()), values_of(dense_matrix::identity(4, 4)));
  EXPECT_EQ(values_of(dense_matrix(2, 3)), std::vector<double>(6, 0.0));
}

TEST(dense_matrix, storage_is_row_major) {
  const dense_matrix m = counting(2, 3);
  EXPECT_EQ(m(0, 2), 3.0);
  EXPECT_EQ(m(1, 0), 4.0);
}

TEST(dense_matrix, an_index_outside_addresses_the_first_element_only) {
  dense_matrix m = counting(3, 3);
  m(5, 0) = -7.0;
  EXPECT_EQ(values_of(m), (std::vector<double>{-7, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The check has to look at the column itself: the flat offset 1 * 3 + 3 = 6 still lies inside
  // the nine stored values and would pass for m(2, 0).
  m(1, 3) = -8.0;  // a column past the end
  EXPECT_EQ(m(0, 0), -8.0);
  EXPECT_EQ(m(1, 0), 4.0);

  dense_vector v(4);
  for (std::uint64_t i = 0; i < 4; ++i) v(i) = 10.0 + static_cast<double>(i);
  EXPECT_EQ(v(7), 10.0);
  v[4] = -1.0;
  EXPECT_EQ(v(0), -1.0);
  EXPECT_EQ(v(3), 13.0);
}

TEST(dense_matrix, resize_keeps_values_of_the_same_shape_and_zeroes_another) {
  dense_matrix m = counting(2, 3);
  const double* storage = m.data();
  m.resize(2, 3);
  EXPECT_EQ(m.data(), storage);
  EXPECT_EQ(values_of(m), values_of(counting(2, 3)));
  // Both shapes hold six values, so comparing counts alone would leave 1 to 6 standing in the
  // wrong places.
  m.resize(3, 2);  // same count, other shape
  EXPECT_EQ((std::vector<std::uint64_t>{m.rows(), m.cols()}), (std::vector<std::uint64_t>{3, 2}));
  EXPECT_EQ(values_of(m), std::vector<double>(6, 0.0));

  dense_vector v(3);
  v(1) = 5.0;
  v.resize(3);
  EXPECT_EQ(v(1), 5.0);
  v.resize(4);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v(1), 0.0);
}

TEST(dense_matrix, copies_are_deep_and_space_vectors_follow_the_shape) {
  const dense_matrix original = counting(2, 3);
  dense_matrix copy(original);
  copy(0, 0) = 100.0;
  EXPECT_EQ(original(0, 0), 1.0);
  dense_matrix assigned;
  assigned = original;
  assigned(1, 2) = -1.0;
  EXPECT_EQ(original(1, 2), 6.0);
  EXPECT_EQ(values_of(assigned).size(), 6u);

  EXPECT_EQ(original.make_column_space_vector().size(), 3u);
  EXPECT_EQ(original.make_row_space_vector().size(), 2u);
  EXPECT_EQ(original.make_row_space_vector()(1), 0.0);
}

TEST(dense_matrix, release_empties_and_is_harmless_twice) {
  dense_matrix m = counting(2, 2);
  m.release();
  m.release();
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(m.rows(), 0u);
  dense_vector v(3);
  v.release();
  v.release();
  EXPECT_EQ(v.size(), 0u);
}

TEST(dense_matrix, access_to_an_empty_container_is_reported_and_touches_nothing) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  dense_matrix m;
  m(0, 0) = 3.0;
  EXPECT_EQ(m(0, 0), 0.0);
  dense_vector v;
  v(2) = 1.0;
  EXPECT_EQ(v(2), 0.0);
  // One report for each access: a write and a read of the matrix, then a write and a read of the
  // vector.
  EXPECT_EQ(log.count(ERROR, "OXEL_ASSERT"), 4);
}

TEST(dense_matrix, a_size_past_64_bits_fails_as_out_of_memory) {
  // This is 2^62 - 1. Twice that many elements can still be counted in 64 bits, but their size at
  // 8 bytes each cannot; huge * huge already overflows as a count. A wrapped product must not turn
  // into a smaller allocation that succeeds.
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 4;
  EXPECT_THROW((dense_matrix{huge, 2}), std::bad_alloc);
  EXPECT_THROW((dense_matrix{huge, huge}), std::bad_alloc);
  EXPECT_THROW(dense_vector{huge}, std::bad_alloc);
}

}  // namespace
}  // namespace oxel::calibration
