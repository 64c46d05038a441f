/*
 * Vector, quaternion and matrix arithmetic on plain values. Angles go in and out as degrees and
 * are turned into radians inside the conversions. The rotation formulas expect unit quaternions
 * and do not normalize, so callers must keep them unit length. In quaternion and matrix products
 * the right operand acts first, so a parent's transform goes on the left.
 */
#pragma once
// Small value types for positions and rotations.
#include <cmath>
#include <utility>

namespace engine {

struct Vector2 {
    float x = 0, y = 0;
    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    // Exact comparison with no tolerance, so results that differ only by rounding are unequal.
    friend bool operator==(Vector2, Vector2) = default;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    // Multiplies component by component. Being a friend defined in the class, it is found only
    // when an argument is already a Vector3, not from two bare brace lists.
    friend Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend bool operator==(Vector3, Vector3) = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion Euler(Vector3 degrees) {
        // For 90 degrees about X the half angle is 45, so Euler({90, 0, 0}) gives about {0.7071,
        // 0, 0, 0.7071}.
        constexpr float k = 3.14159265358979f / 360.0f;  // half angle in radians
        float cx = std::cos(degrees.x * k), sx = std::sin(degrees.x * k);
        float cy = std::cos(degrees.y * k), sy = std::sin(degrees.y * k);
        float cz = std::cos(degrees.z * k), sz = std::sin(degrees.z * k);
        // Z, then X, then Y, as scene editors usually compose them.
        return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
                cy * cx * cz + sy * sx * sz};
    }
    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Turning (0, 1, 0) by 90 degrees about X: t is (0, 0, 1.414), t * w adds (0, 0, 1) and the
    // last cross product adds (0, -1, 0), which gives (0, 0, 1).
    Vector3 Rotate(Vector3 v) const {
        // v + 2w(q x v) + 2 q x (q x v)
        Vector3 q{x, y, z};
        auto cross = [](Vector3 a, Vector3 b) {
            return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        Vector3 t = cross(q, v) * 2.0f;
        return v + t * w + cross(q, t);
    }
    // Euler angles in degrees (each in [0, 360)) that Euler() turns back into
    // this rotation; looking straight up or down the Z turn is folded into Y.
    Vector3 ToEuler() const {
        constexpr float kDeg = 180.0f / 3.14159265358979f;
        // The rotation matrix's row 1, column 2 entry, which equals minus the sine of the X angle.
        float m12 = 2 * (y * z - w * x);
        float ex, ey, ez;
        // Within about 0.26 degrees of straight up or down the usual atan2 arguments both approach
        // zero and Y and Z can't be told apart. The other branch then sets X to exactly 90 or -90.
        // The test also keeps asin's argument inside [-1, 1].
        if (std::fabs(m12) < 0.99999f) {
            ex = std::asin(-m12);
            ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
            ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
        } else {
            ex = m12 < 0 ? 1.57079632679f : -1.57079632679f;
            ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
            ez = 0;
        }
        auto wrap = [](float a) {
            // fmod keeps the sign, so -90 stays -90 here and becomes 270 below.
            float d = std::fmod(a * kDeg, 360.0f);
            return d < 0 ? d + 360.0f : d;
        };
        return {wrap(ex), wrap(ey), wrap(ez)};
    }
    // The inverse of a unit rotation.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // Compares components, so q and -q are unequal although they are the same rotation.
    friend bool operator==(Quaternion, Quaternion) = default;
};

// Row-major; points are columns (M * p), so the translation is the last column.
struct Matrix4x4 {
    // Row r, column c is m[r * 4 + c], which puts the translation at 3, 7 and 11.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Scales first, then rotates, then translates: each rotation column is multiplied by its own
    // axis's scale.
    static Matrix4x4 TRS(Vector3 p, Quaternion q, Vector3 s) {
        float x = q.x, y = q.y, z = q.z, w = q.w;
        return {{(1 - 2 * (y * y + z * z)) * s.x, 2 * (x * y - w * z) * s.y, 2 * (x * z + w * y) * s.z, p.x,
                 2 * (x * y + w * z) * s.x, (1 - 2 * (x * x + z * z)) * s.y, 2 * (y * z - w * x) * s.z, p.y,
                 2 * (x * z - w * y) * s.x, 2 * (y * z + w * x) * s.y, (1 - 2 * (x * x + y * y)) * s.z, p.z,
                 0, 0, 0, 1}};
    }
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += a.m[r * 4 + k] * b.m[k * 4 + c];
                out.m[r * 4 + c] = sum;
            }
        return out;
    }
    Vector3 MultiplyPoint(Vector3 p) const {
        float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        Vector3 v{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
        // Matrices from TRS give w = 1 and skip the division. A w of 0 returns the point undivided
        // instead of dividing by zero.
        return w != 0 && w != 1 ? v * (1 / w) : v;
    }
    // False (and the identity) for a singular matrix.
    bool Inverse(Matrix4x4& out) const;
};

}  // namespace engine
