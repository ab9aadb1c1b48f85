#include "oxel/math/svd3x3.h"

#include <algorithm>
#include <cmath>

namespace oxel::math {

namespace {

constexpr int n = 3;
constexpr int max_sweeps = 30;

// sqrt(a^2 + b^2) without destructive underflow or overflow.
double pythag(double a, double b) {
  const double abs_a = std::fabs(a), abs_b = std::fabs(b);
  if (abs_a > abs_b) {
    const double r = abs_b / abs_a;
    return abs_a * std::sqrt(1.0 + r * r);
  }
  if (abs_b == 0.0) return 0.0;
  const double r = abs_a / abs_b;
  return abs_b * std::sqrt(1.0 + r * r);
}

// |a| with the sign of b (b = 0 counts as positive).
double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Columns p and q of m become (y c + z s, z c - y s) for each pair (y, z).
void rotate_columns(double m[n][n], int p, int q, double c, double s) {
  for (int r = 0; r < n; ++r) {
    const double y = m[r][p], z = m[r][q];
    m[r][p] = y * c + z * s;
    m[r][q] = z * c - y * s;
  }
}

struct working_set {
  double a[n][n];  // the input, then U
  double v[n][n];
  double w[n] = {0.0, 0.0, 0.0};
  double e[n] = {0.0, 0.0, 0.0};  // superdiagonal of the bidiagonal form
  double anorm = 0.0;

  bool negligible(double x) const { return std::fabs(x) + anorm == anorm; }
};

// Step 1: Householder reduction to bidiagonal form.
void bidiagonalise(working_set& ws) {
  auto& a = ws.a;
  double g = 0.0, scale = 0.0;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    ws.e[i] = scale * g;
    g = scale = 0.0;
    double s = 0.0;
    for (int k = i; k < n; ++k) scale += std::fabs(a[k][i]);
    if (scale != 0.0) {
      for (int k = i; k < n; ++k) {
        a[k][i] /= scale;
        s += a[k][i] * a[k][i];
      }
      double f = a[i][i];
      g = -sign(std::sqrt(s), f);
      const double h = f * g - s;
      a[i][i] = f - g;
      for (int j = l; j < n; ++j) {
        double sum = 0.0;
        for (int k = i; k < n; ++k) sum += a[k][i] * a[k][j];
        f = sum / h;
        for (int k = i; k < n; ++k) a[k][j] += f * a[k][i];
      }
      for (int k = i; k < n; ++k) a[k][i] *= scale;
    }
    ws.w[i] = scale * g;
    g = scale = s = 0.0;
    if (i < n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0.0) {
        for (int k = l; k < n; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        const double f = a[i][l];
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        a[i][l] = f - g;
        double r[n] = {0.0, 0.0, 0.0};
        for (int k = l; k < n; ++k) r[k] = a[i][k] / h;
        for (int j = l; j < n; ++j) {
          double sum = 0.0;
          for (int k = l; k < n; ++k) sum += a[j][k] * a[i][k];
          for (int k = l; k < n; ++k) a[j][k] += sum * r[k];
        }
        for (int k = l; k < n; ++k) a[i][k] *= scale;
      }
    }
    ws.anorm = std::max(ws.anorm, std::fabs(ws.w[i]) + std::fabs(ws.e[i]));
  }
}

// Step 2: accumulate the right-hand transformations into V.
void accumulate_v(working_set& ws) {
  auto& a = ws.a;
  auto& v = ws.v;
  double g = 0.0;
  for (int i = n - 1; i >= 0; --i) {
    const int l = i + 1;
    if (i < n - 1) {
      if (g != 0.0) {
        for (int j = l; j < n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (int j = l; j < n; ++j) {
          double s = 0.0;
          for (int k = l; k < n; ++k) s += a[i][k] * v[k][j];
          for (int k = l; k < n; ++k) v[k][j] += s * v[k][i];
        }
      }
      for (int j = l; j < n; ++j) v[i][j] = v[j][i] = 0.0;
    }
    v[i][i] = 1.0;
    g = ws.e[i];
  }
}

// Step 3: accumulate the left-hand transformations into U (in place of A).
void accumulate_u(working_set& ws) {
  auto& a = ws.a;
  for (int i = n - 1; i >= 0; --i) {
    const int l = i + 1;
    double g = ws.w[i];
    for (int j = l; j < n; ++j) a[i][j] = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j < n; ++j) {
        double s = 0.0;
        for (int k = l; k < n; ++k) s += a[k][i] * a[k][j];
        const double f = (s / a[i][i]) * g;
        for (int k = i; k < n; ++k) a[k][j] += f * a[k][i];
      }
      for (int j = i; j < n; ++j) a[j][i] *= g;
    } else {
      for (int j = i; j < n; ++j) a[j][i] = 0.0;
    }
    a[i][i] += 1.0;
  }
}

// Step 4b: zero e_l by rotations when w_(l-1) is negligible.
void cancel(working_set& ws, int l, int k) {
  double c = 0.0, s = 1.0;
  const int nm = l - 1;
  for (int i = l; i <= k; ++i) {
    const double f = s * ws.e[i];
    ws.e[i] = c * ws.e[i];
    if (ws.negligible(f)) break;
    const double g = ws.w[i];
    const double h = pythag(f, g);
    ws.w[i] = h;
    c = g / h;
    s = -f / h;
    rotate_columns(ws.a, nm, i, c, s);
  }
}

// Steps 4e and 4f: one implicit-shift QR sweep over rows l..k.
void qr_sweep(working_set& ws, int l, int k) {
  double x = ws.w[l];
  const int nm = k - 1;
  double y = ws.w[nm];
  double z = ws.w[k];
  double g = ws.e[nm];
  double h = ws.e[k];
  double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
  g = pythag(f, 1.0);
  f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
  double c = 1.0, s = 1.0;
  for (int j = l; j <= nm; ++j) {
    const int i = j + 1;
    g = ws.e[i];
    y = ws.w[i];
    h = s * g;
    g = c * g;
    z = pythag(f, h);
    ws.e[j] = z;
    c = f / z;
    s = h / z;
    f = x * c + g * s;
    g = g * c - x * s;
    h = y * s;
    y *= c;
    rotate_columns(ws.v, j, i, c, s);
    z = pythag(f, h);
    ws.w[j] = z;
    if (z != 0.0) {
      c = f / z;
      s = h / z;
    }
    f = c * g + s * y;
    x = c * y - s * g;
    rotate_columns(ws.a, j, i, c, s);
  }
  ws.e[l] = 0.0;
  ws.e[k] = f;
  ws.w[k] = x;
}

// Step 4: diagonalise the bidiagonal form; false when a value does not converge.
bool diagonalise(working_set& ws) {
  for (int k = n - 1; k >= 0; --k) {
    for (int sweeps = 0;; ++sweeps) {
      int l = k;
      bool needs_cancellation = true;
      for (; l >= 0; --l) {
        // e_0 is always 0; stopping at l = 0 also keeps a NaN norm from reading w_(-1).
        if (l == 0 || ws.negligible(ws.e[l])) {
          needs_cancellation = false;
          break;
        }
        if (ws.negligible(ws.w[l - 1])) break;
      }
      if (needs_cancellation) cancel(ws, l, k);
      if (l == k) {
        if (ws.w[k] < 0.0) {
          ws.w[k] = -ws.w[k];
          for (int j = 0; j < n; ++j) ws.v[j][k] = -ws.v[j][k];
        }
        break;
      }
      if (sweeps == max_sweeps) return false;
      qr_sweep(ws, l, k);
    }
  }
  return true;
}

}  // namespace

bool svd3x3::decompose() {
  working_set ws;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      ws.a[r][c] = u(r, c);
      ws.v[r][c] = v(r, c);
    }
  bidiagonalise(ws);
  accumulate_v(ws);
  accumulate_u(ws);
  decomposed = diagonalise(ws);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      u(r, c) = ws.a[r][c];
      v(r, c) = ws.v[r][c];
    }
    w[r] = ws.w[r];
  }
  return decomposed;
}

void svd3x3::sort() {
  // Insertion sort (the gap-1 pass of a Shell sort): a value moves ahead of
  // its predecessor only when strictly greater.
  for (int i = 1; i < n; ++i) {
    const double value = w[i];
    const vector<3, double> u_column = u.get_column(i), v_column = v.get_column(i);
    int j = i;
    for (; j > 0 && w[j - 1] < value; --j) {
      w[j] = w[j - 1];
      for (int r = 0; r < n; ++r) {
        u(r, j) = u(r, j - 1);
        v(r, j) = v(r, j - 1);
      }
    }
    w[j] = value;
    for (int r = 0; r < n; ++r) {
      u(r, j) = u_column[r];
      v(r, j) = v_column[r];
    }
  }
  for (int k = 0; k < n; ++k) {
    int negatives = 0;
    for (int r = 0; r < n; ++r) negatives += (u(r, k) < 0.0) + (v(r, k) < 0.0);
    if (negatives > 3)
      for (int r = 0; r < n; ++r) {
        u(r, k) = -u(r, k);
        v(r, k) = -v(r, k);
      }
  }
}

}  // namespace oxel::math
