// The card under test: which build (the native program or the Windows .exe
// under Wine), where it and its pictures are, a fresh working directory with
// Data/ copied (or damaged) for each run, and the Wine prefix that all runs of
// one test session share.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Process.h"
#include "VirtualScreen.h"

namespace e2e {

extern const char* const CardTitle; // the window title the card must have

enum class Build { Native, Windows };
const char* BuildName(Build build);

struct CardProgram {
    Build build = Build::Native;
    std::string executable; // absolute path
    std::string dataDirectory;
    std::string wine;       // the wine command, for the Windows build
    std::vector<std::string> arguments; // after the program's name
};

// Where the programs under test are, as the build wrote it down (NAME=VALUE
// lines). A variable already in the environment is left as it is.
void LoadSettingsFile(const char* path);

// Finds the program from the environment that CTest gives the tests
// (CARD_NATIVE_EXE, CARD_NATIVE_DATA, CARD_WINDOWS_EXE, CARD_WINDOWS_DATA).
// False with a reason when it is not there.
bool FindCardProgram(Build build, CardProgram* program, std::string* reason);

// Under CI=true nothing may be skipped.
bool MissingIsFailure();

// One change to Data/ before a run, and where the pictures are. Normally
// Data/ is in the working directory. besideProgram puts the program and Data/
// in one folder and starts it from another, empty one; NoFolder does the same
// without any Data/; Installed runs the program where it is, from the root
// folder, so that it must find the pictures of its own install.
//
// The rest shapes the run further: the program's folder under the run's
// own (any name, any script), a greeting (Greeting.txt with this text and a
// Greeting.texa beside the pictures), a working directory that holds an
// unrelated Data/budget.csv and nothing of the card's, and the native
// program given a card folder of its own on its command line (card/ in the
// run's folder, which then holds the pictures; started elsewhere).
struct DataDamage {
    // Added: `file` with `contents` beside the intact pictures (Sound.txt).
    enum Kind { Intact, Missing, Truncated, Replaced, NoFolder, Installed, Added } kind = Intact;
    std::string file;     // e.g. "Star2.tex"
    size_t keepBytes = 0; // for Truncated
    std::string contents; // for Replaced
    std::vector<std::pair<std::string, std::string>> alsoReplaced; // for Replaced: more files, with their contents
    bool besideProgram = false;
    std::string programFolderName; // relative to the run's folder ("program" when apart, else the run's folder)
    std::string workingFolderName; // likewise ("elsewhere" when apart)
    std::string greeting;
    bool unrelatedData = false;
    bool cardFolderArgument = false;
};

// The title a greeting gives the card's window: its lines joined by " · ".
std::string GreetingTitleOf(const std::string& greeting);

// A greeting in the folder `data`: Greeting.txt with this text, and a white
// 64 x 16 Greeting.texa beside it. False, with the reason, when either
// cannot be written.
bool WriteGreeting(const std::string& data, const std::string& text, std::string* problem);

// A friend's Downloads folder, a folder with the sender's name in it: a
// relative path of folders named in Cyrillic, Greek, Chinese and with an
// emoji, which no single Windows code page holds.
extern const char* const FarAwayFolder;

// A temporary directory, removed with everything in it at the end.
class TempDirectory {
public:
    explicit TempDirectory(const std::string& prefix);
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The Wine prefix of this test session. CTest makes one before the first
// test and removes it after the last (CARD_E2E_WINEPREFIX); run by hand, the
// test program makes its own on first use and removes it at exit.
bool SharedWinePrefix(const std::string& wine, std::string* prefix, std::string* problem);
bool CreateWinePrefix(const std::string& wine, const std::string& prefix, std::string* problem);
// Stops the prefix's wineserver and every Wine process of it.
void StopWineServer(const std::string& wine, const std::string& prefix);
// Runs one of Wine's own programs ("reg", "query", ...) in the session's
// prefix without a display, to its end, and stops the prefix's wineserver
// after it (so never while a card of the prefix runs); false, with the
// reason, when it could not be run to its end (its status and output say
// the rest).
bool RunInWinePrefix(const std::string& wine, const std::vector<std::string>& arguments, ExitStatus* status,
                     std::string* out, std::string* problem);

// One run of the card on a virtual screen.
class CardRun {
public:
    CardRun() = default;
    ~CardRun();
    CardRun(const CardRun&) = delete;
    CardRun& operator=(const CardRun&) = delete;

    bool Start(const CardProgram& program, const VirtualScreen& screen, const DataDamage& damage,
               std::string* problem, const std::vector<std::string>& extraEnvironment = {});
    ChildProcess& Process() { return *process_; }
    // Where this run was started and where its program is (absolute).
    const std::string& WorkingDirectory() const { return workingDirectory_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    // Waits for the exit; kills the program when the bound passes.
    bool WaitForExit(std::chrono::milliseconds bound, ExitStatus* status);
    void Stop();

private:
    CardProgram program_;
    std::unique_ptr<TempDirectory> directory_;
    std::string winePrefix_;
    std::string workingDirectory_;
    std::string programFolder_;
    std::unique_ptr<ChildProcess> process_ = std::make_unique<ChildProcess>();
    bool started_ = false;
};

// Generous bounds: Wine and software GL are slow to start.
std::chrono::milliseconds StartBound(Build build);

} // namespace e2e
