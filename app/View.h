// The one fixed view of the card: OpenGL state, projection and model-view,
// set once after the rendering context is made current. Shared with the
// headless renderer so both draw through exactly the same view.
#pragma once

// Enables 2D texturing and blending, sets the frustum and the model-view
// transform, and reads the model-view matrix back into SavedViewMatrix.
void SetupView();
