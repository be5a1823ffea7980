// GL 1.1 over WebGL 1: the fixed-function calls the card makes, done with
// one small shader. Vertices are transformed on the CPU (FixedFunction) and
// collected into one batch of triangles, which is drawn with a single call
// whenever something that changes how it is drawn comes: a texture bind, a
// blend function, an enable, a clear, a texture upload or the end of the
// frame. A frame of the card is a few draw calls.
//
// The GL state it relies on, set once when the context is made: one program
// and one vertex buffer bound for good, texture unit 0, unpack alignment 1
// (pictures are repacked here before upload), no depth or stencil buffer.
// The texture environment is GL_MODULATE (colour times texel); an RGB
// texture samples with alpha 1. What it leaves out: everything the card does
// not call (lighting, fog, depth, display lists, vertex arrays, the other
// texture environments and glTexImage2D itself).
#include <GL/gl.h>
#include <GL/glu.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "FixedFunction.h"
#include "Gl11Context.h"
#include "Mipmaps.h"

// WebGL through the compiler's second name for each call, so that this file
// can define the GL 1.1 names itself.
extern "C" {
// Each of these acts on whichever WebGL context emscripten has current, so the code below makes a
// context current before it calls them.
void emscripten_glAttachShader(GLuint program, GLuint shader);
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const char* name);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glBlendFunc(GLenum source, GLenum destination);
void emscripten_glBufferData(GLenum target, long size, const void* data, GLenum usage);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void emscripten_glCompileShader(GLuint shader);
GLuint emscripten_glCreateProgram(void);
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glDeleteBuffers(GLsizei n, const GLuint* buffers);
void emscripten_glDeleteProgram(GLuint program);
void emscripten_glDeleteShader(GLuint shader);
void emscripten_glDeleteTextures(GLsizei n, const GLuint* textures);
void emscripten_glDisable(GLenum cap);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void emscripten_glEnable(GLenum cap);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glFinish(void);
void emscripten_glFlush(void);
void emscripten_glGenBuffers(GLsizei n, GLuint* buffers);
void emscripten_glGenTextures(GLsizei n, GLuint* textures);
GLenum emscripten_glGetError(void);
void emscripten_glGetIntegerv(GLenum pname, GLint* data);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint* params);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
GLint emscripten_glGetUniformLocation(GLuint program, const char* name);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             void* pixels);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const char* const* source, const GLint* length);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glUniform1f(GLint location, GLfloat value);
void emscripten_glUniform1i(GLint location, GLint value);
void emscripten_glUseProgram(GLuint program);
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                      const void* pointer);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
}

namespace {

// Browsers keep only so many WebGL contexts alive and drop the oldest with a
// warning; a context the program is done with is given back at once, so
// that a page which plays the card again and again never gets there.
// clang-format off
EM_JS(void, LoseWebglContext, (EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle), {
    const context = GL.contexts[handle];
    const lose = context && context.GLctx && context.GLctx.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
});
// clang-format on

} // namespace

namespace {

// WebGL numbers that GL 1.1's header does not have.
constexpr GLenum VertexShader = 0x8B31;
constexpr GLenum FragmentShader = 0x8B30;
constexpr GLenum CompileStatus = 0x8B81;
constexpr GLenum LinkStatus = 0x8B82;
constexpr GLenum ArrayBuffer = 0x8892;
constexpr GLenum StreamDraw = 0x88E0;
// Used only as a query name in glGetIntegerv, which answers it from the layer's own record.
constexpr GLenum TextureBinding2D = 0x8069;

// Enough for a frame of the card in one draw, small enough to stay cheap.
constexpr size_t BatchFlushVertices = 6 * 16384;

// The position passes straight through because it is already in clip coordinates. The attribute
// names must match those that PrepareContext binds to locations 0, 1 and 2.
const char* const VertexSource =
    "attribute vec4 position;\n"
    "attribute vec4 colour;\n"
    "attribute vec2 texCoord;\n"
    "varying vec4 vColour;\n"
    "varying vec2 vTexCoord;\n"
    "void main() {\n"
    "  gl_Position = position;\n"
    "  vColour = clamp(colour, 0.0, 1.0);\n" // GL clamps the colour before rasterising
    "  vTexCoord = texCoord;\n"
    "}\n";

// With textured at 0 the mix yields white, so the vertex colour stands alone; at 1 it yields the
// texel, which modulates the colour. High precision is optional in WebGL 1 fragment shaders, hence
// the fallback.
const char* const FragmentSource =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D picture;\n"
    "uniform float textured;\n"
    "varying vec4 vColour;\n"
    "varying vec2 vTexCoord;\n"
    "void main() {\n"
    "  gl_FragColor = vColour * mix(vec4(1.0), texture2D(picture, vTexCoord), textured);\n"
    "}\n";

} // namespace

// One WebGL context together with the GL 1.1 state that WebGL lacks or that is cheaper to remember
// than to ask for. The initial values below must agree with a fresh WebGL context, because some
// calls compare against them and return early.
struct Gl11Context {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = 0;
    // Holds the matrices, the begin/end state, the recorded error and the batch of triangles not
    // yet drawn.
    FixedFunction pipeline;
    GLuint program = 0;
    GLuint buffer = 0;
    GLint texturedLocation = -1;
    // The value the shader's uniform last received. The start value is neither 0 nor 1, so the
    // first Flush of a new program sends the uniform.
    float texturedSent = -1.0f;

    // WebGL has no such switch; Flush combines this with filledTextures to choose the uniform's
    // value.
    bool textureEnabled = false;
    bool blendEnabled = false;
    // The pair WebGL starts with. glBlendFunc skips a call that repeats the remembered pair, so a
    // different start value here would swallow a needed call.
    GLenum blendSource = GL_ONE;
    GLenum blendDestination = GL_ZERO;
    GLuint boundTexture = 0;
    // Names that hold a picture; any other binding draws untextured, as an
    // incomplete texture does in GL 1.1.
    std::set<GLuint> filledTextures;
    // The caller's alignments, used only for reading and writing the caller's memory. WebGL's own
    // unpack alignment stays at 1 whatever is stored here.
    GLint unpackAlignment = 4;
    GLint packAlignment = 4;
    // Stands only until PrepareContext asks WebGL for the real limit.
    GLint maxTextureSize = 2048;
};

namespace {

// The context the GL functions below act on. It does not own the object, and while it is nullptr
// those functions do nothing.
Gl11Context* Current = nullptr;

// Returns 0 when the source does not compile, with the shader object already deleted, so the
// caller has only the success case to clean up.
GLuint CompileShader(GLenum type, const char* source)
{
    const GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint compiled = 0;
    emscripten_glGetShaderiv(shader, CompileStatus, &compiled);
    if (!compiled) {
        emscripten_glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The program, the vertex buffer and its layout, made once per context.
bool PrepareContext(Gl11Context& c)
{
    // The context must be current in WebGL by now, since everything from here on goes to the
    // current one.
    const GLuint vertex = CompileShader(VertexShader, VertexSource);
    const GLuint fragment = CompileShader(FragmentShader, FragmentSource);
    if (!vertex || !fragment)
        return false;
    c.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(c.program, vertex);
    emscripten_glAttachShader(c.program, fragment);
    // Locations take effect at the next link, so they are bound before it. The numbers are those
    // used for the attribute pointers below.
    emscripten_glBindAttribLocation(c.program, 0, "position");
    emscripten_glBindAttribLocation(c.program, 1, "colour");
    emscripten_glBindAttribLocation(c.program, 2, "texCoord");
    emscripten_glLinkProgram(c.program);
    // The program keeps attached shaders alive; deleting them now means they go together with the
    // program later.
    emscripten_glDeleteShader(vertex);
    emscripten_glDeleteShader(fragment);
    GLint linked = 0;
    emscripten_glGetProgramiv(c.program, LinkStatus, &linked);
    if (!linked)
        return false;
    // Uniforms are set on the program in use, so this comes before the sampler is pointed at
    // texture unit 0.
    emscripten_glUseProgram(c.program);
    emscripten_glUniform1i(emscripten_glGetUniformLocation(c.program, "picture"), 0);
    c.texturedLocation = emscripten_glGetUniformLocation(c.program, "textured");

    emscripten_glGenBuffers(1, &c.buffer);
    // An attribute pointer remembers the buffer bound when it is set, so the bind comes first.
    // Flush later replaces the buffer's contents, not the buffer, and the pointers stay valid.
    emscripten_glBindBuffer(ArrayBuffer, c.buffer);
    // The byte offsets 0, 16 and 32 assume four floats of position, four of colour, then two of
    // texture coordinates. A change to the layout of BatchVertex must be repeated here.
    const GLsizei stride = sizeof(BatchVertex);
    emscripten_glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    emscripten_glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    emscripten_glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(32));
    for (GLuint attribute = 0; attribute < 3; ++attribute)
        emscripten_glEnableVertexAttribArray(attribute);

    // Uploaded pictures have no padding between rows. With WebGL's default of 4, an RGB row two
    // texels wide would be read as 8 bytes instead of 6.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    emscripten_glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c.maxTextureSize);
    return true;
}

// Draws the batch with the state it was made under.
void Flush(Gl11Context& c)
{
    // Must run before any state the batch depends on changes, because the triangles take their
    // state at the draw and not when they were collected.
    const std::vector<BatchVertex>& batch = c.pipeline.Batch();
    if (batch.empty())
        return;
    // A bound name without a picture counts as untextured: WebGL would sample it as black, and
    // modulating would turn the triangles black.
    const float textured = c.textureEnabled && c.filledTextures.count(c.boundTexture) ? 1.0f : 0.0f;
    if (textured != c.texturedSent) {
        emscripten_glUniform1f(c.texturedLocation, textured);
        c.texturedSent = textured;
    }
    // The whole buffer is specified anew for each draw, so it fits a batch of any length and
    // nothing of the previous one remains in it.
    emscripten_glBufferData(ArrayBuffer, long(batch.size() * sizeof(BatchVertex)), batch.data(), StreamDraw);
    emscripten_glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size()));
    // Without this the same triangles would be drawn again by the next Flush.
    c.pipeline.ClearBatch();
}

// The current context, ready for a state change: nullptr (after recording
// the error) inside glBegin/glEnd, where GL allows none.
Gl11Context* ForStateChange()
{
    // Without a current context there is nowhere to record an error, so the call is silently
    // dropped.
    if (!Current)
        return nullptr;
    if (Current->pipeline.InsideBeginEnd()) {
        Current->pipeline.RecordError(GL_INVALID_OPERATION);
        return nullptr;
    }
    // The held triangles are drawn before the caller touches any state, so they still get the old
    // one.
    Flush(*Current);
    return Current;
}

// Bytes per texel of a picture in the caller's memory, or 0 for a format the layer does not take;
// callers turn 0 into an invalid enumerant error.
int ChannelsOfFormat(GLenum format)
{
    switch (format) {
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

// GL 1.1's internal formats as the card passes them: the legacy component
// counts 3 and 4 or the base formats.
int ChannelsOfInternalFormat(GLint internalFormat)
{
    // The result decides whether a texture is stored as RGB or RGBA; 0 makes gluBuild2DMipmaps
    // report an invalid value.
    switch (internalFormat) {
    case 3:
    case GL_RGB:
    case GL_RGB8:
        return 3;
    case 4:
    case GL_RGBA:
    case GL_RGBA8:
        return 4;
    default:
        return 0;
    }
}

// Repacks tight texels between three and four channels, the only counts it handles. Going up, {10,
// 20, 30} becomes {10, 20, 30, 255}, which is opaque; going down, alpha is dropped.
std::vector<uint8_t> WithChannels(const std::vector<uint8_t>& texels, int from, int to)
{
    if (from == to)
        return texels;
    const size_t count = texels.size() / size_t(from);
    std::vector<uint8_t> out(count * size_t(to));
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&out[i * size_t(to)], &texels[i * size_t(from)], 3);
        if (to == 4)
            out[i * 4 + 3] = 255;
    }
    return out;
}

// The length of a row in the caller's memory, rounded up to the alignment. Five RGB texels are 15
// bytes; with alignment 4 that gives (15 + 3) / 4 * 4 = 16, so one byte of padding ends each row.
size_t RowBytes(int width, int channels, int alignment)
{
    const size_t packed = size_t(width) * size_t(channels);
    return (packed + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
}

// The four values GL accepts. RowBytes divides by the alignment, so a zero must not get past this
// check.
bool ValidAlignment(GLint value) { return value == 1 || value == 2 || value == 4 || value == 8; }

// glEnable and glDisable: texturing is the shader's business, blending
// WebGL's.
void SetCapability(GLenum cap, bool on)
{
    // Held triangles are drawn first, since both capabilities change how they look.
    Gl11Context* c = ForStateChange();
    if (!c)
        return;
    if (cap == GL_TEXTURE_2D) {
        // Nothing is sent to WebGL, which does not know this capability; the next Flush reads the
        // flag.
        c->textureEnabled = on;
    } else if (cap == GL_BLEND) {
        c->blendEnabled = on;
        if (on)
            emscripten_glEnable(GL_BLEND);
        else
            emscripten_glDisable(GL_BLEND);
    } else {
        // Other capabilities, such as the depth test, are refused here and never reach WebGL.
        c->pipeline.RecordError(GL_INVALID_ENUM);
    }
}

} // namespace

// The new context is not made current: the caller owns it, passes it to Gl11MakeCurrent before
// drawing and ends it with Gl11DeleteContext.
Gl11Context* Gl11CreateContext(const char* canvas)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    // The browser may discard the picture once it has shown it, so a frame cannot count on what
    // the last one left behind.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context(canvas, &attributes);
    // A valid handle is positive; zero and negative values are failures.
    if (handle <= 0)
        return nullptr;
    std::unique_ptr<Gl11Context> context(new Gl11Context);
    context->handle = handle;
    // Preparing needs the new context current in WebGL. The earlier one is put back afterwards,
    // success or not, so that it keeps matching Current.
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE previous = emscripten_webgl_get_current_context();
    bool prepared = emscripten_webgl_make_context_current(handle) == EMSCRIPTEN_RESULT_SUCCESS &&
                    PrepareContext(*context);
    emscripten_webgl_make_context_current(previous);
    if (!prepared) {
        // The unique_ptr frees only the object, so the WebGL context has to be destroyed by hand.
        emscripten_webgl_destroy_context(handle);
        return nullptr;
    }
    return context.release();
}

bool Gl11MakeCurrent(Gl11Context* context)
{
    // The old context's triangles are drawn while it is still current in WebGL; after the switch
    // they would go to the wrong one.
    if (Current)
        Flush(*Current);
    if (!context) {
        Current = nullptr;
        emscripten_webgl_make_context_current(0);
        return true;
    }
    if (emscripten_webgl_make_context_current(context->handle) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    // Set only after WebGL has accepted the switch, so a failure leaves the earlier context as the
    // one the GL functions use.
    Current = context;
    return true;
}

void Gl11DeleteContext(Gl11Context* context)
{
    if (!context)
        return;
    if (Current == context)
        Gl11MakeCurrent(nullptr);
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE previous = emscripten_webgl_get_current_context();
    if (emscripten_webgl_make_context_current(context->handle) == EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_glDeleteBuffers(1, &context->buffer);
        emscripten_glDeleteProgram(context->program);
    }
    emscripten_webgl_make_context_current(previous == context->handle ? 0 : previous);
    LoseWebglContext(context->handle);
    emscripten_webgl_destroy_context(context->handle);
    delete context;
}

bool Gl11RestoreContext(Gl11Context* context)
{
    if (!context)
        return false;
    // Held triangles are dropped without a draw, since the program and buffer they need are gone.
    // The caller has to pass the context to Gl11MakeCurrent again before any GL call has an
    // effect.
    if (Current == context)
        Current = nullptr;
    // The handle outlives the loss and is the one field saved across the reset. The reset also
    // returns texturedSent to its start value, so the new program gets its uniform.
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = context->handle;
    *context = Gl11Context{};
    context->handle = handle;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE previous = emscripten_webgl_get_current_context();
    const bool prepared = emscripten_webgl_make_context_current(handle) == EMSCRIPTEN_RESULT_SUCCESS &&
                          PrepareContext(*context);
    emscripten_webgl_make_context_current(previous);
    // After a failure the object still exists and still has to be deleted by the caller.
    return prepared;
}

void Gl11Present()
{
    // Between glBegin and glEnd this does nothing and, unlike ForStateChange, records no error.
    if (Current && !Current->pipeline.InsideBeginEnd())
        Flush(*Current);
}

void Gl11DrawingBufferSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    // With no current context both sizes stay 0.
    if (Current)
        emscripten_webgl_get_drawing_buffer_size(Current->handle, width, height);
}

extern "C" {

// --- matrices ----------------------------------------------------------------

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    // None of the matrix calls draws the batch first: vertices already in it were transformed
    // before they got there, so a new matrix affects only later ones.
    if (Current)
        Current->pipeline.MatrixMode(mode);
}

void GLAPIENTRY glLoadIdentity(void)
{
    if (Current)
        Current->pipeline.LoadIdentity();
}

void GLAPIENTRY glPushMatrix(void)
{
    if (Current)
        Current->pipeline.PushMatrix();
}

void GLAPIENTRY glPopMatrix(void)
{
    if (Current)
        Current->pipeline.PopMatrix();
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (Current)
        Current->pipeline.MultiplyBy(TranslationMatrix(x, y, z));
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    if (Current)
        Current->pipeline.MultiplyBy(ScaleMatrix(x, y, z));
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (Current)
        Current->pipeline.MultiplyBy(RotationMatrix(angle, x, y, z));
}

void GLAPIENTRY glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
                          GLdouble farVal)
{
    if (!Current)
        return;
    // GL requires both distances to be positive, and equal opposite planes would make the
    // projection divide by zero. The matrix stays as it was after the error.
    if (nearVal <= 0.0 || farVal <= 0.0 || left == right || bottom == top || nearVal == farVal)
        return Current->pipeline.RecordError(GL_INVALID_VALUE);
    Current->pipeline.MultiplyBy(FrustumMatrix(float(left), float(right), float(bottom), float(top),
                                               float(nearVal), float(farVal)));
}

// --- immediate mode ------------------------------------------------------------

void GLAPIENTRY glBegin(GLenum mode)
{
    if (Current)
        Current->pipeline.Begin(mode);
}

void GLAPIENTRY glEnd(void)
{
    if (!Current)
        return;
    // The size is checked only once the primitive has ended, so a draw never splits one. A batch
    // can therefore pass the limit of 98304 vertices by the length of its last primitive.
    Current->pipeline.End();
    if (Current->pipeline.Batch().size() >= BatchFlushVertices)
        Flush(*Current);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (Current)
        Current->pipeline.Vertex(x, y, z);
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    // Texture coordinates and colours travel with each vertex, so changing them does not force a
    // draw.
    if (Current)
        Current->pipeline.TexCoord(s, t);
}

void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    if (Current)
        Current->pipeline.Colour(r, g, b, a);
}

// --- state ---------------------------------------------------------------------

void GLAPIENTRY glEnable(GLenum cap)
{
    SetCapability(cap, true);
}

void GLAPIENTRY glDisable(GLenum cap)
{
    SetCapability(cap, false);
}

void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
{
    // A repeated pair returns before ForStateChange and so does not break up the batch. Inside
    // glBegin/glEnd the call goes on, so that the error is recorded even for a repeated pair.
    if (Current && Current->blendSource == source && Current->blendDestination == destination &&
        !Current->pipeline.InsideBeginEnd())
        return;
    Gl11Context* c = ForStateChange();
    if (!c)
        return;
    c->blendSource = source;
    c->blendDestination = destination;
    emscripten_glBlendFunc(source, destination);
}

void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    // Only a later glClear uses this colour, so the held triangles need not be drawn first.
    if (Current)
        emscripten_glClearColor(r, g, b, a);
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    // Triangles issued before the clear are drawn first and then wiped, as the order of calls
    // demands. Bits WebGL does not know, such as the accumulation buffer's, are masked off because
    // they would make it reject the whole clear.
    if (ForStateChange())
        emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // The viewport is applied at the draw, so triangles collected under the old one have to go out
    // before it changes.
    if (ForStateChange())
        emscripten_glViewport(x, y, width, height);
}

void GLAPIENTRY glPixelStorei(GLenum pname, GLint param)
{
    // The alignment is only remembered here; RowBytes applies it when the caller's memory is read
    // or written.
    Gl11Context* c = ForStateChange();
    if (!c)
        return;
    if (pname != GL_UNPACK_ALIGNMENT && pname != GL_PACK_ALIGNMENT)
        return c->pipeline.RecordError(GL_INVALID_ENUM);
    if (!ValidAlignment(param))
        return c->pipeline.RecordError(GL_INVALID_VALUE);
    (pname == GL_UNPACK_ALIGNMENT ? c->unpackAlignment : c->packAlignment) = param;
}

void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* data)
{
    // Queries change nothing, so the batch stays as it is. Apart from the viewport the answers
    // come from the layer's own state, without a round trip to WebGL.
    if (!Current || !data)
        return;
    switch (pname) {
    case GL_UNPACK_ALIGNMENT:
        *data = Current->unpackAlignment;
        break;
    case GL_PACK_ALIGNMENT:
        *data = Current->packAlignment;
        break;
    case GL_MAX_TEXTURE_SIZE:
        *data = Current->maxTextureSize;
        break;
    case GL_MATRIX_MODE:
        *data = GLint(Current->pipeline.CurrentMatrixMode());
        break;
    case TextureBinding2D:
        *data = GLint(Current->boundTexture);
        break;
    case GL_VIEWPORT:
        // Writes four integers: x, y, width and height.
        emscripten_glGetIntegerv(GL_VIEWPORT, data);
        break;
    default:
        Current->pipeline.RecordError(GL_INVALID_ENUM);
    }
}

void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* data)
{
    // The caller's array needs room for a whole matrix, or for four floats when the colour is
    // asked for.
    if (!Current || !data)
        return;
    switch (pname) {
    case GL_MODELVIEW_MATRIX:
        std::memcpy(data, Current->pipeline.Top(ff::Modelview).m, sizeof(Matrix4));
        break;
    case GL_PROJECTION_MATRIX:
        std::memcpy(data, Current->pipeline.Top(ff::Projection).m, sizeof(Matrix4));
        break;
    case GL_CURRENT_COLOR:
        std::memcpy(data, Current->pipeline.CurrentColour(), 4 * sizeof(float));
        break;
    default:
        Current->pipeline.RecordError(GL_INVALID_ENUM);
    }
}

GLenum GLAPIENTRY glGetError(void)
{
    if (!Current)
        return GL_NO_ERROR;
    // Both sources are read on every call; when each has an error, the layer's own is the one
    // returned.
    const GLenum own = Current->pipeline.TakeError();
    const GLenum webgl = emscripten_glGetError();
    return own != GL_NO_ERROR ? own : webgl;
}

void GLAPIENTRY glFlush(void)
{
    // Triangles still held here are unknown to WebGL, so they are handed over before it is told to
    // flush.
    if (ForStateChange())
        emscripten_glFlush();
}

void GLAPIENTRY glFinish(void)
{
    if (ForStateChange())
        emscripten_glFinish();
}

void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels)
{
    // Drawing the batch first lets the caller read back what it has just drawn.
    Gl11Context* c = ForStateChange();
    if (!c)
        return;
    const int channels = ChannelsOfFormat(format);
    if (!channels || type != GL_UNSIGNED_BYTE)
        return c->pipeline.RecordError(GL_INVALID_ENUM);
    // Checked before the sizes are cast, since a negative one would turn into a huge unsigned
    // count.
    if (width < 0 || height < 0)
        return c->pipeline.RecordError(GL_INVALID_VALUE);
    // WebGL reads RGBA bytes only; other layouts are made from that.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 1);
    emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // WebGL's rows are tight while the caller's follow its pack alignment. For RGB five pixels
    // wide with alignment 4, pixel (1, 1) is read from byte 24 and written to byte 16 + 3 = 19.
    const size_t row = RowBytes(width, channels, c->packAlignment);
    uint8_t* out = static_cast<uint8_t*>(pixels);
    // Only the first channels of each pixel are copied, which drops alpha for RGB; padding bytes
    // at the ends of rows are left untouched.
    for (GLsizei j = 0; j < height; ++j)
        for (GLsizei i = 0; i < width; ++i)
            std::memcpy(out + size_t(j) * row + size_t(i) * size_t(channels), &rgba[(size_t(j) * size_t(width) + size_t(i)) * 4],
                        size_t(channels));
}

// --- textures ------------------------------------------------------------------

void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures)
{
    if (!Current)
        return;
    if (n < 0)
        return Current->pipeline.RecordError(GL_INVALID_VALUE);
    // A new name is not in filledTextures, so binding it draws untextured until a picture is
    // uploaded.
    emscripten_glGenTextures(n, textures);
}

void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint* textures)
{
    // The held triangles may use one of these textures, so they are drawn while it still exists.
    Gl11Context* c = ForStateChange();
    if (!c)
        return;
    if (n < 0)
        return c->pipeline.RecordError(GL_INVALID_VALUE);
    for (GLsizei i = 0; i < n; ++i) {
        // WebGL may hand the same name out again; left in the set, it would count as filled before
        // it has a picture.
        c->filledTextures.erase(textures[i]);
        // GL falls back to texture 0 when the bound one is deleted, and the record has to follow
        // or a later bind of a reused name would be skipped.
        if (c->boundTexture == textures[i])
            c->boundTexture = 0;
    }
    emscripten_glDeleteTextures(n, textures);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    // Binding the same texture again costs nothing and leaves the batch whole, so a run of
    // primitives with one texture stays a single draw.
    if (Current && Current->boundTexture == texture && target == GL_TEXTURE_2D &&
        !Current->pipeline.InsideBeginEnd())
        return;
    Gl11Context* c = ForStateChange();
    if (!c)
        return;
    if (target != GL_TEXTURE_2D)
        return c->pipeline.RecordError(GL_INVALID_ENUM);
    c->boundTexture = texture;
    emscripten_glBindTexture(GL_TEXTURE_2D, texture);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    // Filters and wrapping apply when a texture is sampled, so held triangles are drawn with the
    // old settings first.
    if (ForStateChange())
        emscripten_glTexParameteri(target, pname, param);
}

GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, const void* data)
{
    // Triangles waiting to be drawn may still need the texture's old picture, so they go out
    // before the upload.
    Gl11Context* c = ForStateChange();
    if (!c)
        return GLU_INVALID_OPERATION;
    const int channels = ChannelsOfFormat(format);
    const int storedChannels = ChannelsOfInternalFormat(internalFormat);
    // Bad arguments are reported through the return value, as GLU does, and not recorded for
    // glGetError.
    if (target != GL_TEXTURE_2D || !channels || type != GL_UNSIGNED_BYTE)
        return GLU_INVALID_ENUM;
    if (!storedChannels || width < 1 || height < 1 || !data)
        return GLU_INVALID_VALUE;
    // The caller's rows are padded to its unpack alignment; the chain built from them has no
    // padding.
    const size_t row = RowBytes(width, channels, c->unpackAlignment);
    const std::vector<MipmapLevel> chain = BuildMipmapChain(static_cast<const uint8_t*>(data), width, height,
                                                            channels, int(row), c->maxTextureSize);
    // WebGL 1 requires the internal format to equal the format of the data, so the texels are
    // converted to the stored channel count before upload.
    const GLenum storedFormat = storedChannels == 3 ? GL_RGB : GL_RGBA;
    // Every level down to 1x1 is sent, because a mipmapping filter needs the complete chain.
    for (size_t level = 0; level < chain.size(); ++level) {
        const std::vector<uint8_t> texels = WithChannels(chain[level].texels, channels, storedChannels);
        emscripten_glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(storedFormat), chain[level].width,
                                chain[level].height, 0, storedFormat, GL_UNSIGNED_BYTE, texels.data());
    }
    // From now on Flush draws this texture. Name 0 is kept out so that having nothing bound still
    // means untextured.
    if (c->boundTexture != 0)
        c->filledTextures.insert(c->boundTexture);
    return 0;
}

// Returns static text the caller must not free, or nullptr for a code not listed. GL's and GLU's
// codes for the same error share one text.
const GLubyte* GLAPIENTRY gluErrorString(GLenum error)
{
    const char* text = nullptr;
    switch (error) {
    case GL_NO_ERROR:
        text = "no error";
        break;
    case GL_INVALID_ENUM:
    case GLU_INVALID_ENUM:
        text = "invalid enumerant";
        break;
    case GL_INVALID_VALUE:
    case GLU_INVALID_VALUE:
        text = "invalid value";
        break;
    case GL_INVALID_OPERATION:
    case GLU_INVALID_OPERATION:
        text = "invalid operation";
        break;
    case GL_STACK_OVERFLOW:
        text = "stack overflow";
        break;
    case GL_STACK_UNDERFLOW:
        text = "stack underflow";
        break;
    case GL_OUT_OF_MEMORY:
    case GLU_OUT_OF_MEMORY:
        text = "out of memory";
        break;
    }
    return reinterpret_cast<const GLubyte*>(text);
}

} // extern "C"
