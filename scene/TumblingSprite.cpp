// Tumbling sprites: they fall through the near layer's box and turn about
// their own axis by an angle that comes from the scene clock alone.
#include "TumblingSprite.h"

#include <GL/gl.h>

#include "Random.h"

namespace {

constexpr float SpriteHalfWidth = 2.5f;
constexpr float SpriteHalfHeight = 2.0f;

// Picks size, axis, phase and sense of rotation from the random sequence, in
// this order, at the start and at every re-entry.
void PickSpriteSizeAndSpin(TumblingSprite& sprite)
{
    sprite.halfSize = RandomInRange(0.1f, 0.25f);
    sprite.axis = RandInt() % 3;
    sprite.phase = RandomInRange(-180.0f, 180.0f);
    // RandInt is never negative, so the remainder is 0 or 1.
    sprite.direction = RandInt() % 2 == 0 ? 1.0f : -1.0f;
}

}  // namespace

void PlaceSprite(TumblingSprite& sprite)
{
    const float y = RandomInRange(-SpriteHalfHeight, SpriteHalfHeight);
    const float x = RandomInRange(-SpriteHalfWidth, SpriteHalfWidth);
    sprite.position = Vec3(x, y, 0.0f);
    PickSpriteSizeAndSpin(sprite);
}

void RespawnSprite(TumblingSprite& sprite)
{
    const float x = RandomInRange(-SpriteHalfWidth, SpriteHalfWidth);
    sprite.position = Vec3(x, SpriteHalfHeight, 0.0f);
    PickSpriteSizeAndSpin(sprite);
}

void UpdateSprite(TumblingSprite& sprite, float fallStep)
{
    sprite.position.y = sprite.position.y - fallStep;
    if (sprite.position.y < -SpriteHalfHeight) {
        RespawnSprite(sprite);
    }
}

void DrawSprite(const TumblingSprite& sprite, float spinAngle)
{
    glPushMatrix();
    glTranslatef(sprite.position.x, sprite.position.y, sprite.position.z);
    glPushMatrix();
    const float angle = (spinAngle + sprite.phase) * sprite.direction;
    glRotatef(angle, sprite.axis == 0 ? 1.0f : 0.0f, sprite.axis == 1 ? 1.0f : 0.0f,
              sprite.axis == 2 ? 1.0f : 0.0f);
    // White at full opacity: the texture's own colours and alpha show as they are.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float h = sprite.halfSize;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-h, -h, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-h, h, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(h, h, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(h, -h, 0.0f);
    glEnd();
    glPopMatrix();
    glPopMatrix();
}
