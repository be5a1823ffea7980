// The temporary-then-rename writer: what it replaces and what it refuses,
// that nothing of it is left after a failure, an abandoned write or a
// signal, and that a file it did not make is never touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SafeOutput.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that can't be opened gives an empty string, so comparing
// with a non-empty text also shows that the file exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a folder of its own, so that comparing Names() with an exact list reveals any
// temporary left behind as well as any file lost.
class SafeOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps simultaneous runs apart, and the test name keeps tests within one
        // run apart.
        dir = fs::temp_directory_path() /
              ("safe-output-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was cut short may have left a folder of this name.
        // Removing a folder that is absent is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string At(const std::string& name) const { return (dir / name).string(); }

    // Every name in the folder, sorted.
    std::vector<std::string> Names() const
    {
        // Directory iteration has no defined order, hence the sort. It does report names starting
        // with a dot, which the temporaries have.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

TEST_F(SafeOutputTest, CommitReplacesARegularFileAndLeavesNothingElse)
{
    // The unnamed stream is destroyed at the end of the statement, so the old contents are on disk
    // before Open runs.
    std::ofstream(At("out.png")) << "old";
    fs::permissions(At("out.png"), fs::perms(0640));
    SafeOutput output;
    ASSERT_TRUE(output.Open(At("out.png")));
    const std::string temporary = output.TemporaryPath();
    EXPECT_EQ(fs::path(temporary).parent_path(), dir) << "made next to the target";
    const std::string name = fs::path(temporary).filename().string();
    // Finding the text at position 0 makes this a prefix test: the name is a dot, the target's
    // name, another dot, a varying part and then ".part".
    EXPECT_EQ(name.rfind(".out.png.", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 5), ".part") << name;
    std::fputs("new", output.File());
    EXPECT_EQ(ReadText(At("out.png")), "old") << "the target is untouched until Commit";
    std::string problem;
    ASSERT_TRUE(output.Commit(&problem)) << problem;
    EXPECT_EQ(ReadText(At("out.png")), "new");
    EXPECT_EQ(fs::status(At("out.png")).permissions() & fs::perms::all, fs::perms(0640))
        << "a replaced file keeps its permissions";
    EXPECT_EQ(Names(), std::vector<std::string>({"out.png"}));

    // A new file, in the working folder (a name without a folder part).
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process. The check before it is restored is an
    // EXPECT, so a failure there still reaches the restoring line.
    fs::current_path(dir);
    EXPECT_TRUE(WriteWholeFile("plain.tex", "abc", 3, &problem)) << problem;
    fs::current_path(previous);
    EXPECT_EQ(ReadText(At("plain.tex")), "abc");
    EXPECT_EQ(Names(), std::vector<std::string>({"out.png", "plain.tex"}));
}

TEST_F(SafeOutputTest, TemporaryNamesAreUniqueAndAPersonsPartFileIsKept)
{
    // A file that happens to carry the old fixed temporary name stays.
    std::ofstream(At("out.tex.part")) << "mine";
    // Both are open at once for one target in one process, so the target's name and the process id
    // alone could not tell their temporaries apart.
    SafeOutput first, second;
    ASSERT_TRUE(first.Open(At("out.tex")));
    ASSERT_TRUE(second.Open(At("out.tex")));
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    std::fputs("1", first.File());
    std::fputs("2", second.File());
    ASSERT_TRUE(first.Commit());
    ASSERT_TRUE(second.Commit());
    // Each Commit replaces the target whole, so the later one wins.
    EXPECT_EQ(ReadText(At("out.tex")), "2");
    EXPECT_EQ(ReadText(At("out.tex.part")), "mine");
    EXPECT_EQ(Names(), std::vector<std::string>({"out.tex", "out.tex.part"}));
}

TEST_F(SafeOutputTest, AbandonedOrFailedWritesLeaveTheTargetAsItWas)
{
    std::ofstream(At("kept.gif")) << "good";
    {
        SafeOutput output;
        ASSERT_TRUE(output.Open(At("kept.gif")));
        std::fputs("half", output.File());
    } // destroyed without Commit
    EXPECT_EQ(ReadText(At("kept.gif")), "good");
    {
        SafeOutput output;
        ASSERT_TRUE(output.Open(At("kept.gif")));
        output.Abort();
        EXPECT_EQ(output.File(), nullptr);
        std::string problem;
        EXPECT_FALSE(output.Commit(&problem)) << "nothing left to commit";
    }
    EXPECT_EQ(Names(), std::vector<std::string>({"kept.gif"}));

    // The target turns into a folder while the data is written.
    SafeOutput output;
    // Nothing is called "late" yet, so Open succeeds. Only a second look at the target during
    // Commit can find the folder, and the list of names below shows that the failed Commit removed
    // its temporary too.
    ASSERT_TRUE(output.Open(At("late")));
    fs::create_directory(At("late"));
    std::string problem;
    EXPECT_FALSE(output.Commit(&problem));
    EXPECT_NE(problem.find("it is a folder, not a file"), std::string::npos) << problem;
    EXPECT_TRUE(fs::is_directory(At("late")));
    EXPECT_EQ(Names(), std::vector<std::string>({"kept.gif", "late"}));
}

TEST_F(SafeOutputTest, TargetsThatAreNotFilesAreRefusedBeforeWriting)
{
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    // Device 1, 3 is the null device on Linux, and creating a device node needs privileges.
    ASSERT_EQ(mknod(At("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "the tests run as root";
    fs::create_directory(At("folder"));
    // The link is judged by what it leads to, so the expected kind is that of the device.
    fs::create_symlink(At("null"), At("link-to-null"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = At("sock");
    // The address holds a fixed-size array. Strictly less leaves room for the terminating zero
    // that strcpy adds, so a very long temporary folder path stops the test here.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder; nobody needs to listen on it.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"pipe", "a named pipe"},         {"null", "a character device"},
        {"folder", "a folder"},           {"link-to-null", "a character device"},
        {"sock", "a socket"},
    };
    const auto before = Names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SafeOutput output;
        std::string problem;
        EXPECT_FALSE(output.Open(At(c.name), &problem));
        EXPECT_EQ(problem, "Could not write \"" + At(c.name) + "\": it is " + c.kind + ", not a file.");
        EXPECT_EQ(output.File(), nullptr);
    }
    EXPECT_EQ(Names(), before) << "nothing was made or removed";
    // A rename over the device would keep its name but turn it into a regular file, which the list
    // of names could not show.
    EXPECT_TRUE(fs::is_character_file(At("null")));
    close(sock);

    std::string problem;
    EXPECT_FALSE(WriteWholeFile(At("absent/out.tex"), "x", 1, &problem));
    EXPECT_EQ(problem, "Could not write \"" + At("absent/out.tex") + "\": No such file or directory.");
}

// A child process writing a file is ended by a signal partway: the earlier
// file is intact, no temporary remains, and the child ends with the
// signal's own status.
TEST_F(SafeOutputTest, SignalsRemoveTheTemporaryAndEndWithTheSignal)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::ofstream(At("card.gif")) << "earlier";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveTemporariesOnSignal();
            RemoveTemporariesOnSignal(); // twice changes nothing
            // Two temporaries are open when the signal comes, so removing just the latest one
            // would leave a name behind.
            SafeOutput other, output;
            if (!other.Open(At("other.png")) || !output.Open(At("card.gif")))
                _exit(3);
            std::fputs("partial", output.File());
            // Pushes the text out of the stdio buffer, so the temporary really holds partial data
            // when the signal arrives.
            std::fflush(output.File());
            raise(signal);
            // Leaves without running the test framework's or the fixture's cleanup in the child,
            // as does the exit above.
            _exit(4); // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that exits normally fails here, and the printed raw status tells which exit it
        // took: 768 is 3 * 256, a failed Open, and 1024 is 4 * 256, a signal that did not end it.
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(ReadText(At("card.gif")), "earlier");
        EXPECT_EQ(Names(), std::vector<std::string>({"card.gif"}));
    }
}

} // namespace
