// The greeting's text as the window's title: the lines joined as the page
// joins them, and no title at all from a text that is not UTF-8, holds
// control characters or is blank; the file read only when it is a plain
// file of a greeting's size, never through a link, a pipe or a folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GreetingTitle.h"

namespace fs = std::filesystem;

namespace {

TEST(GreetingTitle, LinesJoinedAsThePageJoinsThemAndNothingFromTextThatCannotBeATitle)
{
    struct Case {
        const char* name;
        std::string text;
        std::string title;
    };
    const Case cases[] = {
        {"OneLine", "Happy New Year, Anna!", "Happy New Year, Anna!"},
        {"LinesWithEmptyOnesAndWindowsEnds", "\r\nHappy New Year,\r\n\r\n\nАнна!\r\n",
         "Happy New Year, \xC2\xB7 \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0!"},
        {"FourByteLettersAndSpacesKept", "  \xF0\x9F\x8E\x86 \xE6\x96\xB0\xE5\xB9\xB4\xE5\xBF\xAB\xE4\xB9\x90 \n\xCE\x95",
         "  \xF0\x9F\x8E\x86 \xE6\x96\xB0\xE5\xB9\xB4\xE5\xBF\xAB\xE4\xB9\x90  \xC2\xB7 \xCE\x95"},
        {"DirectionMarksLeftOut", "\xE2\x80\xAE" "Anna\xE2\x81\xA6!\xE2\x81\xA9", "Anna!"},
        {"Empty", "", ""},
        {"Blank", " \n\r\n  \n", ""},
        {"OnlyDirectionMarks", "\xE2\x80\xAA\n\xE2\x80\xAC", ""},
        {"Tab", "Happy\tNew Year", ""},
        {"Escape", "Happy \x1B[31mNew Year", ""},
        {"LoneCarriageReturn", "Happy\rNew Year", ""},
        {"Nul", std::string("Happy\0Year", 10), ""},
        {"C1Control", "Happy \xC2\x85 Year", ""},
        {"Latin1NotUtf8", "Gr\xFC\xDF" "e", ""},
        {"Overlong", "A\xC0\xAF", ""},
        {"Surrogate", "A\xED\xA0\x80", ""},
        {"AboveUnicode", "A\xF4\x90\x80\x80", ""},
        {"CutShort", "Anna \xE6\x96", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GreetingTitle(c.text), c.title) << c.name;
}

class GreetingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/card-greeting-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string Write(const char* name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }
    fs::path folder;
};

TEST_F(GreetingFileTest, OnlyAPlainFileOfAGreetingsSizeGivesATitle)
{
    EXPECT_EQ(ReadGreetingTitle(Write("Greeting.txt", "Happy New Year,\nAnna!\n")), "Happy New Year, \xC2\xB7 Anna!");
    EXPECT_EQ(ReadGreetingTitle(Write("Full.txt", std::string(GreetingTextLimit, 'a'))),
              std::string(GreetingTextLimit, 'a'));
    EXPECT_EQ(ReadGreetingTitle(Write("TooLong.txt", std::string(GreetingTextLimit + 1, 'a'))), "");
    EXPECT_EQ(ReadGreetingTitle((folder / "Missing.txt").string()), "");

    // A link is never followed, whatever it leads to: a card folder from
    // someone else could point it at a private file.
    const std::string secret = Write("secret", "my private key");
    fs::create_symlink(secret, folder / "Link.txt");
    EXPECT_EQ(ReadGreetingTitle((folder / "Link.txt").string()), "");
    fs::create_directory(folder / "Folder.txt");
    EXPECT_EQ(ReadGreetingTitle((folder / "Folder.txt").string()), "");
    // A named pipe nobody writes to: refused at once, not waited on.
    ASSERT_EQ(mkfifo((folder / "Pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(ReadGreetingTitle((folder / "Pipe.txt").string()), "");
}

} // namespace
