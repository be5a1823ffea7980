// The problems that keep the card from starting or going on, named once for
// every shell, as sokol_app names its log items: a shell says which step
// failed (and the platform's reason, when it gives one) and shows the
// sentence in a box with the caption ProblemCaption. The pictures' problems
// are the loader's own sentences (CardPictures.h, PictureFolder.h).
#pragma once

#include <string>

// The caption of every box that tells the person why the card stops.
constexpr const char* ProblemCaption = "Error";

enum class StartupProblem {
    WindowClassNotRegistered, // the Windows program's class
    NoWindow,
    // The steps of binding OpenGL to the window, in their order.
    NoPixelFormat,
    PixelFormatNotSet,
    NoRenderingContext,
    ContextNotCurrent,
    // A page's WebGL context taken away while it plays.
    LostContextNeverBack,
    LostContextUnusable,
};

// The sentence to show: the OpenGL steps as "The card cannot start OpenGL on
// this display: <step>." with "\nReason: <reason>" after it when the
// platform gave a reason; the others as they are (a reason is not shown).
std::string StartupProblemText(StartupProblem problem, const std::string& reason = "");
