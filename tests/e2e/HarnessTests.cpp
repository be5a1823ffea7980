// Checks of the harness itself, where a fault would make the card tests
// pass for the wrong reason: blobs and differences on known pictures, exit
// statuses and the kill on timeout, and that Xvfb really repeats a held key
// and delivers the close request as a window manager would.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "harness/ProgramUnderTest.h"
#include "harness/Image.h"
#include "harness/Process.h"
#include "harness/VirtualScreen.h"

// Last: Xlib defines macros (None, Bool) that clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Runs the harness's image, process and X11 helpers against inputs whose right answers can be
// worked out by hand. The image tests draw small pictures from rows of letters and compare counts,
// boxes and colours exactly. The process test starts short shell commands. The window tests share
// a fixture holding a private X server, the harness's session on it and a second, plain Xlib
// connection that owns a window. Input goes in through the session and is read back through the
// plain connection, whose event queue has to be emptied before each measurement.
Image Picture(const std::vector<std::string>& rows)
{
    // '.' background, 'r'/'g'/'w' red, green, white pixels.
    Image image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    // Rows run from top to bottom, and the first one sets the width, so there must be at least one
    // row and none may be shorter than it.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const char c = rows[y][x];
            image.At(x, y) = c == 'r' ? Rgb{200, 10, 10} : c == 'g' ? Rgb{10, 220, 10} : c == 'w' ? Rgb{250, 250, 250}
                                                                                              : Rgb{0, 0, 51};
        }
    return image;
}

// The threshold lies between the background, whose largest channel is 51, and the drawn colours,
// whose largest are 200, 220 and 250.
bool Bright(Rgb p) { return p.Max() >= 100; }

TEST(HarnessImage, BlobsAreEightConnectedGroupsLargestFirst)
{
    const Image image = Picture({
        "rr....g.",
        "r.r...g.",
        "...r..gg",
        "........",
        "w......w",
    });
    const std::vector<Blob> blobs = FindBlobs(image, image.Bounds(), Bright);
    // Fatal, because the lines below index up to blobs[3].
    ASSERT_EQ(blobs.size(), 4u);
    // The chain runs (1,0), (2,1), (3,2), touching only at corners. With four-way neighbours it
    // would fall into groups of 3, 1 and 1.
    EXPECT_EQ(blobs[0].pixelCount, 5u); // the red diagonal joins through corners
    EXPECT_EQ(blobs[0].box, (Rect{0, 0, 4, 3}));
    EXPECT_EQ(blobs[0].MeanColour(), (Rgb{200, 10, 10}));
    EXPECT_EQ(blobs[1].pixelCount, 4u);
    EXPECT_EQ(blobs[1].MeanColour(), (Rgb{10, 220, 10}));
    EXPECT_EQ(blobs[2].pixelCount, 1u);
    EXPECT_EQ(blobs[3].pixelCount, 1u);
    // A region that cuts the red group leaves only the part inside.
    const std::vector<Blob> clipped = FindBlobs(image, Rect{2, 0, 3, 3}, Bright);
    // The region covers columns 2 to 4 and rows 0 to 2, so red keeps (2,1) and (3,2), while green,
    // from column 6 on, drops out.
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].pixelCount, 2u);
}

TEST(HarnessImage, StatisticsAndDifferences)
{
    const Image a = Picture({"..r", "..w", "..."});
    EXPECT_EQ(MedianColour(a, a.Bounds()), (Rgb{0, 0, 51}));
    double fraction = 0;
    EXPECT_EQ(MostFrequentColour(a, a.Bounds(), &fraction), (Rgb{0, 0, 51}));
    EXPECT_DOUBLE_EQ(fraction, 7.0 / 9.0);
    EXPECT_EQ(CountPixels(a, a.Bounds(), Bright), 2u);
    EXPECT_EQ(CountPixels(a, Rect{-5, -5, 7, 7}, Bright), 0u); // clipped to the two left columns
    // One column, two rows: the red pixel above the white one. Red is the lower in each channel,
    // so it is the minimum and white the maximum.
    const RegionStats s = Stats(a, Rect{2, 0, 1, 2});
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.min, (Rgb{200, 10, 10}));
    EXPECT_EQ(s.max, (Rgb{250, 250, 250}));
    const Image b = Picture({"..r", "...", "g.."});
    // They differ at (2,1), white against background, and at (0,2), background against green.
    EXPECT_EQ(CountDifferentPixels(a, b), 2u);
    EXPECT_EQ(CountDifferentPixels(a, a), 0u);
    // Halving 4 x 2 gives 2 x 1, and the right-hand pixel comes from a block that is red
    // throughout, so its colour must survive unchanged.
    EXPECT_EQ(Downscale(Picture({"wwrr", "wwrr"}), 2).At(1, 0), (Rgb{200, 10, 10}));
}

TEST(HarnessImage, SavedPngReadsBackTheSamePixels)
{
    const Image image = Picture({"r.g", "w.r"});
    const std::string path = ::testing::TempDir() + "/harness-roundtrip.png";
    std::string problem;
    ASSERT_TRUE(SavePng(image, path, &problem)) << problem;
    Image back;
    ASSERT_TRUE(LoadPng(path, &back, &problem)) << problem;
    // The sizes are checked first, so that the pixel comparison is between pictures of equal
    // shape.
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    EXPECT_EQ(CountDifferentPixels(image, back), 0u);
    std::remove(path.c_str());
}

TEST(HarnessProcess, ExitStatusOutputAndKillOnTimeout)
{
    ExitStatus status;
    std::string out, err;
    LaunchRequest launch;
    launch.argv = {"sh", "-c", "echo to-out; echo to-err >&2; pwd; exit 3"};
    launch.workingDirectory = "/";
    ASSERT_TRUE(RunCommand(launch, 5s, &status, &out, &err));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 3);
    // The second line comes from pwd and shows that the working directory was applied. Separate
    // strings show that the two streams are not mixed.
    EXPECT_EQ(out, "to-out\n/\n");
    EXPECT_EQ(err, "to-err\n");

    ChildProcess sleeper;
    std::string problem;
    launch.argv = {"sleep", "30"};
    ASSERT_TRUE(sleeper.Start(launch, &problem)) << problem;
    // False here means that the wait ran out: the child sleeps for 30 s and the bound is 200 ms.
    EXPECT_FALSE(sleeper.WaitForExit(200ms, &status));
    sleeper.Kill();
    EXPECT_FALSE(sleeper.Running());

    launch.argv = {"/no/such/program"};
    ChildProcess missing;
    // A program that does not exist has to fail in Start itself, not appear as a child that ended
    // early.
    EXPECT_FALSE(missing.Start(launch, &problem));
}

// A plain X window of our own that records the key presses it gets.
class XWindowProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(screen_.Start(320, 240, &problem)) << problem;
        ASSERT_TRUE(x_.Open(screen_.DisplayName(), &problem)) << problem;
        // A connection separate from x_, so that events reach the window as they would reach
        // another program.
        display_ = XOpenDisplay(screen_.DisplayName().c_str());
        ASSERT_NE(display_, nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 320, 240, 0, 0, 0);
        XStoreName(display_, window_, "probe");
        Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        // Announces that the window accepts close requests; TakesDeleteRequests looks for this
        // later.
        XSetWMProtocols(display_, window_, &deleteWindow, 1);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        // Xlib buffers requests. Without this the server might not have the window yet when the
        // other connection searches for it.
        XSync(display_, False);
        WindowInfo found;
        ASSERT_TRUE(x_.WaitForWindow("probe", 5s, &found));
        ASSERT_EQ(found.id, window_);
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed early, when the display may never have been
        // opened. It comes before the members are destroyed, so the server is still there.
        if (display_)
            XCloseDisplay(display_);
    }

    // Counts events of one type that have arrived so far.
    int Count(int type, XEvent* last = nullptr)
    {
        int n = 0;
        // Waits until the server has handled all earlier requests; False keeps the events that
        // arrive meanwhile in the queue.
        XSync(display_, False);
        // Empties the whole queue, dropping events of other types too. A call whose result is
        // ignored therefore serves to clear old events.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == type) {
                ++n;
                if (last)
                    *last = event;
            }
        }
        return n;
    }

    // Declared before x_ so that it is destroyed after it: the session goes before its server.
    VirtualScreen screen_;
    XSession x_;
    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(XWindowProbe, HeldKeyRepeatsAndTappedKeyDoesNot)
{
    x_.Focus(window_);
    Count(KeyPress);
    x_.TapKey("a");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Count(KeyPress), 1);
    x_.HoldKey("a", 1200ms);
    std::this_thread::sleep_for(100ms);
    // The earlier count emptied the queue, so these are the first press and its repeats. Five is a
    // low bound that leaves room for the delay before repeating starts.
    EXPECT_GE(Count(KeyPress), 5) << "a key held for 1.2 s should repeat";
}

TEST_F(XWindowProbe, CloseRequestArrivesAsDeleteWindowMessage)
{
    EXPECT_TRUE(x_.TakesDeleteRequests(window_));
    Count(ClientMessage);
    x_.RequestClose(window_);
    XEvent event;
    EXPECT_EQ(Count(ClientMessage, &event), 1);
    // A close request is a WM_PROTOCOLS message with the wanted protocol's atom in its first data
    // item, so both have to match.
    EXPECT_EQ(event.xclient.message_type, XInternAtom(display_, "WM_PROTOCOLS", False));
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(display_, "WM_DELETE_WINDOW", False));
}

TEST_F(XWindowProbe, ScreenGrabSeesWhatIsDrawn)
{
    XSetWindowBackground(display_, window_, 0x336699);
    // Setting the background does not repaint what is already shown; clearing does. The sync after
    // it makes sure the server has drawn before the other connection grabs the screen.
    XClearWindow(display_, window_);
    XSync(display_, False);
    const Image shot = x_.GrabScreen();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    EXPECT_EQ(shot.At(10, 200), (Rgb{0x33, 0x66, 0x99}));
    EXPECT_EQ(x_.Geometry(window_), (Rect{0, 0, 320, 240}));
}

} // namespace
} // namespace e2e
