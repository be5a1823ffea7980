// The sentences of the start-up problems every shell shows, word for word:
// the OpenGL steps with the platform's reason when there is one, the others
// as they stand.
#include <gtest/gtest.h>

#include "StartupProblems.h"

namespace {

TEST(StartupProblems, EachProblemSaysItsOwnSentence)
{
    struct Case {
        StartupProblem problem;
        const char* reason;
        const char* text;
    };
    const Case cases[] = {
        {StartupProblem::WindowClassNotRegistered, "", "Could not register Window Class!"},
        {StartupProblem::NoWindow, "The system is out of memory.", "Could not create the window of the card."},
        {StartupProblem::NoPixelFormat, "",
         "The card cannot start OpenGL on this display: no double-buffered RGBA pixel format is offered for its "
         "window."},
        {StartupProblem::PixelFormatNotSet, "The handle is invalid.",
         "The card cannot start OpenGL on this display: the pixel format of its window cannot be set.\n"
         "Reason: The handle is invalid."},
        {StartupProblem::NoRenderingContext, "This browser gives the page no WebGL.",
         "The card cannot start OpenGL on this display: no OpenGL rendering context can be made for its window.\n"
         "Reason: This browser gives the page no WebGL."},
        {StartupProblem::ContextNotCurrent, "",
         "The card cannot start OpenGL on this display: its OpenGL rendering context cannot be made current."},
        {StartupProblem::LostContextNeverBack, "gone",
         "The card cannot start OpenGL on this display: its OpenGL rendering context was lost and none came "
         "back.\nReason: gone"},
        {StartupProblem::LostContextUnusable, "",
         "The card cannot start OpenGL on this display: its OpenGL rendering context was lost and the one given "
         "back cannot be used."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartupProblemText(c.problem, c.reason), c.text);
    EXPECT_STREQ(ProblemCaption, "Error");
}

} // namespace
