// The one fixed view of the card: OpenGL state, projection and model-view,
// set once after the rendering context is made current.
#pragma once

// Enables 2D texturing and blending, sets the frustum and the model-view
// transform, and reads the model-view matrix back into savedViewMatrix.
// widthShare is the frustum's width as a share of the card's own (see
// SetViewWidth).
void SetupView(float (&savedViewMatrix)[16], double widthShare = 1.0);

// The projection alone: the card's frustum, its width times widthShare (1 is
// the card's square frustum; less narrows what is seen from left to right
// and leaves the top and bottom where they are). Leaves the model-view
// matrix current.
void SetViewWidth(double widthShare);
