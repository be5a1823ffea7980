// The card started from somewhere else than its own folder, as a shortcut
// with another "Start in" folder or a menu entry starts it: the Windows
// program under Wine and the native one find Data/ beside themselves, also
// unzipped into folders named in Cyrillic, Greek, Chinese and with an emoji;
// and the native program installed with cmake --install, or unpacked from
// its Debian package, finds its installed pictures when started from /, or
// from a home folder with a Data/ of something else, and plays the card of
// a folder named on its command line.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/wait.h>

#include "CardTest.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    // A std::string must not be built from a null pointer, which is what getenv gives for an unset
    // variable.
    return value ? value : "";
}

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as empty text, so a missing file shows up as a failed
    // search in the caller.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a command that must succeed; returns its standard output.
std::string MustRun(const std::vector<std::string>& argv, std::chrono::milliseconds bound = 120s)
{
    LaunchRequest launch;
    launch.argv = argv;
    ExitStatus status;
    std::string out, err;
    const bool ended = RunCommand(launch, bound, &status, &out, &err);
    // The status is looked at only if the command ended in time. This is EXPECT because ASSERT
    // cannot be used in a function that returns a value; the caller therefore carries on with
    // whatever output there was.
    EXPECT_TRUE(ended && status.exited && status.code == 0)
        << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << " failed (" << status.ToString() << "):\n"
        << err;
    return out;
}

class StartedElsewhereTest : public CardTest {};

TEST_P(StartedElsewhereTest, FindsDataBesideTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
    DataDamage layout;
    layout.besideProgram = true;
    ASSERT_NO_FATAL_FAILURE(StartCard(layout));
    // Without this the test could pass for the wrong reason, with the card finding Data through
    // its working directory.
    ASSERT_FALSE(fs::exists(fs::path(card_.WorkingDirectory()) / "Data"));
    WindowInfo window;
    ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window));
}

INSTANTIATE_TEST_SUITE_P(Programs, StartedElsewhereTest, CARD_BUILDS, ParamName);

// The text of the greeting, in two scripts and with an emoji.
const char* const FarAwayGreeting = "Happy New Year, Anna!\n\n\u0421 \u041d\u043e\u0432\u044b\u043c \u0433\u043e\u0434\u043e\u043c! \U0001F386\n";

class UnicodeFolderTest : public CardTest {};

TEST_P(UnicodeFolderTest, ShowsTheCardStartedFromAnotherFolderAndFromItsOwn)
{
    struct Case {
        const char* name;
        const char* workingFolder;
        const char* greeting;
    };
    const Case cases[] = {
        // A shortcut whose "Start in" is another folder (named in Cyrillic too);
        // the greeting's title is read there as well.
        {"from another folder", "\u0420\u0430\u0431\u043e\u0447\u0438\u0439 \u0441\u0442\u043e\u043b", FarAwayGreeting},
        {"from its own folder", FarAwayFolder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card_.Stop();
        x_.Close();
        screen_.Stop();
        ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
        DataDamage layout;
        layout.programFolderName = FarAwayFolder;
        layout.workingFolderName = c.workingFolder;
        layout.besideProgram = std::string(c.workingFolder) != FarAwayFolder;
        layout.greeting = c.greeting;
        ASSERT_NO_FATAL_FAILURE(StartCard(layout));
        WindowInfo window;
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window, *c.greeting ? GreetingTitleOf(c.greeting) : CardTitle));
        ASSERT_NO_FATAL_FAILURE(EndWithEscape(window));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, UnicodeFolderTest, CARD_BUILDS, ParamName);

// The installed native program: where it comes from, and what the install
// must hold beside it.
struct InstallCase {
    // Names the round in failure messages, since both cases run inside one test.
    const char* name;
    bool debianPackage; // unpacked from the .deb (under usr/) instead of cmake --install
};

class InstalledProgramTest : public CardTest {};

TEST_P(InstalledProgramTest, StartedFromTheRootShowsTheCardWithItsDesktopEntryAndIcon)
{
    const std::string build = Setting("CARD_NATIVE_BUILD_DIR");
    const std::string cmake = Setting("CARD_CMAKE");
    const std::string cpack = Setting("CARD_CPACK");
    ASSERT_FALSE(build.empty() || cmake.empty() || cpack.empty()) << "run through ctest";
    for (const InstallCase c : {InstallCase{"cmake --install", false}, InstallCase{"Debian package", true}}) {
        SCOPED_TRACE(c.name);
        card_.Stop();
        x_.Close();
        screen_.Stop();
        ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));

        TempDirectory place("card-e2e-install");
        fs::path prefix = fs::path(place.Path()) / "prefix";
        if (!c.debianPackage) {
            MustRun({cmake, "--install", build, "--prefix", prefix.string()});
        } else {
            const fs::path packages = fs::path(place.Path()) / "packages";
            MustRun({cpack, "-G", "DEB", "-B", packages.string(), "--config", build + "/CPackConfig.cmake"});
            fs::path deb;
            for (const auto& entry : fs::directory_iterator(packages))
                if (entry.path().extension() == ".deb")
                    deb = entry.path();
            ASSERT_FALSE(deb.empty()) << "cpack wrote no .deb";
            EXPECT_EQ(MustRun({"dpkg-deb", "--field", deb.string(), "Maintainer"}), "newyear-card authors\n");
            const std::string depends = MustRun({"dpkg-deb", "--field", deb.string(), "Depends"});
            for (const char* library : {"libsdl2-2.0-0", "libpng16-16", "libc6", "libavcodec"})
                EXPECT_NE(depends.find(library), std::string::npos) << "does not depend on " << library << ": "
                                                                     << depends;
            MustRun({"dpkg-deb", "-x", deb.string(), (fs::path(place.Path()) / "root").string()});
            prefix = fs::path(place.Path()) / "root" / "usr";
        }
        ASSERT_FALSE(HasFatalFailure());
        for (const char* file : {"bin/newyear-card", "bin/card-tex", "bin/card-render",
                                 "share/newyear-card/Data/Pumaro.texa", "share/icons/hicolor/48x48/apps/newyear-card.png",
                                 "share/icons/hicolor/128x128/apps/newyear-card.png",
                                 "share/doc/newyear-card/copyright", "bin/newyear-card-desktop",
                                 "share/doc/newyear-card/newyear-card-" CARD_EXPECTED_VERSION "-source.tar.gz"})
            EXPECT_TRUE(fs::is_regular_file(prefix / file)) << "the install lacks " << file;
        // The screensaver hack: a link to the program where the screensavers
        // look, and the config file that lists it.
        const fs::path hack = prefix / "libexec/xscreensaver/newyear-card";
        std::error_code ec;
        EXPECT_TRUE(fs::is_symlink(hack, ec)) << "the install lacks the hack " << hack;
        EXPECT_TRUE(fs::equivalent(hack, prefix / "bin/newyear-card", ec)) << hack << " is not the program";
        const std::string config = ReadText(prefix / "share/xscreensaver/config/newyear-card.xml");
        for (const char* part : {"<screensaver name=\"newyear-card\"", "<command arg=\"--root\"/>", "</screensaver>"})
            EXPECT_NE(config.find(part), std::string::npos) << "the hack's config file lacks " << part << config;
        const std::string entry = ReadText(prefix / "share/applications/newyear-card.desktop");
        for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=newyear-card-desktop\n",
                                 "\nIcon=newyear-card\n", "\nTerminal=false\n"})
            EXPECT_NE(entry.find(line), std::string::npos) << "the desktop entry lacks " << line << entry;
        // Our licence, and the GPL's terms for card-render, which links ffmpeg's libraries.
        const std::string copyright = ReadText(prefix / "share/doc/newyear-card/copyright");
        EXPECT_NE(copyright.find("MIT License"), std::string::npos);
        EXPECT_NE(copyright.find("distributed under the terms of the GNU General Public License"), std::string::npos)
            << copyright;
        EXPECT_NE(copyright.find("/usr/share/doc/newyear-card/newyear-card-" CARD_EXPECTED_VERSION "-source.tar.gz"),
                  std::string::npos) << copyright;

        // Started from the desktop entry where the card cannot start (here:
        // no display), its one line reaches the person as a notification.
        const fs::path fakeBin = fs::path(place.Path()) / "fake-bin";
        const fs::path notified = fs::path(place.Path()) / "notified.txt";
        fs::create_directories(fakeBin);
        std::ofstream(fakeBin / "notify-send") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << notified.string() << "'\n";
        fs::permissions(fakeBin / "notify-send", fs::perms::owner_all);
        const std::string launch = "env -u DISPLAY -u WAYLAND_DISPLAY PATH='" + fakeBin.string() + "':\"$PATH\" '" +
                                   (prefix / "bin/newyear-card-desktop").string() + "' 2>/dev/null";
        const int launched = std::system(launch.c_str());
        EXPECT_EQ(WEXITSTATUS(launched), 1) << "the launcher keeps the card's status";
        const std::string notice = ReadText(notified);
        EXPECT_NE(notice.find("New Year Card could not start"), std::string::npos) << notice;
        EXPECT_NE(notice.find("newyear-card: "), std::string::npos) << notice;

        CardProgram installed = program_;
        installed.executable = (prefix / "bin/newyear-card").string();
        // From the root; from a home folder whose Data/ is someone's budget,
        // passed over; and with a card folder named, whose greeting titles
        // the window.
        struct Start {
            const char* name;
            DataDamage layout;
        };
        Start starts[3];
        starts[0] = {"from /", {}};
        starts[0].layout.kind = DataDamage::Installed;
        starts[1] = {"from a folder with an unrelated Data/", starts[0].layout};
        starts[1].layout.unrelatedData = true;
        starts[2] = {"newyear-card FOLDER", {}};
        starts[2].layout.cardFolderArgument = true;
        starts[2].layout.greeting = "Happy New Year, Anna!";
        for (const Start& start : starts) {
            SCOPED_TRACE(start.name);
            std::string problem;
            ASSERT_TRUE(card_.Start(installed, screen_, start.layout, &problem)) << problem;
            WindowInfo window;
            ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window, start.layout.greeting.empty()
                                                                   ? std::string(CardTitle)
                                                                   : GreetingTitleOf(start.layout.greeting)));
            ASSERT_NO_FATAL_FAILURE(EndWithEscape(window));
        }

        // Started as a screensaver starts it, the hack finds the installed
        // pictures through its link and draws on the root window.
        const DataDamage layout = starts[0].layout;
        std::string problem;
        installed.executable = hack.string();
        installed.arguments = {"-root"};
        ASSERT_TRUE(card_.Start(installed, screen_, layout, &problem)) << problem;
        bool drawn = false;
        for (int tries = 0; tries < 50 && !drawn && card_.Process().Running(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            double share = 0;
            drawn = MostFrequentColour(x_.GrabScreen(), Rect{0, 0, 800, 600}, &share) == Rgb{0, 0, 51} && share > 0.5;
        }
        EXPECT_TRUE(drawn) << "the installed hack drew no card; stderr:\n" << Stderr();
        ASSERT_TRUE(card_.Process().SendSignal(SIGTERM));
        ExitStatus status;
        ASSERT_TRUE(card_.WaitForExit(std::chrono::seconds(10), &status));
        EXPECT_TRUE(status.exited && status.code == 0) << status.ToString();
    }
}

// Native only: the install and the Debian package hold the native program.
INSTANTIATE_TEST_SUITE_P(Programs, InstalledProgramTest, ::testing::Values(Build::Native), ParamName);

} // namespace
} // namespace e2e
