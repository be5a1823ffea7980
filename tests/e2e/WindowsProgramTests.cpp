// The Windows program as a file: a 32-bit (PE32, i386) GUI executable that
// imports only system DLLs, and none of their calls that take a path in the
// system's code page, so it runs on a bare Windows with nothing
// installed beside it (the other tests run a copy of it alone in a fresh
// folder, which shows the same at run time); and what Windows shows of it,
// read back from its resources with icoutils: the icon drawn from the
// sprite picture, the version strings of its Properties and the manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "PngFile.h"
#include "CardTest.h"
#include "harness/ProgramUnderTest.h"
#include "harness/Process.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The value of one line of objdump's PE header dump ("Magic\t\t\t010b\t(PE32)").
std::string HeaderField(const std::string& dump, const std::string& name)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, name.size() + 1, name + "\t") == 0)
            return line.substr(name.size());
    return {};
}

TEST(WindowsProgram, IsA32BitGuiExecutableThatImportsOnlySystemDlls)
{
    CardProgram program;
    std::string reason;
    const char* objdumpEnv = std::getenv("CARD_OBJDUMP");
    const std::string objdump = objdumpEnv && *objdumpEnv && std::string(objdumpEnv).find("NOTFOUND") == std::string::npos
                                    ? objdumpEnv
                                    : FindInPath("i686-w64-mingw32-objdump");
    bool available = FindCardProgram(Build::Windows, &program, &reason);
    if (available && objdump.empty()) {
        available = false;
        reason = "i686-w64-mingw32-objdump is not installed";
    }
    CARD_E2E_SKIP_IF_MISSING(available, reason);

    LaunchRequest launch;
    launch.argv = {objdump, "-f", "-p", program.executable};
    ExitStatus status;
    std::string out, err;
    ASSERT_TRUE(RunCommand(launch, 30s, &status, &out, &err)) << err;
    ASSERT_TRUE(status.exited && status.code == 0) << err;

    EXPECT_NE(out.find("file format pei-i386"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("architecture: i386"), std::string::npos);
    EXPECT_NE(HeaderField(out, "Magic").find("(PE32)"), std::string::npos) << "not PE32";
    EXPECT_NE(HeaderField(out, "Subsystem").find("(Windows GUI)"), std::string::npos) << "not a GUI program";

    const std::set<std::string> allowed = {"user32.dll", "gdi32.dll",  "opengl32.dll", "glu32.dll",
                                           "winmm.dll",  "kernel32.dll", "msvcrt.dll"};
    std::set<std::string> imported;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("DLL Name: ");
        if (at != std::string::npos)
            imported.insert(Lower(line.substr(at + 10)));
    }
    EXPECT_FALSE(imported.empty()) << "no import table found";
    for (const std::string& dll : imported)
        EXPECT_TRUE(allowed.count(dll)) << program.executable << " imports " << dll;
    // What the card calls lives in these; without them it could not work.
    for (const char* needed : {"user32.dll", "gdi32.dll", "opengl32.dll", "kernel32.dll"})
        EXPECT_TRUE(imported.count(needed)) << "does not import " << needed;

    // No path goes through the system's code page: a folder named in a
    // script it does not hold would be lost (the ANSI calls and the C
    // library's narrow opens take and give paths in that code page).
    std::set<std::string> functions;
    std::istringstream table(out);
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::string hint, ordinal, name, rest;
        if (words >> hint >> ordinal >> name && !(words >> rest) &&
            hint.find_first_not_of("0123456789abcdef") == std::string::npos &&
            ordinal.find_first_not_of("0123456789") == std::string::npos)
            functions.insert(name);
    }
    EXPECT_TRUE(functions.count("CreateFileW")) << "the import table's functions were not found";
    for (const char* narrow : {"GetModuleFileNameA", "GetCurrentDirectoryA", "GetFileAttributesA", "GetFileAttributesExA",
                               "CreateFileA", "FindFirstFileA", "FormatMessageA", "fopen", "_open", "_stat"})
        EXPECT_FALSE(functions.count(narrow)) << program.executable << " imports " << narrow;
}

// The Windows program and the icoutils programs, or a skip (a failure under CI).
bool FindProgramAndTools(CardProgram* program, std::string* reason)
{
    if (!FindCardProgram(Build::Windows, program, reason))
        return false;
    for (const char* tool : {"wrestool", "icotool"})
        if (FindInPath(tool).empty()) {
            *reason = std::string(tool) + " is not installed (apt-get install icoutils)";
            return false;
        }
    return true;
}

#define REQUIRE_WINDOWS_PROGRAM_AND_TOOLS(program)                                     \
    do {                                                                               \
        std::string reason_;                                                           \
        CARD_E2E_SKIP_IF_MISSING(FindProgramAndTools(&(program), &reason_), reason_);  \
    } while (0)

std::string RunTool(const std::vector<std::string>& argv)
{
    LaunchRequest launch;
    launch.argv = argv;
    ExitStatus status;
    std::string out, err;
    if (!RunCommand(launch, 30s, &status, &out, &err) || !status.exited || status.code != 0) {
        ADD_FAILURE() << argv[0] << " " << argv[1] << " failed (" << status.ToString() << "): " << err;
        return {};
    }
    return out;
}

// One resource of the .exe, as stored (wrestool --raw).
std::string RawResource(const std::string& exe, int type, int name)
{
    return RunTool({"wrestool", "--extract", "--raw", "--type=" + std::to_string(type), "--name=" + std::to_string(name),
                exe});
}

uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, size_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }

// The version resource is a tree of blocks: length, value length, type (1:
// text in 16-bit units), a UTF-16 key, then the value and the children,
// each aligned to four bytes.
struct VersionBlock {
    std::string key;
    std::string value; // text values as ASCII, others as the raw bytes
    std::vector<VersionBlock> children;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t(3); }

bool ParseVersionBlock(const std::string& b, size_t at, VersionBlock* block, size_t* next)
{
    if (at + 6 > b.size())
        return false;
    const size_t length = U16(b, at);
    const size_t valueLength = U16(b, at + 2);
    const bool text = U16(b, at + 4) == 1;
    const size_t end = at + length;
    if (length < 6 || end > b.size())
        return false;
    size_t p = at + 6;
    for (; p + 1 < end && U16(b, p) != 0; p += 2)
        block->key += char(U16(b, p));
    p = Align4(p + 2);
    const size_t valueBytes = text ? valueLength * 2 : valueLength;
    if (p + valueBytes > end)
        return false;
    if (text) {
        for (size_t i = 0; i < valueBytes; i += 2)
            if (U16(b, p + i) != 0)
                block->value += char(U16(b, p + i));
    } else {
        block->value = b.substr(p, valueBytes);
    }
    p = Align4(p + valueBytes);
    while (p < end) {
        VersionBlock child;
        if (!ParseVersionBlock(b, p, &child, &p))
            return false;
        block->children.push_back(child);
        p = Align4(p);
    }
    *next = end;
    return true;
}

TEST(WindowsProgram, PropertiesShowTheProductAndTheProjectVersion)
{
    CardProgram program;
    REQUIRE_WINDOWS_PROGRAM_AND_TOOLS(program);
    const std::string raw = RawResource(program.executable, 16, 1);
    VersionBlock root;
    size_t next = 0;
    ASSERT_TRUE(ParseVersionBlock(raw, 0, &root, &next)) << "the version resource (" << raw.size()
                                                          << " bytes) does not parse";
    EXPECT_EQ(root.key, "VS_VERSION_INFO");

    // The numbers: a fixed record that starts with its signature.
    ASSERT_EQ(root.value.size(), 52u);
    EXPECT_EQ(U32(root.value, 0), 0xFEEF04BDu);
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(CARD_EXPECTED_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    for (size_t at : {size_t(8), size_t(16)}) { // file version, product version
        EXPECT_EQ(U32(root.value, at), major << 16 | minor);
        EXPECT_EQ(U32(root.value, at + 4), patch << 16);
    }

    std::map<std::string, std::string> strings;
    for (const VersionBlock& group : root.children)
        if (group.key == "StringFileInfo")
            for (const VersionBlock& language : group.children) {
                EXPECT_EQ(language.key, "040904B0") << "not US English, Unicode";
                for (const VersionBlock& entry : language.children)
                    strings[entry.key] = entry.value;
            }
    const std::map<std::string, std::string> expected = {
        {"ProductName", "newyear-card"},
        {"FileDescription", "Animated New Year greeting card"},
        {"ProductVersion", CARD_EXPECTED_VERSION},
        {"FileVersion", CARD_EXPECTED_VERSION},
        {"OriginalFilename", "newyear-card.exe"},
        {"CompanyName", "the newyear-card authors"},
        {"LegalCopyright", "Copyright (c) 2026 the newyear-card authors, MIT License"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(strings[key], value) << key;
}

TEST(WindowsProgram, ManifestDeclaresTheProgramDpiAware)
{
    CardProgram program;
    REQUIRE_WINDOWS_PROGRAM_AND_TOOLS(program);
    // Name 1 of type 24 is the manifest that Windows reads when it starts a program.
    const std::string manifest = RawResource(program.executable, 24, 1);
    EXPECT_EQ(manifest.compare(0, 5, "<?xml"), 0) << manifest.substr(0, 80);
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("processorArchitecture=\"x86\""), std::string::npos) << manifest;
}

// The .texa picture as RGBA rows top first, the way a PNG holds them.
bool ReadSpriteRowsTopFirst(const std::string& path, RgbaImage* image)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4)
        return false;
    image->width = U16(bytes, 0);
    image->height = U16(bytes, 2);
    const size_t row = size_t(image->width) * 4;
    if (bytes.size() < 4 + row * image->height)
        return false;
    image->rgba.resize(row * image->height);
    for (uint32_t y = 0; y < image->height; ++y)
        std::memcpy(&image->rgba[row * (image->height - 1 - y)], &bytes[4 + row * y], row);
    return true;
}

TEST(WindowsProgram, IconHoldsTheSpritePictureAtTheDesktopSizes)
{
    CardProgram program;
    REQUIRE_WINDOWS_PROGRAM_AND_TOOLS(program);
    TempDirectory work("card-icon");
    const std::string ico = work.Path() + "/card.ico";
    {
        const std::string group = RunTool({"wrestool", "--extract", "--type=14", program.executable});
        std::ofstream(ico, std::ios::binary) << group;
    }
    const std::string listing = RunTool({"icotool", "--list", ico});
    for (const char* size : {"16", "32", "48", "128"}) {
        const std::string entry = std::string("--width=") + size + " --height=" + size + " --bit-depth=32";
        EXPECT_NE(listing.find(entry), std::string::npos) << "no " << size << "x" << size << " icon:\n" << listing;
    }

    // The largest is the sprite picture itself, upright, transparency and all.
    RunTool({"icotool", "--extract", "--width=128", "--output=" + work.Path(), ico});
    std::string png;
    for (const auto& entry : std::filesystem::directory_iterator(work.Path()))
        if (entry.path().extension() == ".png")
            png = entry.path().string();
    ASSERT_FALSE(png.empty()) << "icotool wrote no PNG";
    RgbaImage icon, sprite;
    std::string problem;
    ASSERT_TRUE(ReadPng(png.c_str(), icon, &problem)) << problem;
    ASSERT_TRUE(ReadSpriteRowsTopFirst(program.dataDirectory + "/Pumaro.texa", &sprite));
    ASSERT_EQ(icon.width, sprite.width);
    ASSERT_EQ(icon.height, sprite.height);
    EXPECT_TRUE(icon.rgba == sprite.rgba) << "the 128x128 icon is not the sprite picture";
}

} // namespace
} // namespace e2e
