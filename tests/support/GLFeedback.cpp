// Feedback-mode recorder for the GL tests.
#include "GLFeedback.h"

GLFeedback::GLFeedback(size_t floats) : buffer_(floats) {}

void GLFeedback::Start()
{
    glFeedbackBuffer(static_cast<GLsizei>(buffer_.size()), GL_3D_COLOR_TEXTURE, buffer_.data());
    glRenderMode(GL_FEEDBACK);
}

std::vector<FeedbackItem> GLFeedback::Stop()
{
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackItem> items;
    overflowed_ = used < 0;
    const size_t end = overflowed_ ? buffer_.size() : static_cast<size_t>(used);
    size_t at = 0;
    auto readVertex = [&](FeedbackVertex& v) {
        const GLfloat* f = &buffer_[at];
        v.x = f[0];
        v.y = f[1];
        v.z = f[2];
        v.r = f[3];
        v.g = f[4];
        v.b = f[5];
        v.a = f[6];
        v.s = f[7];
        v.t = f[8];
        at += 11;  // 3 position + 4 colour + 4 texture
    };
    while (at < end) {
        FeedbackItem item;
        item.token = static_cast<GLenum>(buffer_[at++]);
        size_t vertices = 0;
        switch (item.token) {
        case GL_PASS_THROUGH_TOKEN:
            item.marker = buffer_[at++];
            break;
        case GL_POLYGON_TOKEN:
            vertices = static_cast<size_t>(buffer_[at++]);
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            vertices = 2;
            break;
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            vertices = 1;
            break;
        default:
            overflowed_ = true;  // unknown token: stop rather than misread
            return items;
        }
        if (at + vertices * 11 > end) {
            overflowed_ = true;
            return items;
        }
        item.vertices.resize(vertices);
        for (FeedbackVertex& v : item.vertices) {
            readVertex(v);
        }
        items.push_back(std::move(item));
    }
    return items;
}

void UseExactWindowMapping(int extent)
{
    // Viewport centred on the origin with half-size extent, and a projection
    // scaling by 1/extent: both factors are powers of two, so no rounding.
    glViewport(-extent, -extent, 2 * extent, 2 * extent);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(1.0f / static_cast<float>(extent), 1.0f / static_cast<float>(extent), 1.0f / 64.0f);
    glMatrixMode(GL_MODELVIEW);
}

std::vector<FeedbackItem> Polygons(const std::vector<FeedbackItem>& items)
{
    std::vector<FeedbackItem> polygons;
    for (const FeedbackItem& item : items) {
        if (item.token == GL_POLYGON_TOKEN) {
            polygons.push_back(item);
        }
    }
    return polygons;
}

std::vector<FeedbackVertex> Corners(const std::vector<FeedbackItem>& polygons, size_t first, size_t count)
{
    std::vector<FeedbackVertex> corners;
    for (size_t p = first; p < first + count && p < polygons.size(); ++p) {
        for (const FeedbackVertex& v : polygons[p].vertices) {
            bool seen = false;
            for (const FeedbackVertex& c : corners) {
                if (c.x == v.x && c.y == v.y && c.z == v.z && c.s == v.s && c.t == v.t) {
                    seen = true;
                }
            }
            if (!seen) {
                corners.push_back(v);
            }
        }
    }
    return corners;
}

// Mesa's software driver keeps a vertex buffer per large feedback batch and
// never frees it; that is the driver's, not ours, so the leak checker of the
// sanitizer builds is told to ignore blocks allocated inside it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n";
}
