// card-e2e-tool: the harness outside the tests.
//   screenshot OUT.png  runs the card on a private Xvfb and saves the screen
//                       (the README picture is made this way); --beside puts
//                       Data/ beside the program and starts it from another
//                       folder; --title waits for the window of a card whose
//                       greeting titles it;
//   fps                 runs the card and reports its frame rate, as Mesa's
//                       own HUD counts it (nothing in the program changes);
//   preview OUT.png     the Windows screensaver playing in the preview window
//                       of a stand-in for its settings dialog, under Wine
//                       (the README picture of the screensaver);
//   census PNG...       what the picture checks see in saved screenshots.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/ProgramUnderTest.h"
#include "harness/CardPicture.h"
#include "harness/Image.h"
#include "harness/VirtualScreen.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct Options {
    Build build = Build::Native;
    int width = 1920, height = 1080;
    double seconds = 3.0;
    double from = 0.5;  // fps: the card's time the measured stretch starts at
    int scale = 2;
    bool beside = false;
    std::string title = CardTitle; // the card's window's, to wait for
    std::string out;
    std::vector<std::string> files;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: card-e2e-tool screenshot OUT.png [--build native|windows] [--size WxH] [--after S] [--scale K] [--beside]\n"
                 "                                          [--title TITLE]\n"
                 "       card-e2e-tool preview OUT.png\n"
                 "       card-e2e-tool fps [--build native|windows] [--size WxH] [--seconds S] [--from S]\n"
                 "       card-e2e-tool census SHOT.png...\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, int first, Options* o)
{
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--build") {
            const char* v = next();
            if (!v)
                return false;
            o->build = std::strcmp(v, "windows") == 0 ? Build::Windows : Build::Native;
        } else if (a == "--size") {
            const char* v = next();
            if (!v || std::sscanf(v, "%dx%d", &o->width, &o->height) != 2)
                return false;
        } else if (a == "--after" || a == "--seconds") {
            const char* v = next();
            if (!v)
                return false;
            o->seconds = std::atof(v);
        } else if (a == "--from") {
            const char* v = next();
            if (!v)
                return false;
            o->from = std::atof(v);
        } else if (a == "--scale") {
            const char* v = next();
            if (!v)
                return false;
            o->scale = std::atoi(v);
        } else if (a == "--title") {
            const char* v = next();
            if (!v)
                return false;
            o->title = v;
        } else if (a == "--beside") {
            o->beside = true;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else {
            o->files.push_back(a);
        }
    }
    return true;
}

// Starts the screen and the card and waits for its window.
bool StartCardOnScreen(const Options& o, VirtualScreen* screen, XSession* x, CardRun* card,
                       const std::vector<std::string>& environment)
{
    CardProgram program;
    std::string problem;
    DataDamage layout;
    layout.besideProgram = o.beside;
    if (!FindCardProgram(o.build, &program, &problem) || !screen->Start(o.width, o.height, &problem) ||
        !x->Open(screen->DisplayName(), &problem) || !card->Start(program, *screen, layout, &problem, environment)) {
        std::fprintf(stderr, "card-e2e-tool: %s\n", problem.c_str());
        return false;
    }
    if (!x->WaitForWindow(o.title, StartBound(o.build), nullptr)) {
        std::fprintf(stderr, "card-e2e-tool: the card's window (\"%s\") did not appear; stderr:\n%s\n",
                     o.title.c_str(), card->Process().Stderr().c_str());
        return false;
    }
    return true;
}

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

int Screenshot(const Options& o)
{
    if (o.files.size() != 1)
        return Usage();
    VirtualScreen screen;
    XSession x;
    CardRun card;
    if (!StartCardOnScreen(o, &screen, &x, &card, {}))
        return 1;
    Wait(o.seconds);
    const Image shot = Downscale(x.GrabScreen(), o.scale);
    std::string problem;
    if (!SavePng(shot, o.files[0], &problem)) {
        std::fprintf(stderr, "card-e2e-tool: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", o.files[0].c_str(), shot.width, shot.height);
    return 0;
}

// The screensaver's preview as the settings dialog shows it: preview_host.exe
// (tests/win32) on a small screen, with newyear-card.scr playing in its
// 200x150 window, and a margin of the screen around it. Under Wine what one
// process draws into another's child window never reaches the screen, so the
// frame inside is the one the screensaver reads back from its own
// framebuffer, 1.5 s in, through its test hook (CARD_TEST_PREVIEW_READBACK),
// put where it plays in the capture of the host window.
int PreviewScreenshot(const Options& o)
{
    if (o.files.size() != 1)
        return Usage();
    const char* scr = std::getenv("CARD_WINDOWS_SCR");
    const char* host = std::getenv("CARD_WINDOWS_PREVIEW_HOST");
    std::error_code ec;
    if (!scr || !host || !fs::is_regular_file(scr, ec) || !fs::is_regular_file(host, ec)) {
        std::fprintf(stderr, "card-e2e-tool: newyear-card.scr or preview_host.exe is missing: make the Windows build\n");
        return 1;
    }
    const Rect preview{40, 30, 200, 150};
    const int margin = 8;
    CardProgram program;
    std::string problem;
    VirtualScreen screen;
    XSession x;
    CardRun run;
    if (!FindCardProgram(Build::Windows, &program, &problem) || !screen.Start(280, 210, &problem) ||
        !x.Open(screen.DisplayName(), &problem)) {
        std::fprintf(stderr, "card-e2e-tool: %s\n", problem.c_str());
        return 1;
    }
    std::string windowsScr = std::string("Z:") + scr;
    std::replace(windowsScr.begin(), windowsScr.end(), '/', '\\');
    program.executable = host;
    program.arguments = {windowsScr, std::to_string(preview.x), std::to_string(preview.y),
                         std::to_string(preview.width), std::to_string(preview.height)};
    if (!run.Start(program, screen, {}, &problem, {"CARD_TEST_PREVIEW_READBACK=preview"})) {
        std::fprintf(stderr, "card-e2e-tool: %s\n", problem.c_str());
        return 1;
    }
    const fs::path drawn = fs::path(run.WorkingDirectory()) / "preview-2.ppm";
    const auto deadline = std::chrono::steady_clock::now() + StartBound(Build::Windows) + std::chrono::seconds(2);
    while (!fs::exists(drawn, ec) && run.Process().Running() && std::chrono::steady_clock::now() < deadline)
        Wait(0.2);
    Image frame;
    if (!LoadPpm(drawn.string(), &frame, &problem) || frame.width != preview.width ||
        frame.height != preview.height) {
        std::fprintf(stderr, "card-e2e-tool: no picture of the preview's size from the screensaver (%s); host:\n%s%s\n",
                     problem.c_str(), run.Process().Stdout().c_str(), run.Process().Stderr().c_str());
        return 1;
    }
    Image shot = x.GrabScreen();
    for (int y = 0; y < frame.height; ++y)
        for (int x0 = 0; x0 < frame.width; ++x0)
            shot.At(preview.x + x0, preview.y + y) = frame.At(x0, y);
    Image out(preview.width + 2 * margin, preview.height + 2 * margin);
    for (int y = 0; y < out.height; ++y)
        for (int x0 = 0; x0 < out.width; ++x0)
            out.At(x0, y) = shot.At(preview.x - margin + x0, preview.y - margin + y);
    std::ofstream(fs::path(run.WorkingDirectory()) / "destroy") << "now\n";
    ExitStatus status;
    run.WaitForExit(std::chrono::seconds(20), &status);
    if (!SavePng(out, o.files[0], &problem)) {
        std::fprintf(stderr, "card-e2e-tool: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", o.files[0].c_str(), out.width, out.height);
    return 0;
}

int Fps(const Options& o)
{
    // Mesa's HUD, kept invisible, writes the frame rate of each half second
    // to a file; it counts the buffer swaps of whatever uses Mesa, so the
    // native program and Wine's opengl32 are measured the same way.
    TempDirectory dump("card-e2e-fps");
    VirtualScreen screen;
    XSession x;
    CardRun card;
    const std::vector<std::string> environment = {"GALLIUM_HUD=fps", "GALLIUM_HUD_VISIBLE=false",
                                                  "GALLIUM_HUD_PERIOD=0.5", "GALLIUM_HUD_DUMP_DIR=" + dump.Path()};
    if (!StartCardOnScreen(o, &screen, &x, &card, environment))
        return 1;
    // The samples before --from are left out (the first always: it includes
    // the start-up), so the stretch measured can be the one another
    // measurement takes. The HUD's first sample comes a little after the
    // start, so the wait is half a second longer and only the stretch's
    // samples are counted.
    const size_t skipped = std::max<size_t>(1, static_cast<size_t>(o.from / 0.5 + 0.5));
    const size_t wanted = std::max<size_t>(1, static_cast<size_t>(o.seconds / 0.5 + 0.5));
    Wait(0.5 * static_cast<double>(skipped + wanted + 1));
    card.Stop();
    std::ifstream values(fs::path(dump.Path()) / "fps");
    std::vector<double> samples;
    for (double v; samples.size() < skipped + wanted && values >> v;)
        samples.push_back(v);
    if (samples.size() < skipped + 2) {
        std::fprintf(stderr, "card-e2e-tool: Mesa's HUD reported no frame rate (is the GL driver Mesa's?)\n");
        return 1;
    }
    double sum = 0, low = samples[skipped], high = samples[skipped];
    for (size_t i = skipped; i < samples.size(); ++i) {
        sum += samples[i];
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    const double counted = static_cast<double>(samples.size() - skipped);
    std::printf("%s %dx%d: %.1f frames/s on average from %.1f s to %.1f s (half-second samples from %.1f to %.1f)\n",
                BuildName(o.build), o.width, o.height, sum / counted, 0.5 * static_cast<double>(skipped),
                0.5 * (static_cast<double>(skipped) + counted), low, high);
    return 0;
}

int Census(const Options& o)
{
    if (o.files.empty())
        return Usage();
    for (const std::string& file : o.files) {
        Image shot;
        std::string problem;
        if (!LoadPng(file, &shot, &problem)) {
            std::fprintf(stderr, "card-e2e-tool: %s\n", problem.c_str());
            return 1;
        }
        const bool spritesShown = !std::getenv("CARD_E2E_NO_SPRITES");
        const PictureCensus c = TakeCensus(shot, shot.Bounds(), spritesShown);
        double background = 0;
        const Rgb most = MostFrequentColour(shot, shot.Bounds(), &background);
        std::printf("%s: background %s on %.0f%%, %zu stars (%zu coloured), %zu sprites, %zu fireworks\n",
                    file.c_str(), most.ToString().c_str(), background * 100, c.stars.size(), c.colouredStars,
                    c.sprites.size(), c.fireworks.size());
        if (std::getenv("CARD_E2E_VERBOSE"))
            for (const Blob& b : FindBlobs(shot, shot.Bounds(), IsLit))
                if (b.pixelCount >= 1000) {
                    const ColourUnity u = UnityOfColour(shot, b, spritesShown);
                    std::printf("  lit blob %s, %zu pixels, snow %.2f, one colour %.2f of %zu\n",
                                b.box.ToString().c_str(), b.pixelCount, SnowShare(shot, b), u.share, u.pixels);
                }
        for (const Blob& b : c.fireworks) {
            const ColourUnity u = UnityOfColour(shot, b, spritesShown);
            std::printf("  firework at %s, %zu pixels, colour %s, %.0f%% of one colour\n", b.box.ToString().c_str(),
                        b.pixelCount, b.MeanColour().ToString().c_str(), u.share * 100);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    LoadSettingsFile(CARD_E2E_SETTINGS_FILE);
    if (argc < 2)
        return Usage();
    Options o;
    if (!ParseOptions(argc, argv, 2, &o))
        return Usage();
    const std::string mode = argv[1];
    if (mode == "screenshot")
        return Screenshot(o);
    if (mode == "preview")
        return PreviewScreenshot(o);
    if (mode == "fps")
        return Fps(o);
    if (mode == "census")
        return Census(o);
    return Usage();
}
