// Camera-facing squares for stars and sparks. The axes come from the view
// matrix saved at start-up rather than from a glGet per call: billboards are
// drawn thousands of times a frame and must not query the context.
#include "Billboard.h"

#include <GL/gl.h>

BillboardAxes AxesOf(const float (&savedViewMatrix)[16])
{
    const float* m = savedViewMatrix;
    return {Vec3(m[0], m[4], m[8]), Vec3(m[1], m[5], m[9])};
}

void DrawBillboard(const BillboardAxes& axes, Vec3 centre, float halfSize)
{
    const Vec3 right = axes.right;
    const Vec3 up = axes.up;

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
