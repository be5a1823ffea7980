// The browser shell's start-up, its frame loop and its input. The start-up
// keeps the Windows card's order and messages (the context, then the
// pictures, then the clocks); each animation frame of the browser runs one
// frame of the card; Escape ends the card, and any other click, tap or key
// (but Tab and the modifier keys) is a gesture the page answers by asking
// for full screen.
//
// Unlike the desktop card's, the page's time stands still while the page is
// hidden, while it waits for Play on its first frame, and while its WebGL
// context is lost: a browser draws no frames then, and the first frame back
// would otherwise advance the scene by the frame clock's cap, a jump. On a screen taller
// than wide the view is narrowed so that nothing is stretched.
//
// A page that makes a clip of the card (the maker) asks for it at the start
// (Module.cardClip): the canvas is then the clip's size, time moves on by one
// clip frame per frame, and the frames are drawn one at a time when the page
// calls Module._CardClipFrame(), with no input, no animation frames and no
// standing still while the page is hidden.
//
// The card's sound is the page's to play (Page.h): it takes the samples the
// card's frames have lasted (Module._CardTakeSound) and hands them to Web
// Audio, so that they follow the card's time and stand still with it. A
// shown card's sound starts muted, since a page may sound only after the
// person's gesture; a clip's is heard from its first sample.
#include "BrowserShell.h"

#include <GL/gl.h>
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string>

#include "Card.h"
#include "CardSound.h"
#include "Gl11Context.h"
#include "Page.h"
#include "PictureFolder.h"
#include "RegularFile.h"
#include "StartupProblems.h"

namespace {

// Why the card's time stands still; any of them stops it.
enum StillReason : unsigned {
    PageHidden = 1u << 0,
    WaitingForPlay = 1u << 1,
    ContextLost = 1u << 2,
};

// Everything the shell holds, from start-up to the end of the program.
struct BrowserShellState {
    PageClock clock = {};
    Card card;
    Gl11Context* gl = nullptr;
    std::string pictureFolder;

    // The card's time: the page's clock less every span it stood still for
    // one of the StillReasons.
    FrameClock frameClock;

    bool waitsForPlay = false; // the page asked to stand still on the first frame
    bool firstFrameDrawn = false;
    bool redrawDue = false;    // the buffer was cleared while the card stands still
    long lostContextTimer = 0;
    bool ending = false;       // no more frames or input
    bool clip = false;         // the page draws the frames of a clip

    // The samples CardTakeSound last rendered, L and R interleaved.
    float soundBuffer[2 * SoundTakeLimit] = {};
};

BrowserShellState Shell;

// The page's files are the program's: the page puts the pictures in Data/
// at the root, which is the working directory.
constexpr const char* WorkingDirectory = "/";

// How long a lost context may take to come back while the page is shown.
constexpr double LostContextPatienceMs = 4000.0;

// The page hears when the card's time starts or stops standing still, to
// stop and start its sound with it.
void StandStill(StillReason reason)
{
    const bool wasStill = Shell.frameClock.StandsStill();
    Shell.frameClock.StandStill(reason, Shell.clock.counter(), Shell.clock.tickCount());
    if (!wasStill && Shell.frameClock.StandsStill())
        TellPageCardStandsStill(true);
}

void MoveOn(StillReason reason)
{
    const bool wasStill = Shell.frameClock.StandsStill();
    Shell.frameClock.MoveOn(reason, Shell.clock.counter(), Shell.clock.tickCount());
    if (wasStill && !Shell.frameClock.StandsStill())
        TellPageCardStandsStill(false);
}

unsigned StillReasons() { return Shell.frameClock.stillReasons; }

void SetViewport()
{
    int width = 0, height = 0;
    Gl11DrawingBufferSize(&width, &height);
    glViewport(0, 0, width, height);
    // On a screen taller than wide the frustum is narrowed instead of the
    // square one stretched over the screen.
    SetCardViewWidth(Shell.card, PortraitViewWidth(width, height));
}

void FollowCanvasSize()
{
    // The drawing buffer follows the page, and the viewport the buffer.
    if (!FitCanvasToPage())
        return;
    SetViewport();
    Shell.redrawDue = true;
}

// The start-up up to the first frame; false (with the message to show) when
// the card cannot start.
bool StartUp(std::string& problem)
{
    Shell.gl = Gl11CreateContext(NameCanvas());
    if (!Shell.gl) {
        problem = StartupProblemText(StartupProblem::NoRenderingContext, "This browser gives the page no WebGL.");
        return false;
    }
    if (!Gl11MakeCurrent(Shell.gl)) {
        problem = StartupProblemText(StartupProblem::ContextNotCurrent, "The page's WebGL context was lost.");
        return false;
    }
    FitCanvasToPage();
    SetViewport();

    // A picture that cannot be read is never drawn with: one message names
    // every bad file.
    PicturePlaces places;
    places.workingDirectory = WorkingDirectory;
    places.lookup = {IsFolderPath, AnythingAtPath};
    if (!StartCardFromPictureFolder(Shell.card, places, problem, &Shell.pictureFolder))
        return false;

    ShowCursorOverCanvas(false);
    StartBurstClock(Shell.card, Shell.clock.tickCount());
    Shell.frameClock.Start(Shell.clock.frequency, Shell.clock.counter());
    if (Shell.clip)
        return true;
    SetSoundHeard(Shell.card.sound, false);
    Shell.waitsForPlay = PageWantsFirstFrameStill();
    // A page opened in the background starts when it is first shown.
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden)
        StandStill(PageHidden);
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

// Stops the card and gives its context back, once; false when that was
// done already and the program is ending.
bool BeginEnding()
{
    if (Shell.ending)
        return false;
    Shell.ending = true;
    emscripten_clear_timeout(Shell.lostContextTimer);
    StopCard(Shell.card);
    GiveBackContext();
    return true;
}

// The card is stopped and the program ends, as the window closing ends the
// desktop card: on Escape and when the page asks (its replay control).
void EndCard()
{
    if (BeginEnding())
        EndProgramSoon(0);
}

// The card cannot go on: the one "Error" message, then the end.
void EndWithMessage(const std::string& text)
{
    if (BeginEnding())
        ShowMessageThenEnd(ProblemCaption, text.c_str());
}

EM_BOOL RunFrame(double /*time*/, void*)
{
    if (Shell.ending)
        return EM_FALSE;
    FollowCanvasSize();
    if (Shell.frameClock.StandsStill()) {
        // Waiting for Play: the first frame stays on the screen, drawn again
        // when a resize has cleared it.
        if (StillReasons() == WaitingForPlay && Shell.redrawDue) {
            DrawCard(Shell.card);
            Gl11Present();
            Shell.redrawDue = false;
        }
        return EM_TRUE;
    }
    // Clear, update by the frame time measured last, draw; then hand the
    // picture to the browser and measure.
    FrameClock& frameClock = Shell.frameClock;
    RunCardFrame(Shell.card, frameClock.FrameDelta, frameClock.TickCount(Shell.clock.tickCount()));
    Gl11Present();
    Shell.redrawDue = false;
    if (Shell.clock.frameDrawn)
        Shell.clock.frameDrawn();
    frameClock.FrameShown(Shell.clock.counter());
    if (!Shell.firstFrameDrawn) {
        Shell.firstFrameDrawn = true;
        if (Shell.waitsForPlay)
            StandStill(WaitingForPlay);
    }
    return EM_TRUE;
}

bool IsEscape(const EmscriptenKeyboardEvent& key)
{
    return key.keyCode == 27 || std::strcmp(key.key, "Escape") == 0;
}

// Tab moves between the page's controls, and a modifier alone is half of a
// key: neither asks for full screen.
bool IsGestureKey(const EmscriptenKeyboardEvent& key)
{
    static const char* const quiet[] = {"Tab",   "Shift",    "Control", "Alt",        "AltGraph", "Meta",
                                        "OS",    "Super",    "Hyper",   "Fn",         "FnLock",   "CapsLock",
                                        "NumLock", "ScrollLock", "Symbol", "SymbolLock", "Unidentified"};
    if (key.key[0] != '\0') {
        for (const char* name : quiet)
            if (std::strcmp(key.key, name) == 0)
                return false;
        return true;
    }
    switch (key.keyCode) {
    case 0:
    case 9:   // Tab
    case 16:  // Shift
    case 17:  // Control
    case 18:  // Alt
    case 20:  // Caps Lock
    case 91:  // the system keys
    case 92:
    case 93:
    case 144: // Num Lock
    case 145: // Scroll Lock
    case 225: // AltGr
        return false;
    default:
        return true;
    }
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
    if (IsGestureKey(*key))
        TellPageOfGesture(false);
    return EM_FALSE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent*, void*)
{
    if (!Shell.ending)
        TellPageOfGesture(false);
    return EM_FALSE;
}

EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent*, void*)
{
    if (!Shell.ending)
        TellPageOfGesture(true);
    return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*)
{
    if (!Shell.ending)
        FollowCanvasSize();
    return EM_FALSE;
}

void NoContextCameBack(void*)
{
    Shell.lostContextTimer = 0;
    // A hidden page may get its context back only once it is shown again;
    // showing it starts the wait anew.
    if (Shell.ending || (StillReasons() & ContextLost) == 0 || (StillReasons() & PageHidden) != 0)
        return;
    EndWithMessage(StartupProblemText(StartupProblem::LostContextNeverBack,
                                      "The browser took the page's WebGL context away."));
}

void WaitForLostContext()
{
    emscripten_clear_timeout(Shell.lostContextTimer);
    Shell.lostContextTimer = emscripten_set_timeout(NoContextCameBack, LostContextPatienceMs, nullptr);
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* visibility, void*)
{
    if (visibility->hidden) {
        StandStill(PageHidden);
        return EM_FALSE;
    }
    MoveOn(PageHidden);
    if (!Shell.ending && (StillReasons() & ContextLost) != 0)
        WaitForLostContext();
    return EM_FALSE;
}

EM_BOOL OnContextLost(int, const void*, void*)
{
    if (Shell.ending)
        return EM_FALSE;
    StandStill(ContextLost);
    WaitForLostContext();
    // Consumed (the default prevented): the browser may then give it back.
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*)
{
    if (Shell.ending || (StillReasons() & ContextLost) == 0)
        return EM_FALSE;
    emscripten_clear_timeout(Shell.lostContextTimer);
    Shell.lostContextTimer = 0;
    if (!Gl11RestoreContext(Shell.gl) || !Gl11MakeCurrent(Shell.gl)) {
        EndWithMessage(StartupProblemText(StartupProblem::LostContextUnusable,
                                          "The browser's WebGL context could not be prepared again."));
        return EM_TRUE;
    }
    FitCanvasToPage();
    SetViewport();
    std::string problems;
    if (!RestoreCardGraphics(Shell.card, Shell.pictureFolder, problems)) {
        EndWithMessage(problems);
        return EM_TRUE;
    }
    Shell.redrawDue = true;
    MoveOn(ContextLost);
    return EM_TRUE;
}

void ListenToThePage(const char* canvas)
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKeyDown);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, OnMouseDown);
    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, OnTouchStart);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
    emscripten_set_webglcontextlost_callback(canvas, nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(canvas, nullptr, EM_FALSE, OnContextRestored);
}

} // namespace

// What the page's own controls call (as Module._CardPlay and Module._CardEnd).
extern "C" {

// "Play" on a card that waits on its first frame.
EMSCRIPTEN_KEEPALIVE void CardPlay()
{
    Shell.waitsForPlay = false;
    MoveOn(WaitingForPlay);
}

// The page's replay control: the card ends as on Escape, and the page starts
// a fresh one.
EMSCRIPTEN_KEEPALIVE void CardEnd() { EndCard(); }

// The next frame of a clip, drawn into the canvas for the page to take
// before it gives way to the browser; 0 when none was drawn (not a clip, the
// card has ended, or its context is lost).
EMSCRIPTEN_KEEPALIVE int CardClipFrame()
{
    if (!Shell.clip || Shell.ending || StillReasons() != 0)
        return 0;
    RunFrame(0.0, nullptr);
    return 1;
}

// The card's samples made for its time so far and not yet taken: renders up
// to SoundTakeLimit stereo frames of them into CardSoundBuffer() and returns
// how many; 0 when none are due, the card has no sound or has ended. Taken
// after each frame, they are that frame's samples exactly (a clip's); a
// caller that falls behind gets the rest at its next calls. Samples the
// page does not play must be taken all the same, or they would play late.
EMSCRIPTEN_KEEPALIVE int CardTakeSound()
{
    Card& card = Shell.card;
    if (!card.started || Shell.ending || card.sound.choice == SoundChoice::None)
        return 0;
    const int64_t due = SoundSamplesDue(card);
    const int32_t frames = static_cast<int32_t>(due < SoundTakeLimit ? due : SoundTakeLimit);
    if (frames <= 0)
        return 0;
    RenderCardSound(card, Shell.soundBuffer, frames);
    return frames;
}

EMSCRIPTEN_KEEPALIVE const float* CardSoundBuffer() { return Shell.soundBuffer; }

// The page's speaker control (and its first gesture): the sound glides off
// or on over GainGlideSamples from the next sample taken.
EMSCRIPTEN_KEEPALIVE void CardSoundHeard(int heard)
{
    SetSoundHeard(Shell.card.sound, heard != 0);
}

} // extern "C"

void RunBrowserShell(const PageClock& clock)
{
    const int clipFramesPerSecond = PageClipFramesPerSecond();
    Shell.clip = clipFramesPerSecond > 0;
    Shell.clock = Shell.clip ? SteppedClock(clipFramesPerSecond) : clock;
    std::string problem;
    if (!StartUp(problem)) {
        StopCard(Shell.card);
        GiveBackContext();
        Shell.ending = true;
        ShowMessageThenEnd(ProblemCaption, problem.c_str());
    } else if (Shell.clip) {
        // Only a lost context matters: the frames stop until it is back.
        emscripten_set_webglcontextlost_callback(NameCanvas(), nullptr, EM_FALSE, OnContextLost);
        emscripten_set_webglcontextrestored_callback(NameCanvas(), nullptr, EM_FALSE, OnContextRestored);
    } else {
        ListenToThePage(NameCanvas());
        emscripten_request_animation_frame_loop(RunFrame, nullptr);
    }
    // The page's event loop runs the rest.
    emscripten_exit_with_live_runtime();
}
