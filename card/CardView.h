// The one fixed view of the card: OpenGL state, projection and model-view,
// set once after the rendering context is made current.
#pragma once

// Enables 2D texturing and blending, sets the frustum and the model-view
// transform, and reads the model-view matrix back into savedViewMatrix.
void SetupView(float (&savedViewMatrix)[16]);
