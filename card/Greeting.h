// The sender's greeting: an optional picture drawn in front of everything,
// centred in the upper part of the screen with its proportions kept, fading
// in shortly after the card starts. The text was drawn into the picture when
// the card was made, so no font code runs here.
#pragma once

#include <GL/gl.h>

#include "Texture.h"

// Seconds after the start before the greeting shows, and how long it takes
// to come in fully.
constexpr float GreetingDelaySeconds = 1.0f;
constexpr float GreetingFadeSeconds = 1.0f;

// Its opacity secondsShown after the start: 0 until the delay has passed,
// then rising evenly to 1 over the fade. Formed in double, rounded once.
float GreetingOpacity(float secondsShown);

// Where it goes, in normalised device coordinates (-1..1 across the
// viewport), for a picture of pictureSize on a viewport of width x height
// pixels: at most 80% of the width and 30% of the height, proportions kept
// in pixels, centred at 55% of the way up from the middle.
struct GreetingPlace {
    float left, right, bottom, top;
};
GreetingPlace PlaceGreeting(PictureSize pictureSize, int viewportWidth, int viewportHeight);

// Draws it over whatever is in the buffer, with alpha blending, leaving both
// matrices and the matrix mode (model-view) as it found them. Sets the
// blend function and binds the texture; DrawScene sets both again.
void DrawGreeting(GLuint texture, PictureSize pictureSize, float secondsShown);
