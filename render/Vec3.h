// Three 32-bit floats: positions, velocities and colours (r, g, b).
// Every operation works per component and each result component is exactly
// one float operation, so the scene stays bit-exact across builds.
#pragma once

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

constexpr Vec3 operator-(Vec3 v) { return Vec3(-v.x, -v.y, -v.z); }
constexpr Vec3 operator+(Vec3 a, Vec3 b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vec3 operator*(Vec3 v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
