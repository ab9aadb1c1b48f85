#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace oxel::math {

// A fixed-size value of N components in the order x, y, z, w. T is a double,
// a float, an int, or an automatic-differentiation number for the 2- and
// 3-component arithmetic (zero tests then compare the value part).
template <int N, typename T>
class vector {
  static_assert(N >= 1, "a vector has at least one component");

 public:
  using value_type = T;
  static constexpr int size = N;

  constexpr vector() {
    for (int i = 0; i < N; ++i) values_[i] = T(0);
  }

  template <typename... A>
    requires(sizeof...(A) == N && N > 1 && (std::is_convertible_v<A, T> && ...))
  constexpr vector(A... components) : values_{static_cast<T>(components)...} {}

  // The N values starting at `components`.
  static constexpr vector from_data(const T* components) {
    vector v;
    for (int i = 0; i < N; ++i) v.values_[i] = components[i];
    return v;
  }

  static constexpr vector zero() { return vector(); }

  constexpr T& operator[](int i) { return values_[i]; }
  constexpr const T& operator[](int i) const { return values_[i]; }
  constexpr T* data() { return values_; }
  constexpr const T* data() const { return values_; }

  constexpr T& x() { return values_[0]; }
  constexpr const T& x() const { return values_[0]; }
  constexpr T& y() requires(N >= 2) { return values_[1]; }
  constexpr const T& y() const requires(N >= 2) { return values_[1]; }
  constexpr T& z() requires(N >= 3) { return values_[2]; }
  constexpr const T& z() const requires(N >= 3) { return values_[2]; }
  constexpr T& w() requires(N >= 4) { return values_[3]; }
  constexpr const T& w() const requires(N >= 4) { return values_[3]; }

  // Each component multiplied by -1.
  constexpr vector negate() const {
    vector r;
    for (int i = 0; i < N; ++i) r[i] = values_[i] * T(-1);
    return r;
  }

  // Marks a value as "not yet seen": every component 2^1022.
  constexpr void set_far() {
    for (int i = 0; i < N; ++i) values_[i] = T(0x1p1022);
  }

  constexpr vector& operator+=(const vector& o) {
    for (int i = 0; i < N; ++i) values_[i] += o[i];
    return *this;
  }
  constexpr vector& operator-=(const vector& o) {
    for (int i = 0; i < N; ++i) values_[i] -= o[i];
    return *this;
  }
  constexpr vector& operator*=(const T& s) {
    for (int i = 0; i < N; ++i) values_[i] *= s;
    return *this;
  }

  // Component-wise; a NaN component makes two vectors differ.
  friend constexpr bool operator==(const vector& a, const vector& b) {
    for (int i = 0; i < N; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  T values_[N];
};

template <int N, typename T>
constexpr vector<N, T> operator+(const vector<N, T>& a, const vector<N, T>& b) {
  vector<N, T> r(a);
  return r += b;
}

template <int N, typename T>
constexpr vector<N, T> operator-(const vector<N, T>& a, const vector<N, T>& b) {
  vector<N, T> r(a);
  return r -= b;
}

template <int N, typename T>
constexpr vector<N, T> operator-(const vector<N, T>& v) {
  return v.negate();
}

// Integer 2D vectors scale with 32-bit wrap-around instead of overflowing.
template <int N, typename T>
constexpr vector<N, T> operator*(const vector<N, T>& v, const std::type_identity_t<T>& s) {
  vector<N, T> r;
  for (int i = 0; i < N; ++i) {
    if constexpr (std::is_same_v<T, int>)
      r[i] = static_cast<int>(static_cast<std::uint32_t>(v[i]) * static_cast<std::uint32_t>(s));
    else
      r[i] = v[i] * s;
  }
  return r;
}

template <int N, typename T>
constexpr vector<N, T> operator*(const std::type_identity_t<T>& s, const vector<N, T>& v) {
  return v * s;
}

// A divisor equal to 0 (either sign) gives the zero vector; any other divisor,
// NaN included, divides.
template <int N, typename T>
constexpr vector<N, T> operator/(const vector<N, T>& v, const std::type_identity_t<T>& s) {
  vector<N, T> r;
  if (s == T(0)) return r;
  for (int i = 0; i < N; ++i) r[i] = v[i] / s;
  return r;
}

template <int N, typename T>
constexpr T dot(const vector<N, T>& a, const vector<N, T>& b) {
  T sum = a[0] * b[0];
  for (int i = 1; i < N; ++i) sum += a[i] * b[i];
  return sum;
}

template <int N, typename T>
T length(const vector<N, T>& v) {
  using std::sqrt;
  return sqrt(dot(v, v));
}

template <typename T>
constexpr vector<3, T> cross(const vector<3, T>& a, const vector<3, T>& b) {
  return vector<3, T>(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                      a.x() * b.y() - a.y() * b.x());
}

template <int N, typename T>
T distance(const vector<N, T>& a, const vector<N, T>& b) {
  return length(a - b);
}

// In place; a zero (or NaN) length leaves the zero vector.
template <int N, typename T>
void normalize(vector<N, T>& v) {
  const T len = length(v);
  if (!(len > T(0))) {
    v = vector<N, T>();
    return;
  }
  const T inverse = T(1) / len;
  for (int i = 0; i < N; ++i) v[i] = v[i] * inverse;
}

template <int N, typename T>
vector<N, T> normalized(vector<N, T> v) {
  normalize(v);
  return v;
}

}  // namespace oxel::math
