#pragma once

#include <cstdint>
#include <memory>

namespace oxel::calibration {

namespace detail {
// The element an empty container hands out: reported, zeroed, never one of
// the container's own.
double& empty_element();
// rows x cols zero-filled doubles; an element count whose byte size does not
// fit 64 bits fails as an ordinary out-of-memory condition (std::bad_alloc).
std::unique_ptr<double[]> allocate_zeroed(std::uint64_t rows, std::uint64_t cols);
}  // namespace detail

class dense_vector;

// Data-sized row-major storage for the linear systems of the calibration
// solvers: element (r, c) at index r * cols + c. An index outside the matrix
// addresses element (0, 0), so a degenerate shape gives wrong numbers rather
// than touching foreign memory.
class dense_matrix {
 public:
  dense_matrix() = default;
  // All elements 0.
  dense_matrix(std::uint64_t rows, std::uint64_t cols);
  dense_matrix(const dense_matrix& other);
  dense_matrix& operator=(const dense_matrix& other);
  dense_matrix(dense_matrix&& other) noexcept;
  dense_matrix& operator=(dense_matrix&& other) noexcept;

  // 1 where the row index equals the column index, 0 elsewhere.
  static dense_matrix identity(std::uint64_t rows, std::uint64_t cols);
  // A zero vector of `cols` elements, one of `rows` elements, the cols x cols identity.
  dense_vector make_column_space_vector() const;
  dense_vector make_row_space_vector() const;
  dense_matrix make_column_identity() const;

  // A different shape frees the values and starts from zeros; the same shape keeps them.
  void resize(std::uint64_t rows, std::uint64_t cols);
  // Frees the values and leaves an empty 0 x 0 matrix; harmless when repeated.
  void release();

  double& operator()(std::uint64_t r, std::uint64_t c) { return data_ ? data_[index(r, c)] : detail::empty_element(); }
  double operator()(std::uint64_t r, std::uint64_t c) const {
    return data_ ? data_[index(r, c)] : detail::empty_element();
  }

  std::uint64_t rows() const { return rows_; }
  std::uint64_t cols() const { return cols_; }
  double* data() { return data_.get(); }
  const double* data() const { return data_.get(); }

 private:
  std::uint64_t index(std::uint64_t r, std::uint64_t c) const { return r < rows_ && c < cols_ ? r * cols_ + c : 0; }

  std::unique_ptr<double[]> data_;
  std::uint64_t rows_ = 0;
  std::uint64_t cols_ = 0;
};

// Data-sized vector of doubles; an index at or past the end addresses element 0.
class dense_vector {
 public:
  dense_vector() = default;
  // All elements 0.
  explicit dense_vector(std::uint64_t size);
  dense_vector(const dense_vector& other);
  dense_vector& operator=(const dense_vector& other);
  dense_vector(dense_vector&& other) noexcept;
  dense_vector& operator=(dense_vector&& other) noexcept;

  // A different size frees the values and starts from zeros; the same size keeps them.
  void resize(std::uint64_t size);
  void release();

  double& operator()(std::uint64_t i) { return data_ ? data_[i < size_ ? i : 0] : detail::empty_element(); }
  double operator()(std::uint64_t i) const { return data_ ? data_[i < size_ ? i : 0] : detail::empty_element(); }
  double& operator[](std::uint64_t i) { return (*this)(i); }
  double operator[](std::uint64_t i) const { return (*this)(i); }

  std::uint64_t size() const { return size_; }
  double* data() { return data_.get(); }
  const double* data() const { return data_.get(); }

 private:
  std::unique_ptr<double[]> data_;
  std::uint64_t size_ = 0;
};

}  // namespace oxel::calibration
