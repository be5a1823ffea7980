// The browser shell's start-up, its frame loop and its input. The start-up
// keeps the Windows card's order and messages (the context, then the
// pictures, then the clocks); each animation frame of the browser runs one
// frame of the card; Escape ends the card, and the first click, tap or key
// asks for full screen.
#include "BrowserShell.h"

#include <GL/gl.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "Card.h"
#include "Gl11Context.h"
#include "Page.h"
#include "PictureFolder.h"

namespace {

// Everything the shell holds, from start-up to the end of the program.
struct BrowserShellState {
    PageClock clock = {};
    Card card;
    Gl11Context* gl = nullptr;
    float frameDelta = FirstFrameDelta; // seconds between the two latest frames; 1/60 at first
    int64_t previousCounter = 0;        // counter reading right after the latest frame
    bool fullScreenAsked = false;       // the browser is asked once
    bool ending = false;                // Escape was pressed: no more frames or input
};

BrowserShellState Shell;

// The page's files are the program's: the page puts the pictures in Data/
// at the root, which is the working directory.
constexpr const char* WorkingDirectory = "/";

float ElapsedSeconds(int64_t now, int64_t previous, int64_t frequency)
{
    const int64_t difference = now - previous;
    return static_cast<float>(static_cast<double>(difference) / static_cast<double>(frequency));
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The Windows card's message for a start-up that cannot bind OpenGL.
std::string OpenGLProblem(const char* failedStep, const char* reason)
{
    return std::string("The card cannot start OpenGL on this display: ") + failedStep + ".\nReason: " + reason;
}

void FollowCanvasSize()
{
    // The drawing buffer follows the page, and the viewport the buffer.
    if (!FitCanvasToPage())
        return;
    int width = 0, height = 0;
    Gl11DrawingBufferSize(&width, &height);
    glViewport(0, 0, width, height);
}

// The start-up up to the first frame; false (with the message to show) when
// the card cannot start. What was made before a failure is given back.
bool StartUp(std::string& problem)
{
    Shell.gl = Gl11CreateContext(NameCanvas());
    if (!Shell.gl) {
        problem = OpenGLProblem("no OpenGL rendering context can be made for its window",
                                "This browser gives the page no WebGL.");
        return false;
    }
    if (!Gl11MakeCurrent(Shell.gl)) {
        problem = OpenGLProblem("its OpenGL rendering context cannot be made current",
                                "The page's WebGL context was lost.");
        return false;
    }
    FollowCanvasSize();

    // A picture that cannot be read is never drawn with: one message names
    // every bad file.
    const PictureFolderChoice choice = ChoosePictureFolder(WorkingDirectory, "", "", IsFolder);
    std::string loadProblems;
    if (choice.folder.empty() || !StartCard(Shell.card, choice.folder, loadProblems)) {
        problem = PictureFolderProblems(choice, loadProblems);
        return false;
    }

    ShowCursorOverCanvas(false);
    StartBurstClock(Shell.card, Shell.clock.tickCount());
    Shell.previousCounter = Shell.clock.counter();
    Shell.frameDelta = FirstFrameDelta;
    return true;
}

void GiveBackContext()
{
    if (!Shell.gl)
        return;
    Gl11MakeCurrent(nullptr);
    Gl11DeleteContext(Shell.gl);
    Shell.gl = nullptr;
}

// Escape: the card is stopped and the program ends, as the window closing
// ends the desktop card.
void EndCard()
{
    Shell.ending = true;
    StopCard(Shell.card);
    GiveBackContext();
    EndProgramSoon(0);
}

EM_BOOL RunFrame(double /*time*/, void*)
{
    if (Shell.ending)
        return EM_FALSE;
    FollowCanvasSize();
    // Clear, update by the frame time measured last, draw; then hand the
    // picture to the browser and measure.
    RunCardFrame(Shell.card, Shell.frameDelta, Shell.clock.tickCount());
    Gl11Present();
    if (Shell.clock.frameDrawn)
        Shell.clock.frameDrawn();
    const int64_t now = Shell.clock.counter();
    Shell.frameDelta = ElapsedSeconds(now, Shell.previousCounter, Shell.clock.frequency);
    Shell.previousCounter = now;
    return EM_TRUE;
}

// Browsers allow full screen only in answer to the person, so the first
// click, tap or key other than Escape asks for it.
void AskForFullScreenOnce()
{
    if (Shell.fullScreenAsked)
        return;
    Shell.fullScreenAsked = true;
    AskForFullScreen();
}

bool IsEscape(const EmscriptenKeyboardEvent& key)
{
    return key.keyCode == 27 || std::strcmp(key.key, "Escape") == 0;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* key, void*)
{
    if (Shell.ending)
        return EM_FALSE;
    if (IsEscape(*key)) {
        // Alt+Escape is the system's, as on Windows.
        if (!key->altKey)
            EndCard();
        return EM_FALSE;
    }
    if (key->keyCode != 0 || key->key[0] != '\0')
        AskForFullScreenOnce();
    return EM_FALSE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent*, void*)
{
    if (!Shell.ending)
        AskForFullScreenOnce();
    return EM_FALSE;
}

EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent*, void*)
{
    if (!Shell.ending)
        AskForFullScreenOnce();
    return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*)
{
    if (!Shell.ending)
        FollowCanvasSize();
    return EM_FALSE;
}

void ListenToThePage(const char* canvas)
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKeyDown);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, OnMouseDown);
    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, OnTouchStart);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
}

} // namespace

void RunBrowserShell(const PageClock& clock)
{
    Shell.clock = clock;
    std::string problem;
    if (!StartUp(problem)) {
        StopCard(Shell.card);
        GiveBackContext();
        ShowMessageThenEnd("Error", problem.c_str());
    } else {
        ListenToThePage(NameCanvas());
        emscripten_request_animation_frame_loop(RunFrame, nullptr);
    }
    // The page's event loop runs the rest.
    emscripten_exit_with_live_runtime();
}
