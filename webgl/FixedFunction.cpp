// Matrices and primitive assembly of the fixed-function pipeline on the CPU.
// The matrices are built as GL 1.1 defines them, in float, so that a vertex
// lands where Mesa puts it to well within a pixel.
#include "FixedFunction.h"

#include <cmath>

namespace {

// The identity matrix each stack starts with counts towards its depth, so from the start
// PushMatrix succeeds 31 times on the model-view stack and once on the projection stack.
constexpr size_t ModelviewDepth = 32;
constexpr size_t ProjectionDepth = 2;

// Columns lie one after another, so row 0, column 3 (the x translation) is m[12].
float& At(Matrix4& m, int row, int column) { return m.m[column * 4 + row]; }
float At(const Matrix4& m, int row, int column) { return m.m[column * 4 + row]; }

} // namespace

Matrix4 IdentityMatrix()
{
    Matrix4 m = {};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b)
{
    // The result is built apart from a and b because MultiplyBy passes the top of a stack as a and
    // then overwrites it.
    Matrix4 product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += At(a, row, k) * At(b, k, column);
            At(product, row, column) = sum;
        }
    return product;
}

Matrix4 TranslationMatrix(float x, float y, float z)
{
    Matrix4 m = IdentityMatrix();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Matrix4 ScaleMatrix(float x, float y, float z)
{
    Matrix4 m = IdentityMatrix();
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

// An axis of length zero has no direction and gives the identity. For 90 degrees about (0, 0, 1),
// s is 1 and c nearly 0, so element (0, 1) is -1, (1, 0) is 1, and the point (1, 0, 0) turns to
// (0, 1, 0).
Matrix4 RotationMatrix(float angleDegrees, float x, float y, float z)
{
    // GL 1.1: rotation by angle about the normalised axis (x, y, z).
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return IdentityMatrix();
    x /= length;
    y /= length;
    z /= length;
    const double radians = double(angleDegrees) * 3.14159265358979323846 / 180.0;
    const float s = float(std::sin(radians));
    const float c = float(std::cos(radians));
    const float k = 1.0f - c;
    Matrix4 m = IdentityMatrix();
    At(m, 0, 0) = x * x * k + c;
    At(m, 0, 1) = x * y * k - z * s;
    At(m, 0, 2) = x * z * k + y * s;
    At(m, 1, 0) = y * x * k + z * s;
    At(m, 1, 1) = y * y * k + c;
    At(m, 1, 2) = y * z * k - x * s;
    At(m, 2, 0) = x * z * k - y * s;
    At(m, 2, 1) = y * z * k + x * s;
    At(m, 2, 2) = z * z * k + c;
    return m;
}

// The two values of each pair must differ, since their differences are divisors. The last row puts
// -z into w. With nearVal 1 and farVal 3 the z row holds -2 and -3: z = -1 gives -1 with w 1, and
// z = -3 gives 3 with w 3, so depth runs from -1 to 1 after division by w.
Matrix4 FrustumMatrix(float left, float right, float bottom, float top, float nearVal, float farVal)
{
    Matrix4 m = {};
    At(m, 0, 0) = (2.0f * nearVal) / (right - left);
    At(m, 0, 2) = (right + left) / (right - left);
    At(m, 1, 1) = (2.0f * nearVal) / (top - bottom);
    At(m, 1, 2) = (top + bottom) / (top - bottom);
    At(m, 2, 2) = -(farVal + nearVal) / (farVal - nearVal);
    At(m, 2, 3) = -(2.0f * farVal * nearVal) / (farVal - nearVal);
    At(m, 3, 2) = -1.0f;
    return m;
}

FixedFunction::FixedFunction()
    : modelview_{IdentityMatrix()}, projection_{IdentityMatrix()}, combined_(IdentityMatrix())
{
}

std::vector<Matrix4>& FixedFunction::Stack()
{
    return mode_ == ff::Projection ? projection_ : modelview_;
}

const Matrix4& FixedFunction::Top(uint32_t mode) const
{
    return mode == ff::Projection ? projection_.back() : modelview_.back();
}

void FixedFunction::MatrixMode(uint32_t mode)
{
    // This test comes first, so a bad mode between Begin and End reports InvalidOperation, not
    // InvalidEnum.
    if (inside_)
        return RecordError(ff::InvalidOperation);
    if (mode != ff::Modelview && mode != ff::Projection)
        return RecordError(ff::InvalidEnum);
    mode_ = mode;
}

void FixedFunction::LoadIdentity()
{
    if (inside_)
        return RecordError(ff::InvalidOperation);
    Stack().back() = IdentityMatrix();
    combinedValid_ = false;
}

// The new matrix goes on the right, so the one given last acts on a vertex first: a translation by
// 5 and then a scale by 2 take x = 1 to 7. Refusing changes between Begin and End keeps combined_
// right for the whole primitive.
void FixedFunction::MultiplyBy(const Matrix4& m)
{
    if (inside_)
        return RecordError(ff::InvalidOperation);
    Stack().back() = Multiply(Stack().back(), m);
    combinedValid_ = false;
}

void FixedFunction::PushMatrix()
{
    if (inside_)
        return RecordError(ff::InvalidOperation);
    std::vector<Matrix4>& stack = Stack();
    if (stack.size() >= (mode_ == ff::Projection ? ProjectionDepth : ModelviewDepth))
        return RecordError(ff::StackOverflow);
    // The top keeps its value, so combined_ stays valid here, unlike in PopMatrix.
    stack.push_back(stack.back());
}

void FixedFunction::PopMatrix()
{
    if (inside_)
        return RecordError(ff::InvalidOperation);
    std::vector<Matrix4>& stack = Stack();
    // The last matrix is never popped, which is what lets Top, Begin and MultiplyBy call back()
    // without a test.
    if (stack.size() <= 1)
        return RecordError(ff::StackUnderflow);
    stack.pop_back();
    combinedValid_ = false;
}

// Allowed between Begin and End too: Vertex copies the current values, so a change affects only
// the vertices that follow.
void FixedFunction::Colour(float r, float g, float b, float a)
{
    colour_[0] = r;
    colour_[1] = g;
    colour_[2] = b;
    colour_[3] = a;
}

void FixedFunction::TexCoord(float s, float t)
{
    texCoord_[0] = s;
    texCoord_[1] = t;
}

void FixedFunction::Begin(uint32_t primitive)
{
    if (inside_)
        return RecordError(ff::InvalidOperation);
    if (primitive != ff::Quads && primitive != ff::Triangles && primitive != ff::TriangleStrip)
        return RecordError(ff::InvalidEnum);
    inside_ = true;
    primitive_ = primitive;
    primitiveVertices_.clear();
    // The product is worked out again only after a matrix has changed. Projection stands on the
    // left because the model-view matrix must act on the vertex first.
    if (!combinedValid_) {
        combined_ = Multiply(projection_.back(), modelview_.back());
        combinedValid_ = true;
    }
}

void FixedFunction::End()
{
    if (!inside_)
        return RecordError(ff::InvalidOperation);
    // An unfinished quad or triangle at the end is dropped, as GL does.
    inside_ = false;
    // Finished triangles were already copied to batch_ by Vertex, so only the working list is
    // emptied; batch_ goes on growing over many primitives until ClearBatch.
    primitiveVertices_.clear();
}

// The indices refer to primitiveVertices_. Corners are copied, not shared, so one quad adds six
// vertices to the batch.
void FixedFunction::EmitTriangle(size_t a, size_t b, size_t c)
{
    batch_.push_back(primitiveVertices_[a]);
    batch_.push_back(primitiveVertices_[b]);
    batch_.push_back(primitiveVertices_[c]);
}

void FixedFunction::Vertex(float x, float y, float z)
{
    // Outside glBegin/glEnd a vertex means nothing (GL leaves it undefined).
    if (!inside_)
        return;
    const Matrix4& m = combined_;
    BatchVertex v;
    // The position has an implied w of 1, so column 3 is added as it stands. No division by w
    // happens here; the batch keeps clip-space values.
    v.x = At(m, 0, 0) * x + At(m, 0, 1) * y + At(m, 0, 2) * z + At(m, 0, 3);
    v.y = At(m, 1, 0) * x + At(m, 1, 1) * y + At(m, 1, 2) * z + At(m, 1, 3);
    v.z = At(m, 2, 0) * x + At(m, 2, 1) * y + At(m, 2, 2) * z + At(m, 2, 3);
    v.w = At(m, 3, 0) * x + At(m, 3, 1) * y + At(m, 3, 2) * z + At(m, 3, 3);
    v.r = colour_[0];
    v.g = colour_[1];
    v.b = colour_[2];
    v.a = colour_[3];
    v.s = texCoord_[0];
    v.t = texCoord_[1];
    primitiveVertices_.push_back(v);
    const size_t n = primitiveVertices_.size();
    switch (primitive_) {
    case ff::Quads:
        // The fourth vertex completes a quad, which is split along the diagonal from its first
        // corner: vertices 0 to 3 give (0, 1, 2) and (0, 2, 3), both wound like the quad.
        if (n % 4 == 0) {
            EmitTriangle(n - 4, n - 3, n - 2);
            EmitTriangle(n - 4, n - 2, n - 1);
        }
        break;
    case ff::Triangles:
        if (n % 3 == 0)
            EmitTriangle(n - 3, n - 2, n - 1);
        break;
    case ff::TriangleStrip:
        // Every other triangle of a strip is wound the other way round.
        if (n >= 3) {
            // The third vertex gives (0, 1, 2); the fourth gives (2, 1, 3), with its first two
            // corners swapped so that both triangles face the same way.
            if (n % 2 == 1)
                EmitTriangle(n - 3, n - 2, n - 1);
            else
                EmitTriangle(n - 2, n - 3, n - 1);
        }
        break;
    }
}

// Later errors are dropped until TakeError clears the stored one, so the caller sees the earliest.
void FixedFunction::RecordError(uint32_t error)
{
    if (error_ == ff::NoError)
        error_ = error;
}

uint32_t FixedFunction::TakeError()
{
    const uint32_t error = error_;
    error_ = ff::NoError;
    return error;
}
