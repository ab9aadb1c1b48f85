/*
 * Stores zero-initialised doubles for matrices and vectors, with the buffer owned through a
 * unique_ptr. Allocation goes through one helper that checks for overflow and returns null for a
 * zero element count, which is why the copy constructors test the pointer before copying. Copy
 * assignment builds a full copy and hands it to move assignment, and a moved-from object reports
 * size zero.
 */
#include "oxel/calibration/dense_matrix.h"

#include <algorithm>
#include <new>
#include <utility>

#include "oxel/assert.h"

namespace oxel::calibration {

namespace detail {

// The scratch value is reset on entry, so whatever a caller wrote through an earlier reference is
// gone, and two references taken on one thread alias each other.
double& empty_element() {
  OXEL_ASSERT(false, "element access to an empty dense matrix or vector");
  thread_local double scratch = 0.0;
  scratch = 0.0;
  return scratch;
}

std::unique_ptr<double[]> allocate_zeroed(std::uint64_t rows, std::uint64_t cols) {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  // The byte count is checked apart from the element count: 2^61 elements fit in 64 bits, but
  // times 8 bytes they do not.
  if (__builtin_mul_overflow(rows, cols, &count) || __builtin_mul_overflow(count, sizeof(double), &bytes))
    throw std::bad_alloc();
  if (count == 0) return nullptr;
  return std::unique_ptr<double[]>(new double[count]());
}

}  // namespace detail

dense_matrix::dense_matrix(std::uint64_t rows, std::uint64_t cols)
    : data_(detail::allocate_zeroed(rows, cols)), rows_(rows), cols_(cols) {}

dense_matrix::dense_matrix(const dense_matrix& other)
    : data_(detail::allocate_zeroed(other.rows_, other.cols_)), rows_(other.rows_), cols_(other.cols_) {
  if (data_) std::copy_n(other.data_.get(), rows_ * cols_, data_.get());
}

dense_matrix& dense_matrix::operator=(const dense_matrix& other) {
  // The copy is finished before the target changes, so a failed allocation leaves the target as it
  // was.
  if (this != &other) *this = dense_matrix(other);
  return *this;
}

dense_matrix::dense_matrix(dense_matrix&& other) noexcept
    : data_(std::move(other.data_)), rows_(std::exchange(other.rows_, 0)), cols_(std::exchange(other.cols_, 0)) {}

dense_matrix& dense_matrix::operator=(dense_matrix&& other) noexcept {
  data_ = std::move(other.data_);
  rows_ = std::exchange(other.rows_, 0);
  cols_ = std::exchange(other.cols_, 0);
  return *this;
}

dense_matrix dense_matrix::identity(std::uint64_t rows, std::uint64_t cols) {
  dense_matrix m(rows, cols);
  for (std::uint64_t i = 0; i < rows && i < cols; ++i) m(i, i) = 1.0;
  return m;
}

dense_vector dense_matrix::make_column_space_vector() const { return dense_vector(cols_); }

dense_vector dense_matrix::make_row_space_vector() const { return dense_vector(rows_); }

dense_matrix dense_matrix::make_column_identity() const { return identity(cols_, cols_); }

void dense_matrix::resize(std::uint64_t rows, std::uint64_t cols) {
  // An unchanged shape keeps the contents; a different one, even 2 x 6 to 3 x 4 with the same
  // element count, starts again from zeros.
  if (rows == rows_ && cols == cols_) return;
  // Releasing first avoids holding both buffers at once, and if the allocation then throws the
  // matrix is a consistent 0 x 0.
  release();
  data_ = detail::allocate_zeroed(rows, cols);
  rows_ = rows;
  cols_ = cols;
}

void dense_matrix::release() {
  data_.reset();
  rows_ = 0;
  cols_ = 0;
}

dense_vector::dense_vector(std::uint64_t size) : data_(detail::allocate_zeroed(size, 1)), size_(size) {}

dense_vector::dense_vector(const dense_vector& other)
    : data_(detail::allocate_zeroed(other.size_, 1)), size_(other.size_) {
  if (data_) std::copy_n(other.data_.get(), size_, data_.get());
}

dense_vector& dense_vector::operator=(const dense_vector& other) {
  if (this != &other) *this = dense_vector(other);
  return *this;
}

dense_vector::dense_vector(dense_vector&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

dense_vector& dense_vector::operator=(dense_vector&& other) noexcept {
  data_ = std::move(other.data_);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

void dense_vector::resize(std::uint64_t size) {
  if (size == size_) return;
  release();
  data_ = detail::allocate_zeroed(size, 1);
  size_ = size;
}

void dense_vector::release() {
  data_.reset();
  size_ = 0;
}

}  // namespace oxel::calibration
