// The card's view. Nothing else in the card sets a matrix or the viewport:
// the viewport is the one the shell gives the window (on the desktop, the
// one OpenGL gives it when the context is first made current), so the
// square frustum is stretched over the whole screen.
#include "CardView.h"

#include <GL/gl.h>

void SetViewWidth(double widthShare)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-widthShare, widthShare, -1.0, 1.0, 3.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

void SetupView(float (&savedViewMatrix)[16], double widthShare)
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);

    SetViewWidth(widthShare);

    // Scene point (x, y, z) lands at eye position (0.8x, y, z - 5).
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glScalef(0.8f, 1.0f, 1.0f);

    // The billboards take their right and up axes from this copy.
    glGetFloatv(GL_MODELVIEW_MATRIX, savedViewMatrix);
}
