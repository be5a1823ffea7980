// Trail particles: a bounded, newest-first history shifted in place, and a
// draw that fades the trail in equal opacity steps up to the head.
#include "TrailParticle.h"

#include <GL/gl.h>

#include "Billboard.h"

void TrailParticle::Init(int32_t capacity, Vec3 start)
{
    historyCapacity = capacity;
    history.reset(new Vec3[static_cast<size_t>(capacity > 0 ? capacity : 0)]);
    position = start;
    historyCount = 0;
}

void TrailParticle::SetColour(Vec3 newColour)
{
    colour = newColour;
}

void TrailParticle::SetAlpha(float newAlpha)
{
    alpha = newAlpha;
}

void TrailParticle::SetHalfSize(float newHalfSize)
{
    halfSize = newHalfSize;
}

void TrailParticle::MoveTo(Vec3 target)
{
    PushHistory();
    position = target;
}

void TrailParticle::PushHistory()
{
    if (historyCapacity <= 0) {
        return;  // released or never initialised: nothing to write into
    }
    // Oldest first, so every entry is copied before it is overwritten; the
    // entry in the last slot of a full history simply drops out.
    for (int32_t i = historyCount - 1; i >= 0; --i) {
        if (i < historyCapacity - 1) {
            history[i + 1] = history[i];
        }
    }
    history[0] = position;
    if (historyCount < historyCapacity) {
        ++historyCount;
    }
}

void TrailParticle::ClearHistory()
{
    historyCount = 0;
}

void TrailParticle::Draw(const BillboardAxes& axes) const
{
    const int32_t n = historyCount;
    if (n > 0) {
        const float step = 1.0f / static_cast<float>(n + 1);
        for (int32_t k = n; k >= 1; --k) {
            const float fade = static_cast<float>(
                (1.0 - static_cast<double>(k) * static_cast<double>(step)) * static_cast<double>(alpha));
            glColor4f(colour.x, colour.y, colour.z, fade);
            DrawBillboard(axes, history[k - 1], halfSize);
        }
    }
    glColor4f(colour.x, colour.y, colour.z, alpha);
    DrawBillboard(axes, position, halfSize);
}

void TrailParticle::ReleaseHistory()
{
    history.reset();
    historyCapacity = 0;
    historyCount = 0;
}
