// A real OpenGL compatibility context without a display: EGL on Mesa's
// surfaceless platform with a pbuffer of the requested size. Tests and the
// headless tools draw into it with the same fixed-function calls as the card.
#pragma once

#include <string>

class OffscreenGL {
public:
    OffscreenGL(int width, int height);
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool ok_ = false;
    std::string error_;
};
