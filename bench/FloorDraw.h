// The floor that DrawScene is measured against: the very quads the scene
// would issue this frame, with their colours and corners worked out before
// the clock starts, sent by the plainest immediate-mode loop there is.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "Card.h"

struct FloorQuad {
    GLfloat colour[4];
    GLfloat corner[4][3];   // in the order the scene sends them
};

struct FloorGroup {
    GLuint texture = 0;
    bool alphaBlend = false;  // sprites; everything else is additive
    GLenum primitive = GL_TRIANGLE_STRIP;
    const GLfloat (*texCoords)[2] = nullptr;
    std::vector<FloorQuad> quads;
};

struct FloorScene {
    std::vector<FloorGroup> groups;

    // Takes every quad of the card's scene as it stands (a context current
    // for the sprite matrices).
    void Capture(const Card& card);
    void Draw() const;
    int64_t QuadCount() const;
};

// Primitives and vertices that reach GL's feedback buffer while draw runs;
// the floor and DrawScene must give the same numbers.
struct FeedbackCount {
    int64_t primitives = 0;
    int64_t vertices = 0;
    bool overflowed = false;
};
FeedbackCount CountFeedback(void (*draw)(const void*), const void* what);
