// The table of start-up problems and their sentences.
#include "StartupProblems.h"

namespace {

struct ProblemRow {
    StartupProblem problem;
    bool openGLStep; // said as a step of binding OpenGL
    const char* text;
};

const ProblemRow ProblemRows[] = {
    {StartupProblem::WindowClassNotRegistered, false, "Could not register Window Class!"},
    {StartupProblem::NoWindow, false, "Could not create the window of the card."},
    {StartupProblem::NoPixelFormat, true, "no double-buffered RGBA pixel format is offered for its window"},
    {StartupProblem::PixelFormatNotSet, true, "the pixel format of its window cannot be set"},
    {StartupProblem::NoRenderingContext, true, "no OpenGL rendering context can be made for its window"},
    {StartupProblem::ContextNotCurrent, true, "its OpenGL rendering context cannot be made current"},
    {StartupProblem::LostContextNeverBack, true, "its OpenGL rendering context was lost and none came back"},
    {StartupProblem::LostContextUnusable, true,
     "its OpenGL rendering context was lost and the one given back cannot be used"},
};

} // namespace

std::string StartupProblemText(StartupProblem problem, const std::string& reason)
{
    const ProblemRow* found = &ProblemRows[0];
    for (const ProblemRow& row : ProblemRows)
        if (row.problem == problem)
            found = &row;
    const ProblemRow& row = *found;
    if (!row.openGLStep)
        return row.text;
    std::string text = std::string("The card cannot start OpenGL on this display: ") + row.text + '.';
    if (!reason.empty())
        text += "\nReason: " + reason;
    return text;
}
