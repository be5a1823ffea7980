// The part of the GL 1.1 fixed-function pipeline that runs on the CPU in the
// browser: the model-view and projection stacks, the current colour and
// texture coordinate, and the assembly of glBegin/glEnd primitives into one
// list of triangles whose vertices are already in clip space, ready to be
// drawn in one call. It makes no graphics calls itself, so it builds and is
// tested on any machine.
//
// What it does: GL_QUADS, GL_TRIANGLES and GL_TRIANGLE_STRIP; glTranslatef,
// glScalef, glRotatef, glFrustum, glLoadIdentity, glPushMatrix and
// glPopMatrix on GL_MODELVIEW (32 deep) and GL_PROJECTION (2 deep), with
// GL's error codes for misuse. What it leaves out: lighting, fog, clipping
// (the graphics card clips in clip space), the texture matrix, other
// primitives and vertex arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Column-major, as glGetFloatv hands it out.
struct Matrix4 {
    float m[16];
};

Matrix4 IdentityMatrix();
Matrix4 Multiply(const Matrix4& a, const Matrix4& b); // a * b
Matrix4 TranslationMatrix(float x, float y, float z);
Matrix4 ScaleMatrix(float x, float y, float z);
Matrix4 RotationMatrix(float angleDegrees, float x, float y, float z);
Matrix4 FrustumMatrix(float left, float right, float bottom, float top, float nearVal, float farVal);

// One vertex of the batch: clip-space position, colour, texture coordinate.
struct BatchVertex {
    float x, y, z, w;
    float r, g, b, a;
    float s, t;
};
static_assert(sizeof(BatchVertex) == 40, "the vertex buffer layout is 10 floats");

// GL's numbers for what this part of the pipeline uses.
namespace ff {
constexpr uint32_t NoError = 0;
constexpr uint32_t InvalidEnum = 0x0500;
constexpr uint32_t InvalidValue = 0x0501;
constexpr uint32_t InvalidOperation = 0x0502;
constexpr uint32_t StackOverflow = 0x0503;
constexpr uint32_t StackUnderflow = 0x0504;
constexpr uint32_t Triangles = 0x0004;
constexpr uint32_t TriangleStrip = 0x0005;
constexpr uint32_t Quads = 0x0007;
constexpr uint32_t Modelview = 0x1700;
constexpr uint32_t Projection = 0x1701;
} // namespace ff

class FixedFunction {
public:
    FixedFunction();

    // Matrices, applied to the stack glMatrixMode chose.
    void MatrixMode(uint32_t mode);
    uint32_t CurrentMatrixMode() const { return mode_; }
    void LoadIdentity();
    void MultiplyBy(const Matrix4& m);
    void PushMatrix();
    void PopMatrix();
    const Matrix4& Top(uint32_t mode) const;

    // Current attributes and immediate mode.
    void Colour(float r, float g, float b, float a);
    void TexCoord(float s, float t);
    const float* CurrentColour() const { return colour_; }
    void Begin(uint32_t primitive);
    void End();
    void Vertex(float x, float y, float z);
    bool InsideBeginEnd() const { return inside_; }

    // Triangles made so far, three vertices each, oldest first.
    const std::vector<BatchVertex>& Batch() const { return batch_; }
    void ClearBatch() { batch_.clear(); }

    // The first error since the last call, as glGetError reports it.
    void RecordError(uint32_t error);
    uint32_t TakeError();

private:
    std::vector<Matrix4>& Stack();
    void EmitTriangle(size_t a, size_t b, size_t c);

    std::vector<Matrix4> modelview_;
    std::vector<Matrix4> projection_;
    uint32_t mode_ = ff::Modelview;
    Matrix4 combined_;
    bool combinedValid_ = false;

    float colour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float texCoord_[2] = {0.0f, 0.0f};
    bool inside_ = false;
    uint32_t primitive_ = 0;
    std::vector<BatchVertex> primitiveVertices_;
    std::vector<BatchVertex> batch_;
    uint32_t error_ = ff::NoError;
};
