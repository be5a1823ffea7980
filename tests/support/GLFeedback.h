// Records what OpenGL actually receives, through feedback mode: every
// primitive after transformation, with its window-space vertices, colours and
// texture coordinates, plus glPassThrough markers in the order they were met.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

struct FeedbackVertex {
    float x = 0, y = 0, z = 0;        // window coordinates
    float r = 0, g = 0, b = 0, a = 0;  // colour
    float s = 0, t = 0;               // texture coordinate (r, q dropped)
};

struct FeedbackItem {
    GLenum token = 0;  // GL_POLYGON_TOKEN, GL_PASS_THROUGH_TOKEN, GL_POINT_TOKEN, ...
    float marker = 0;  // the value of a pass-through token
    std::vector<FeedbackVertex> vertices;
};

// Everything sent between Start() and Stop() is recorded instead of drawn.
class GLFeedback {
public:
    explicit GLFeedback(size_t floats = 1u << 22);
    void Start();
    // Leaves feedback mode and parses the buffer. overflowed() tells whether
    // the buffer was too small (then the result is incomplete).
    std::vector<FeedbackItem> Stop();
    bool overflowed() const { return overflowed_; }

private:
    std::vector<GLfloat> buffer_;
    bool overflowed_ = false;
};

// Sets projection and viewport so that window x and y equal eye-space x and
// y exactly, for eye coordinates within +-extent (a power of two, at most
// 2048), and window z = eye z / 128 + 0.5. Model-view is left alone.
void UseExactWindowMapping(int extent);

// Only the polygons, in order (pass-through markers and others dropped).
std::vector<FeedbackItem> Polygons(const std::vector<FeedbackItem>& items);

// The distinct vertices of a run of polygons, in order of first appearance
// (exact comparison of position and texture coordinate). A billboard strip or
// a quad, however OpenGL splits it into triangles, gives its four corners.
std::vector<FeedbackVertex> Corners(const std::vector<FeedbackItem>& polygons, size_t first, size_t count);
