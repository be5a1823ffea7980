// Camera-facing squares for stars and sparks. The axes come from the view
// matrix saved at start-up rather than from a glGet per call: billboards are
// drawn thousands of times a frame and must not query the context.
#include "Billboard.h"

#include <GL/gl.h>

float SavedViewMatrix[16];

void DrawBillboard(Vec3 centre, float halfSize)
{
    // Rows of the upper-left 3x3 block, used unnormalised: the view's
    // horizontal scale shows in the billboard's width on purpose.
    const float* m = SavedViewMatrix;
    const Vec3 right(m[0], m[4], m[8]);
    const Vec3 up(m[1], m[5], m[9]);

    const Vec3 lowerLeft = centre + ((-right) - up) * halfSize;
    const Vec3 lowerRight = centre + (right - up) * halfSize;
    const Vec3 upperLeft = centre + ((-right) + up) * halfSize;
    const Vec3 upperRight = centre + (right + up) * halfSize;

    // Strip order LL, LR, UL, UR covers the square with two triangles; t = 0,
    // the first stored texture row, runs along the lower edge.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(lowerLeft.x, lowerLeft.y, lowerLeft.z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(lowerRight.x, lowerRight.y, lowerRight.z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(upperLeft.x, upperLeft.y, upperLeft.z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(upperRight.x, upperRight.y, upperRight.z);
    glEnd();
}
