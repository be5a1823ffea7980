// Capturing the scene's quads from the card's records, with the corner and
// opacity arithmetic of the billboard and trail code, and drawing them back.
#include "FloorDraw.h"

#include "Billboard.h"
#include "Scene.h"
#include "Texture.h"

namespace {

// Freezes one frame of the card's scene as plain quads and replays them, to give a cost floor for
// drawing. Capture turns sprites, star layers and live bursts into groups that share a texture and
// blend mode, with corners and colours already computed. Draw then only sends those values, using
// whatever view matrices are current. CountFeedback runs a draw function in GL's feedback mode, so
// that two ways of drawing can be compared by the geometry they produce.
const GLfloat StripTexCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Sprites are sent as GL_QUADS, whose corners go round the edge; the strip order above zigzags
// instead. Each table must match the order in which its corners are stored.
const GLfloat SpriteTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

void StoreCorner(FloorQuad& quad, int i, Vec3 p)
{
    quad.corner[i][0] = p.x;
    quad.corner[i][1] = p.y;
    quad.corner[i][2] = p.z;
}

// The card's billboard axes while Capture runs.
BillboardAxes Axes;

// Corners go lower left, lower right, upper left, upper right, as a triangle strip needs. With
// right (1,0,0), up (0,1,0), a centre at the origin and halfSize 2, they run from (-2,-2,0) to
// (2,2,0). Axes must be set before this is called.
void AddBillboard(FloorGroup& group, Vec3 centre, float halfSize, Vec3 colour, float alpha)
{
    const Vec3 right = Axes.right;
    const Vec3 up = Axes.up;
    FloorQuad quad;
    quad.colour[0] = colour.x;
    quad.colour[1] = colour.y;
    quad.colour[2] = colour.z;
    quad.colour[3] = alpha;
    StoreCorner(quad, 0, centre + ((-right) - up) * halfSize);
    StoreCorner(quad, 1, centre + (right - up) * halfSize);
    StoreCorner(quad, 2, centre + ((-right) + up) * halfSize);
    StoreCorner(quad, 3, centre + (right + up) * halfSize);
    group.quads.push_back(quad);
}

void AddParticle(FloorGroup& group, const TrailParticle& particle)
{
    const int32_t n = particle.historyCount;
    if (n > 0) {
        // Trail copies fade evenly and go out faintest first, before the particle itself. With 3
        // history entries the step is 0.25, so history[2], [1] and [0] get 0.25, 0.5 and 0.75 of
        // the particle's alpha.
        const float step = 1.0f / float(n + 1);
        for (int32_t k = n; k >= 1; --k) {
            const float alpha = static_cast<float>((1.0 - double(k) * double(step)) * double(particle.alpha));
            AddBillboard(group, particle.history[k - 1], particle.halfSize, particle.colour, alpha);
        }
    }
    AddBillboard(group, particle.position, particle.halfSize, particle.colour, particle.alpha);
}

FloorGroup LayerGroup(const StarLayer& layer, GLuint texture)
{
    FloorGroup group;
    group.texture = texture;
    group.texCoords = StripTexCoords;
    for (const FallingStar& star : layer)
        AddParticle(group, star.particle);
    return group;
}

} // namespace

void FloorScene::Capture(const Card& card)
{
    groups.clear();
    Axes = card.axes;

    FloorGroup sprites;
    sprites.texture = card.textures.sprite;
    sprites.alphaBlend = true;
    sprites.primitive = GL_QUADS;
    sprites.texCoords = SpriteTexCoords;
    const float spinAngle = card.scene.SceneTime * 30.0f;
    static const GLfloat axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const TumblingSprite& sprite : card.scene.sprites) {
        // The sprite's own translate and turn, taken from GL once here so
        // the loop below sends world positions with no matrix work at all.
        GLfloat m[16];
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(sprite.position.x, sprite.position.y, sprite.position.z);
        const float angle = (spinAngle + sprite.phase) * sprite.direction;
        const GLfloat* axis = axes[sprite.axis >= 0 && sprite.axis < 3 ? sprite.axis : 2];
        glRotatef(angle, axis[0], axis[1], axis[2]);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        glPopMatrix();
        const float h = sprite.halfSize;
        const float local[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
        FloorQuad quad;
        quad.colour[0] = quad.colour[1] = quad.colour[2] = quad.colour[3] = 1.0f;
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < 3; ++r)
                quad.corner[i][r] = m[r] * local[i][0] + m[4 + r] * local[i][1] + m[12 + r];
        sprites.quads.push_back(quad);
    }
    groups.push_back(std::move(sprites));

    for (const StarLayer& layer : card.scene.layers)
        groups.push_back(LayerGroup(layer, card.textures.*layer.row.texture));

    FloorGroup bursts;
    bursts.texture = card.textures.star1;
    bursts.texCoords = StripTexCoords;
    for (const FireworkBurst& burst : card.scene.bursts) {
        if (!(burst.age < burst.lifetime))
            continue;
        for (int32_t i = 0; i < burst.sparkCount; ++i)
            AddParticle(bursts, burst.sparks[size_t(i)].particle);
    }
    groups.push_back(std::move(bursts));
}

void FloorScene::Draw() const
{
    for (const FloorGroup& group : groups) {
        // GL_ONE keeps what is in the buffer and adds to it, while the sprites' factor lets them
        // cover it.
        glBlendFunc(GL_SRC_ALPHA, group.alphaBlend ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        glBindTexture(GL_TEXTURE_2D, group.texture);
        for (const FloorQuad& quad : group.quads) {
            glColor4fv(quad.colour);
            glBegin(group.primitive);
            for (int i = 0; i < 4; ++i) {
                glTexCoord2fv(group.texCoords[i]);
                glVertex3fv(quad.corner[i]);
            }
            glEnd();
        }
    }
}

int64_t FloorScene::QuadCount() const
{
    int64_t count = 0;
    for (const FloorGroup& group : groups)
        count += int64_t(group.quads.size());
    return count;
}

FeedbackCount CountFeedback(void (*draw)(const void*), const void* what)
{
    FeedbackCount count;
    std::vector<GLfloat> buffer(size_t(1) << 22);
    // The buffer has to be given to GL before feedback mode is entered.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw(what);
    // Leaving feedback mode returns the number of floats written, or a negative value if they did
    // not fit; the counts then stay 0.
    const GLint used = glRenderMode(GL_RENDER);
    if (used < 0) {
        count.overflowed = true;
        return count;
    }
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            // GL_3D stores only x, y and z per vertex, so a triangle takes 11 floats: token, count
            // and 9 coordinates. The count is taken after clipping, so it can differ from the
            // vertices sent.
            const GLint n = GLint(buffer[size_t(i++)]);
            count.primitives += 1;
            count.vertices += n;
            i += n * 3;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            // Other records are stepped over uncounted, each by its own length, so that the next
            // read lands on a token: one vertex here, two for a line, one value for a
            // pass-through.
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        }
    }
    return count;
}
