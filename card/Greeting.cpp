// The greeting is placed in the viewport's own coordinates (identity
// matrices), so the fixed view's stretch never squashes its letters: only
// its size in pixels decides its shape.
#include "Greeting.h"

#include <algorithm>

namespace {

constexpr double MostOfTheWidth = 0.8;
constexpr double PartOfTheHeight = 0.3;
constexpr double CentreHeight = 0.55;

} // namespace

float GreetingOpacity(float secondsShown)
{
    const double into = (double(secondsShown) - double(GreetingDelaySeconds)) / double(GreetingFadeSeconds);
    return static_cast<float>(std::clamp(into, 0.0, 1.0));
}

GreetingPlace PlaceGreeting(PictureSize pictureSize, int viewportWidth, int viewportHeight)
{
    if (pictureSize.width == 0 || pictureSize.height == 0 || viewportWidth <= 0 || viewportHeight <= 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const double aspect = double(pictureSize.width) / double(pictureSize.height);
    const double width = double(viewportWidth);
    const double height = double(viewportHeight);
    // In pixels: as wide as allowed, unless that would make it too tall.
    const double pixelsWide = std::min(MostOfTheWidth * width, PartOfTheHeight * height * aspect);
    const double pixelsHigh = pixelsWide / aspect;
    // Two units of device coordinates span the viewport.
    const double halfWide = pixelsWide / width;
    const double halfHigh = pixelsHigh / height;
    return {static_cast<float>(-halfWide), static_cast<float>(halfWide), static_cast<float>(CentreHeight - halfHigh),
            static_cast<float>(CentreHeight + halfHigh)};
}

void DrawGreeting(GLuint texture, PictureSize pictureSize, float secondsShown)
{
    const float opacity = GreetingOpacity(secondsShown);
    if (texture == 0 || opacity <= 0.0f)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GreetingPlace place = PlaceGreeting(pictureSize, viewport[2], viewport[3]);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTexture(texture);
    glColor4f(1.0f, 1.0f, 1.0f, opacity);
    // t = 0, the first stored row, is the picture's bottom.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(place.left, place.bottom, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(place.right, place.bottom, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(place.left, place.top, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(place.right, place.top, 0.0f);
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
