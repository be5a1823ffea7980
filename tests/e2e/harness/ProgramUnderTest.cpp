// Running the card for a test. The Windows program is copied into the
// working directory and started from there, so it can only find the DLLs of
// the system (Wine's), never one that happens to lie next to the build.
#include "ProgramUnderTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace e2e {

const char* const CardTitle = "Happy New Year, Tarmoven!!! :)";

const char* const FarAwayFolder =
    "\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0438/\u039d\u03ad\u03bf\u03c2 \u03c6\u03ac\u03ba\u03b5\u03bb\u03bf\u03c2/"
    "\u65b0\u5efa\u6587\u4ef6\u5939/\U0001F386 \u0410\u043d\u043d\u0430";

const char* BuildName(Build build) { return build == Build::Native ? "native" : "windows"; }

static std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void LoadSettingsFile(const char* path)
{
    std::ifstream settings(path);
    for (std::string line; std::getline(settings, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 0);
    }
}

bool MissingIsFailure() { return Env("CI") == "true"; }

bool FindCardProgram(Build build, CardProgram* program, std::string* reason)
{
    const bool native = build == Build::Native;
    program->build = build;
    program->executable = Env(native ? "CARD_NATIVE_EXE" : "CARD_WINDOWS_EXE");
    program->dataDirectory = Env(native ? "CARD_NATIVE_DATA" : "CARD_WINDOWS_DATA");
    if (program->executable.empty()) {
        *reason = std::string(native ? "CARD_NATIVE_EXE" : "CARD_WINDOWS_EXE") + " is not set (run through ctest)";
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(program->executable, ec)) {
        *reason = program->executable + " does not exist" +
                  (native ? std::string(": build the newyear-card target")
                          : std::string(": make the Windows build (cmake --preset windows && cmake --build build/windows)"));
        return false;
    }
    // The build's own copy of the default pictures, never Data/ beside the
    // program, where someone may have put pictures of their own.
    if (program->dataDirectory.empty())
        program->dataDirectory = (fs::path(program->executable).parent_path() / "pictures" / "Data").string();
    if (!fs::is_directory(program->dataDirectory, ec)) {
        *reason = program->dataDirectory + " does not exist: the build makes it (target card_test_data)";
        return false;
    }
    if (!native) {
        program->wine = Env("CARD_WINE");
        if (program->wine.empty())
            program->wine = "wine";
        if (FindInPath(program->wine).empty()) {
            *reason = "wine is not installed (apt-get install wine wine32:i386)";
            return false;
        }
    }
    return true;
}

TempDirectory::TempDirectory(const std::string& prefix)
{
    std::string base = Env("TMPDIR");
    if (base.empty())
        base = "/tmp";
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

TempDirectory::~TempDirectory()
{
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
}

static std::vector<std::string> WineEnvironment(const std::string& prefix)
{
    // No Mono or Gecko installers, no debug chatter.
    return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

bool CreateWinePrefix(const std::string& wine, const std::string& prefix, std::string* problem)
{
    LaunchRequest launch;
    launch.argv = {wine, "wineboot", "--init"};
    launch.environment = WineEnvironment(prefix);
    launch.unsetEnvironment = {"DISPLAY"}; // no windows while the prefix is made
    ExitStatus status;
    std::string out, err;
    if (!RunCommand(launch, std::chrono::seconds(180), &status, &out, &err) || !status.exited || status.code != 0) {
        *problem = "wineboot --init for " + prefix + " failed (" + status.ToString() + "): " + err;
        return false;
    }
    // wineboot returns before the prefix is written out; the server ends
    // once it has been.
    LaunchRequest wait;
    const std::string server = FindInPath("wineserver");
    wait.argv = {server.empty() ? "wineserver" : server, "--wait"};
    wait.environment = WineEnvironment(prefix);
    RunCommand(wait, std::chrono::seconds(60), &status, &out, &err);
    std::error_code ec;
    if (!fs::exists(fs::path(prefix) / "system.reg", ec)) {
        *problem = "wineboot did not make a prefix in " + prefix;
        return false;
    }
    return true;
}

void StopWineServer(const std::string& /*wine*/, const std::string& prefix)
{
    const std::string server = FindInPath("wineserver");
    if (server.empty() || prefix.empty())
        return;
    LaunchRequest kill;
    kill.argv = {server, "--kill"};
    kill.environment = WineEnvironment(prefix);
    ExitStatus status;
    std::string out;
    RunCommand(kill, std::chrono::seconds(10), &status, &out);
    LaunchRequest wait = kill;
    wait.argv = {server, "--wait"};
    RunCommand(wait, std::chrono::seconds(10), &status, &out);
}

namespace {

// The prefix made by this process when CTest did not provide one.
struct OwnPrefix {
    std::unique_ptr<TempDirectory> directory;
    std::string wine;
    bool tried = false;
    bool ok = false;
    std::string problem;
    ~OwnPrefix()
    {
        if (directory)
            StopWineServer(wine, directory->Path());
    }
};

OwnPrefix& TheOwnPrefix()
{
    static OwnPrefix prefix;
    return prefix;
}

} // namespace

bool SharedWinePrefix(const std::string& wine, std::string* prefix, std::string* problem)
{
    const std::string given = Env("CARD_E2E_WINEPREFIX");
    if (!given.empty()) {
        // Run by hand, the setup test has not made it yet: make it there.
        std::error_code ec;
        static bool made = false;
        if (!made && !fs::exists(fs::path(given) / "system.reg", ec)) {
            made = true;
            if (!CreateWinePrefix(wine, given, problem))
                return false;
        }
        *prefix = given;
        return true;
    }
    OwnPrefix& own = TheOwnPrefix();
    if (!own.tried) {
        own.tried = true;
        own.wine = wine;
        own.directory = std::make_unique<TempDirectory>("card-e2e-wine");
        own.ok = !own.directory->Path().empty() && CreateWinePrefix(wine, own.directory->Path(), &own.problem);
    }
    if (!own.ok) {
        *problem = own.problem;
        return false;
    }
    *prefix = own.directory->Path();
    return true;
}

bool RunInWinePrefix(const std::string& wine, const std::vector<std::string>& arguments, ExitStatus* status,
                     std::string* out, std::string* problem)
{
    std::string prefix;
    if (!SharedWinePrefix(wine, &prefix, problem))
        return false;
    LaunchRequest launch;
    launch.argv = {wine};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.environment = WineEnvironment(prefix);
    launch.unsetEnvironment = {"DISPLAY"};
    std::string err;
    const bool ran = RunCommand(launch, std::chrono::seconds(60), status, out, &err);
    // Its wineserver goes with it: the next program of the prefix would
    // otherwise share the desktop this one started without a display.
    StopWineServer(wine, prefix);
    if (!ran)
        *problem = wine + " " + (arguments.empty() ? "" : arguments[0]) + " did not run to its end: " + err;
    return ran;
}

std::chrono::milliseconds StartBound(Build build)
{
    return build == Build::Native ? std::chrono::milliseconds(15000) : std::chrono::milliseconds(45000);
}

std::string GreetingTitleOf(const std::string& greeting)
{
    std::string title, line;
    for (size_t at = 0; at <= greeting.size(); ++at) {
        if (at < greeting.size() && greeting[at] != '\n') {
            line += greeting[at];
            continue;
        }
        if (!line.empty())
            title += (title.empty() ? "" : " \xC2\xB7 ") + line;
        line.clear();
    }
    return title;
}

static bool WriteFile(const fs::path& path, const std::string& bytes, std::string* problem)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        *problem = "cannot write " + path.string();
    return bool(file);
}

bool WriteGreeting(const std::string& data, const std::string& text, std::string* problem)
{
    std::string picture = {char(64), 0, char(16), 0};
    picture.append(64 * 16 * 4, char(255));
    return WriteFile(fs::path(data) / "Greeting.texa", picture, problem) &&
           WriteFile(fs::path(data) / "Greeting.txt", text, problem);
}

static bool PrepareData(const CardProgram& program, const std::string& directory, const DataDamage& damage,
                        std::string* problem)
{
    std::error_code ec;
    const fs::path data = fs::path(directory) / "Data";
    fs::create_directories(data, ec);
    for (const char* name : {"Star1.tex", "Star2.tex", "Star3.tex", "Pumaro.texa"}) {
        const fs::path from = fs::path(program.dataDirectory) / name;
        const fs::path to = data / name;
        if (damage.kind == DataDamage::Missing && damage.file == name)
            continue;
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
            *problem = "cannot copy " + from.string() + ": " + ec.message();
            return false;
        }
        const std::string* contents = damage.file == name ? &damage.contents : nullptr;
        for (const auto& [file, replacement] : damage.alsoReplaced)
            if (file == name)
                contents = &replacement;
        if (damage.kind == DataDamage::Replaced && contents) {
            std::ofstream file(to, std::ios::binary | std::ios::trunc);
            file.write(contents->data(), static_cast<std::streamsize>(contents->size()));
            if (!file) {
                *problem = "cannot write " + to.string();
                return false;
            }
            continue;
        }
        if (damage.kind == DataDamage::Truncated && damage.file == name) {
            fs::resize_file(to, damage.keepBytes, ec);
            if (ec) {
                *problem = "cannot truncate " + to.string() + ": " + ec.message();
                return false;
            }
        }
    }
    if (damage.kind == DataDamage::Added) {
        std::ofstream file(data / damage.file, std::ios::binary | std::ios::trunc);
        file.write(damage.contents.data(), static_cast<std::streamsize>(damage.contents.size()));
        if (!file) {
            *problem = "cannot write " + (data / damage.file).string();
            return false;
        }
    }
    // A greeting of the test's own: its text, and a white 64 x 16 picture.
    if (!damage.greeting.empty())
        return WriteGreeting(data.string(), damage.greeting, problem);
    // The greeting goes along when the pictures have one.
    for (const char* name : {"Greeting.texa", "Greeting.txt"}) {
        const fs::path from = fs::path(program.dataDirectory) / name;
        if (fs::is_regular_file(from, ec) && !fs::copy_file(from, data / name, fs::copy_options::overwrite_existing, ec)) {
            *problem = "cannot copy " + from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool CardRun::Start(const CardProgram& program, const VirtualScreen& screen, const DataDamage& damage,
                    std::string* problem, const std::vector<std::string>& extraEnvironment)
{
    Stop();
    program_ = program;
    process_ = std::make_unique<ChildProcess>();
    directory_ = std::make_unique<TempDirectory>("card-e2e-run");
    if (directory_->Path().empty()) {
        *problem = "cannot make a temporary working directory";
        return false;
    }
    const bool apart = damage.besideProgram || damage.kind == DataDamage::NoFolder || damage.cardFolderArgument;
    std::error_code ec;
    const auto under = [&](const std::string& name, const char* otherwise) {
        return directory_->Path() + (!name.empty() ? "/" + name : otherwise);
    };
    workingDirectory_ = under(damage.workingFolderName, apart ? "/elsewhere" : "");
    programFolder_ = under(damage.programFolderName, apart ? "/program" : "");
    std::string executable = program.executable;
    if (damage.kind == DataDamage::Installed) {
        // From the root, or from a home folder with someone's own Data/.
        workingDirectory_ = damage.unrelatedData ? directory_->Path() + "/home" : "/";
        programFolder_ = fs::path(program.executable).parent_path().string();
    } else {
        fs::create_directories(workingDirectory_, ec);
        fs::create_directories(programFolder_, ec);
        const std::string dataFolder = damage.cardFolderArgument ? directory_->Path() + "/card"
                                       : damage.besideProgram    ? programFolder_
                                                                 : workingDirectory_;
        if (damage.kind != DataDamage::NoFolder && !PrepareData(program, dataFolder, damage, problem))
            return false;
        // The Windows program always runs as a copy alone in its folder; the
        // native one is copied when it must not find the build's Data/.
        if (program.build == Build::Windows || apart) {
            executable = (fs::path(programFolder_) / fs::path(program.executable).filename()).string();
            if (!fs::copy_file(program.executable, executable, ec)) {
                *problem = "cannot copy " + program.executable + ": " + ec.message();
                return false;
            }
        }
    }

    if (damage.unrelatedData) {
        fs::create_directories(fs::path(workingDirectory_) / "Data", ec);
        if (!WriteFile(fs::path(workingDirectory_) / "Data" / "budget.csv", "month,spent\nJanuary,120\n", problem))
            return false;
    }

    LaunchRequest launch;
    launch.workingDirectory = workingDirectory_;
    launch.environment = {"DISPLAY=" + screen.DisplayName()};
    if (program.build == Build::Native) {
        launch.argv = {executable};
        if (damage.cardFolderArgument)
            launch.argv.push_back(directory_->Path() + "/card");
    } else {
        if (!SharedWinePrefix(program.wine, &winePrefix_, problem))
            return false;
        launch.argv = {program.wine, executable};
        for (const std::string& e : WineEnvironment(winePrefix_))
            launch.environment.push_back(e);
    }
    launch.argv.insert(launch.argv.end(), program.arguments.begin(), program.arguments.end());
    for (const std::string& e : extraEnvironment)
        launch.environment.push_back(e);
    if (!process_->Start(launch, problem))
        return false;
    started_ = true;
    return true;
}

bool CardRun::WaitForExit(std::chrono::milliseconds bound, ExitStatus* status)
{
    const bool ended = process_->WaitForExit(bound, status);
    if (!ended)
        process_->Kill();
    return ended;
}

void CardRun::Stop()
{
    if (!started_)
        return;
    started_ = false;
    process_->Kill();
    if (program_.build == Build::Windows)
        StopWineServer(program_.wine, winePrefix_);
    process_->FinishOutput(std::chrono::milliseconds(200));
}

CardRun::~CardRun() { Stop(); }

} // namespace e2e
