/*
 * Inverts a 4x4 matrix by row operations that turn it into the identity while turning an identity
 * beside it into the inverse.
 */
#include "engine/core/Math.h"

namespace engine {

bool Matrix4x4::Inverse(Matrix4x4& out) const {
    // Gauss-Jordan elimination with partial pivoting, in double for headroom.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Working on a copy lets out be the matrix being inverted.
            a[r][c] = m[r * 4 + c];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The limit is absolute, not relative to the matrix's scale: a uniform scale of 1e-13
        // counts as singular.
        if (std::fabs(a[pivot][col]) < 1e-12) {
            out = Matrix4x4{};
            return false;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        double d = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r * 4 + c] = static_cast<float>(a[r][c + 4]);
    return true;
}

}  // namespace engine
