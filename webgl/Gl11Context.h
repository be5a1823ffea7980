// The contexts of the GL 1.1 layer over WebGL 1. The GL 1.1 functions
// themselves (glBegin, glBindTexture, gluBuild2DMipmaps, ...) are declared
// by <GL/gl.h> and <GL/glu.h> and act on the current context.
#pragma once

struct Gl11Context;

// A WebGL 1 context on the canvas that the selector `canvas` finds, with no alpha, depth or stencil buffer and no
// antialiasing; the viewport starts as the canvas's drawing buffer.
// nullptr when the browser gives no WebGL context.
Gl11Context* Gl11CreateContext(const char* canvas);
// nullptr releases the current context. False when the context is gone.
bool Gl11MakeCurrent(Gl11Context* context);
void Gl11DeleteContext(Gl11Context* context);
// After the browser restored a lost context: everything made on it is gone,
// so the layer's own program and buffer are made again and its state is
// GL 1.1's initial one (no texture bound, texturing and blending off). The
// caller then sets its own state and uploads its textures again; the names
// it had are forgotten, not deleted. False when the context cannot be
// prepared.
bool Gl11RestoreContext(Gl11Context* context);
// Draws whatever the current context still holds back; the browser shows
// the picture once the program gives way to it.
void Gl11Present();
// The size of the current context's drawing buffer.
void Gl11DrawingBufferSize(int* width, int* height);
