// The Linux shell's own steps in-process: what ends the card among the
// events SDL hands over, and the window and OpenGL context it opens on a
// private Xvfb (what the screen shows of them, and the kind of context the
// card draws with); the card's sound on SDL's audio.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Shell.h"
#include "harness/VirtualScreen.h"

namespace {

using namespace std::chrono_literals;

constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;

// One private screen for the whole suite, with SDL's video started on it.
class Sdl2Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        screen_ = new e2e::VirtualScreen;
        std::string problem;
        ASSERT_TRUE(screen_->Start(ScreenWidth, ScreenHeight, &problem)) << problem;
        setenv("DISPLAY", screen_->DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(StartVideo(problem)) << problem;
    }
    // SDL stays started: SDL_Quit would unload the GL library, and the
    // leak checker would then take what the driver keeps for the process's
    // life for leaks of a module it can no longer name.
    static void TearDownTestSuite()
    {
        delete screen_;
        screen_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        std::string problem;
        ASSERT_TRUE(x_.Open(screen_->DisplayName(), &problem)) << problem;
    }
    void TearDown() override
    {
        CloseCardWindow(shell_);
        TheShell.endRequested = 0;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static e2e::VirtualScreen* screen_;
    e2e::XSession x_;
    ShellState shell_;
};

e2e::VirtualScreen* Sdl2Shell::screen_ = nullptr;

TEST_F(Sdl2Shell, EscapeAltF4TheCloseRequestAndEndSignalsEndTheCardOtherKeysDoNot)
{
    ASSERT_TRUE(OpenCardWindow(shell_));
    const Uint32 id = SDL_GetWindowID(shell_.window);
    auto key = [id](SDL_Keycode sym, Uint16 mod, Uint8 repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    };
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event escapeUp = key(SDLK_ESCAPE, KMOD_NONE, 0);
    escapeUp.type = SDL_KEYUP;
    escapeUp.key.state = SDL_RELEASED;

    struct Case {
        const char* name;
        SDL_Event event;
        bool ends;
    };
    const Case cases[] = {
        {"Escape", key(SDLK_ESCAPE, KMOD_NONE, 0), true},
        {"EscapeHeld", key(SDLK_ESCAPE, KMOD_NONE, 1), true},
        {"AltF4", key(SDLK_F4, KMOD_LALT, 0), true},
        {"WindowClose", close, true},
        {"Quit", quit, true},
        {"EscapeReleased", escapeUp, false},
        {"F4", key(SDLK_F4, KMOD_NONE, 0), false},
        {"AltA", key(SDLK_a, KMOD_LALT, 0), false},
        {"Space", key(SDLK_SPACE, KMOD_NONE, 0), false},
        {"Return", key(SDLK_RETURN, KMOD_NONE, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(EndAsked(shell_)) << "something before the case already asks to end";
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        EXPECT_EQ(EndAsked(shell_), c.ends);
    }
    // An end signal's handler only sets the flag; the loop reads it.
    EXPECT_FALSE(EndAsked(TheShell));
    TheShell.endRequested = 1;
    EXPECT_TRUE(EndAsked(TheShell));
}

TEST_F(Sdl2Shell, TheWindowCoversTheScreenWithTheTitleAndShowsOnlyWhenShown)
{
    ASSERT_TRUE(OpenCardWindow(shell_));
    ASSERT_NE(shell_.window, nullptr);
    std::vector<e2e::WindowInfo> titled;
    for (const e2e::WindowInfo& w : x_.TopLevelWindows())
        if (w.title == WindowTitle)
            titled.push_back(w);
    ASSERT_EQ(titled.size(), 1u) << "no single X window with the exact title";
    EXPECT_FALSE(titled[0].mapped) << "the window shows before the card has started";

    SDL_ShowWindow(shell_.window);
    e2e::WindowInfo shown;
    ASSERT_TRUE(x_.WaitForWindow(WindowTitle, 5s, &shown));
    EXPECT_EQ(shown.id, titled[0].id);
    EXPECT_EQ(x_.Geometry(shown.id), (e2e::Rect{0, 0, ScreenWidth, ScreenHeight}))
        << x_.Geometry(shown.id).ToString();

    CloseCardWindow(shell_);
    EXPECT_EQ(shell_.window, nullptr);
    bool gone = false;
    for (int i = 0; i < 400 && !gone; ++i) {
        gone = x_.MappedWindowsTitled(WindowTitle).empty();
        if (!gone)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(gone) << "the window outlives CloseCardWindow";
}

TEST_F(Sdl2Shell, TheContextIsCurrentDoubleBufferedRgbWithoutDepthAndDrawsImmediateMode)
{
    ASSERT_TRUE(OpenCardWindow(shell_));
    ASSERT_NE(shell_.context, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), shell_.context);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0) << "frames would wait for the vertical blank";

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], ScreenWidth);
    EXPECT_EQ(viewport[3], ScreenHeight);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    GLint depthBits = -1, stencilBits = -1, redBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    EXPECT_EQ(depthBits, 0);
    EXPECT_EQ(stencilBits, 0);
    EXPECT_EQ(redBits, 8);
    // Immediate mode is there: a compatibility context.
    glBegin(GL_QUADS);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A cleared and swapped frame is what the screen shows.
    SDL_ShowWindow(shell_.window);
    e2e::WindowInfo shown;
    ASSERT_TRUE(x_.WaitForWindow(WindowTitle, 5s, &shown));
    e2e::Rgb corner;
    for (int attempt = 0; attempt < 100; ++attempt) {
        glClearColor(CardClearColour.red, CardClearColour.green, CardClearColour.blue, CardClearColour.alpha);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(shell_.window);
        glFinish();
        corner = x_.GrabScreen().At(ScreenWidth - 1, ScreenHeight - 1);
        if (corner == e2e::Rgb{0, 0, 51})
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(corner, (e2e::Rgb{0, 0, 51})) << corner.ToString();

    CloseCardWindow(shell_);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// The card's sound on SDL's audio: a device only for a card that chose
// sound and only where SDL has one; M switches it off and on; stopping
// closes it. No device is a silent card with nothing said.
TEST_F(Sdl2Shell, TheSoundHasADeviceOnlyWhereThereIsOneAndMSwitchesIt)
{
    struct Case {
        const char* driver;
        SoundChoice choice;
        bool opened;
    } cases[] = {
        {"dummy", SoundChoice::Tune, true},
        {"dummy", SoundChoice::None, false},
        {"no-such-driver", SoundChoice::Bursts, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        ShellState shell;
        StartSynth(shell.card.sound, c.choice);
        StartCardSound(shell);
        EXPECT_EQ(shell.audioDevice != 0, c.opened);
        EXPECT_EQ(shell.card.soundOnDevice, c.opened);
        if (c.opened) {
            SDL_Event m{};
            m.type = SDL_KEYDOWN;
            m.key.keysym.sym = SDLK_m;
            for (bool heard : {false, true}) {
                ASSERT_EQ(SDL_PushEvent(&m), 1) << SDL_GetError();
                EXPECT_FALSE(EndAsked(shell));
                EXPECT_EQ(shell.card.sound.heard, heard);
            }
            // A frame's burst reaches the device's synthesiser.
            shell.card.pendingBurst = BurstSound{};
            shell.card.burstPending = true;
            PassSoundEvents(shell);
            EXPECT_FALSE(shell.card.burstPending);
            EXPECT_TRUE(shell.card.sound.bursts[0].active);
        }
        StopCardSound(shell);
        EXPECT_EQ(shell.audioDevice, 0u);
    }
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
