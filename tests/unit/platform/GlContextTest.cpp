// The pixel format, WGL and swap calls on the headless backend's real Mesa
// context: the order the shell uses them in, the viewport OpenGL sets at the
// first bind, the swap count and hook, and a whole frame loop ended by an
// Escape injected after a chosen frame.
#include "HeadlessControl.h"
#include "HeadlessTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

class GlContext : public HeadlessTest {};

TEST_F(GlContext, ThePixelFormatIsChosenAndSetOnce)
{
    HWND hwnd = CreateTestWindow(32, 16);
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    PIXELFORMATDESCRIPTOR pfd = CardRequest();
    EXPECT_EQ(pfd.dwFlags, 0x25u);
    // No context before the window has a pixel format.
    EXPECT_EQ(wglCreateContext(dc), nullptr);
    int format = ChoosePixelFormat(dc, &pfd);
    EXPECT_GT(format, 0);
    EXPECT_FALSE(SetPixelFormat(dc, format + 1, &pfd));
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_FALSE(SetPixelFormat(dc, format, &pfd));

    PIXELFORMATDESCRIPTOR bad = pfd;
    bad.nSize = 36;
    EXPECT_EQ(ChoosePixelFormat(dc, &bad), 0);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

TEST_F(GlContext, AContextIsCurrentFromMakeCurrentUntilReleasedAndHasTheWindowsViewport)
{
    HeadlessSetScreenSize(320, 200);
    HWND hwnd = CreateTestWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd = CardRequest();
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC rc = wglCreateContext(dc);
    ASSERT_NE(rc, nullptr);
    std::vector<unsigned char> pixels;
    EXPECT_FALSE(HeadlessReadPixels(0, 0, 1, 1, &pixels)) << "created contexts are not current yet";

    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    GLint depthBits = -1, stencilBits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, 0);
    EXPECT_EQ(stencilBits, 0);

    // Fixed-function drawing works: the card's clear colour and a quad.
    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(-1.0f, 0.0f);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(HeadlessReadPixels(0, 0, 320, 200, &pixels));
    const unsigned char* topRight = &pixels[(199 * 320 + 319) * 4];
    EXPECT_EQ(topRight[0], 0);
    EXPECT_EQ(topRight[1], 0);
    EXPECT_EQ(topRight[2], 51);
    EXPECT_EQ(topRight[3], 0);
    EXPECT_EQ(pixels[0], 255);  // bottom left is inside the quad
    EXPECT_EQ(pixels[2], 0);

    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(HeadlessSwapCount(), 1u);

    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(HeadlessReadPixels(0, 0, 1, 1, &pixels));
    EXPECT_TRUE(wglDeleteContext(rc));
    EXPECT_FALSE(wglDeleteContext(rc));
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

// The card's loop in miniature: frames that never validate, Escape sent as
// WM_CLOSE, teardown on WM_DESTROY. Escape injected after frame N is
// handled before any further frame.
TEST_F(GlContext, EscapeInjectedAfterAFrameEndsTheLoopBeforeTheNextFrame)
{
    static HDC dc = nullptr;
    static HGLRC rc = nullptr;
    HWND hwnd = nullptr;
    Behaviour.onMessage = [&](HWND h, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_CREATE) {
            dc = GetDC(h);
            PIXELFORMATDESCRIPTOR pfd = CardRequest();
            SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
            rc = wglCreateContext(dc);
            wglMakeCurrent(dc, rc);
        } else if (message == WM_PAINT) {
            glClear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(dc);
        } else if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            SendMessageA(h, WM_CLOSE, 0, 0);
        } else if (message == WM_DESTROY) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(rc);
            ReleaseDC(h, dc);
        }
    };
    std::vector<unsigned> hookCalls;
    HeadlessSetSwapHook([&](unsigned index) {
        hookCalls.push_back(index);
        if (index == 5)
            HeadlessInjectKeyDown(nullptr, VK_ESCAPE, false);
        if (index == 2)
            HeadlessInjectKeyDown(nullptr, 'Q', true);
        if (index == 50) {
            ADD_FAILURE() << "Escape did not end the loop";
            PostQuitMessage(1);
        }
    });
    hwnd = CreateTestWindow(64, 64);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);
    EXPECT_EQ(HeadlessSwapCount(), 1u);
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(HeadlessSwapCount(), 5u);
    EXPECT_EQ(hookCalls, (std::vector<unsigned>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(HeadlessWindows().empty());
    EXPECT_EQ(CountReceived(WM_DESTROY), 1u);
}

}  // namespace
