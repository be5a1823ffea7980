// The file-system queries of our Win32 layer against facts of this process:
// the program's path (and its truncation in a short buffer), the working
// directory (and the size asked for when the buffer is short), and the
// attributes that tell a folder from a file and from nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Win32Platform.h"

namespace {

TEST(Files, ModuleFileNameIsThisTestProgramAndTruncatesLikeWindows)
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_EQ(path[0], '/');
    const std::string name = "/platform_tests";
    ASSERT_GE(length, name.size());
    EXPECT_EQ(std::string(path + length - name.size()), name);

    char shortBuffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetModuleFileNameA(nullptr, shortBuffer, sizeof shortBuffer), 5u);
    EXPECT_EQ(std::string(shortBuffer), std::string(path, 4));
}

TEST(Files, CurrentDirectoryIsWhereTheProcessStandsAndAsksForRoomWhenShort)
{
    char templ[] = "/tmp/card-files-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(templ), 0);

    char here[4096];
    const DWORD length = GetCurrentDirectoryA(sizeof here, here);
    EXPECT_EQ(std::string(here), templ);
    EXPECT_EQ(length, std::strlen(templ));
    // Short or absent buffer: the size needed, terminator included.
    char tiny[4];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), std::strlen(templ) + 1);
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), std::strlen(templ) + 1);

    ASSERT_EQ(chdir(before), 0);
    rmdir(templ);
}

TEST(Files, AttributesTellAFolderFromAFileAndFromNothing)
{
    char templ[] = "/tmp/card-files-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string folder = templ;
    const std::string file = folder + "/Star1.tex";
    std::ofstream(file) << "x";
    ASSERT_EQ(symlink(folder.c_str(), (folder + "/link").c_str()), 0);

    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(GetFileAttributesA((folder + "/link").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
        << "a link to a folder is a folder";
    const DWORD fileAttributes = GetFileAttributesA(file.c_str());
    EXPECT_NE(fileAttributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(fileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA((folder + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);

    unlink((folder + "/link").c_str());
    unlink(file.c_str());
    rmdir(templ);
}

} // namespace
