// card-tex greeting: the text's lines and escapes, the order of right-to-left
// runs, and the command itself: pictures of texts in several scripts (ink
// where the text is, lines stacked, right-to-left words in their order,
// colour emoji), and texts it must refuse without writing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "CardTexCommand.h"
#include "Greeting.h"
#include "GreetingText.h"
#include "LineBreaks.h"
#include "LineOrder.h"
#include "TextureFile.h"

namespace {

namespace fs = std::filesystem;

// ---- the text ----

struct TextCase {
    const char* given;
    std::vector<std::u32string> lines;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << '"' << c.given << '"';
}

class GreetingTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(GreetingTextTest, SplitsLinesAndReadsEscapes)
{
    GreetingText text;
    std::string problem;
    ASSERT_TRUE(ParseGreetingText(GetParam().given, text, &problem)) << problem;
    EXPECT_EQ(text.lines, GetParam().lines);
    std::string joined;
    for (size_t n = 0; n < GetParam().lines.size(); ++n) {
        if (n)
            joined += '\n';
        for (char32_t c : GetParam().lines[n])
            joined += EncodeUtf8(c);
    }
    EXPECT_EQ(text.utf8, joined);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GreetingTextTest,
    ::testing::Values(TextCase{"Happy New Year", {U"Happy New Year"}},
                      TextCase{"Happy\nAnna", {U"Happy", U"Anna"}},
                      TextCase{"Happy\\nAnna", {U"Happy", U"Anna"}}, // typed in a shell's double quotes
                      TextCase{"Happy\r\nAnna\rBen", {U"Happy", U"Anna", U"Ben"}},
                      TextCase{"a\\\\nb", {U"a\\nb"}},               // a backslash, then n
                      TextCase{"C:\\cards \\ x", {U"C:\\cards \\ x"}}, // other backslashes kept
                      TextCase{"\n  \n  Hi  \n\n", {U"Hi"}},
                      TextCase{"One\n\nTwo", {U"One", U"", U"Two"}},
                      TextCase{"\xd0\xa1 \xd0\x9d\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xbc", {U"С Новым"}},
                      TextCase{"\xf0\x9f\x8e\x86", {U"\U0001F386"}}));

TEST(GreetingTextRefusals, BrokenOrUndrawableTextIsRefused)
{
    const struct {
        std::string given;
        const char* mentions;
    } cases[] = {
        {"ab\xff", "UTF-8"},
        {"\xc0\xaf", "UTF-8"},          // overlong
        {"\xed\xa0\x80", "UTF-8"},      // a surrogate
        {"\xe2\x82", "UTF-8"},          // cut short
        {"\xf4\x90\x80\x80", "UTF-8"},  // past U+10FFFF
        {"a\tb", "U+0009"},
        {std::string("a\0b", 3), "U+0000"},
        {"a\xc2\x85" "b", "U+0085"},
        {"  \n \\n ", "empty"},
    };
    for (const auto& c : cases) {
        GreetingText text;
        std::string problem;
        EXPECT_FALSE(ParseGreetingText(c.given, text, &problem)) << c.given;
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
        EXPECT_TRUE(text.lines.empty());
    }
}

// ---- the order of runs ----

struct OrderCase {
    std::u32string line;
    bool rightToLeft;
    std::string levels; // one digit a character
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << "levels " << c.levels;
}

class LineOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LineOrderTest, LevelsFollowTheLettersAroundThem)
{
    const LineLevels got = ResolveLineLevels(GetParam().line);
    EXPECT_EQ(got.rightToLeft, GetParam().rightToLeft);
    std::string levels;
    for (uint8_t level : got.levels)
        levels += char('0' + level);
    EXPECT_EQ(levels, GetParam().levels);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineOrderTest,
    ::testing::Values(OrderCase{U"ab", false, "00"},
                      OrderCase{U"אב", true, "11"},
                      OrderCase{U"ab אב cd", false, "00011000"},
                      OrderCase{U"אב ab גד", true, "11122111"},
                      OrderCase{U"אב 12", true, "11122"},
                      OrderCase{U"ab 12", false, "00000"},
                      OrderCase{U"ab אב 12", false, "00011122"},
                      OrderCase{U"12 ab", false, "00000"},
                      OrderCase{U"!אב", true, "111"},
                      OrderCase{U"ب\u0650", true, "11"},        // a mark with its letter
                      OrderCase{U"ab\u0650 אב", false, "000011"}, // even on a left-to-right letter
                      OrderCase{U"٢٠٢٧ سنة", true, "22221111"},  // Arabic digits still left to right
                      OrderCase{U"... !", false, "00000"}));

TEST(VisualRunOrder, ReversesEveryStretchAtOrAboveEachOddLevel)
{
    const struct {
        std::vector<uint8_t> levels;
        std::vector<size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0}, {0, 1}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 1, 1}, {2, 1, 0}},
        {{1, 2, 1}, {2, 1, 0}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},      // a left-to-right phrase keeps its order
        {{0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisualRunOrder(c.levels), c.order);
}

// ---- where lines are cut ----

// Every character one unit wide, except those that join the one before
// (marks, joiners, the rest of an emoji sequence or a flag): no width.
TEST(BreakParagraph, CutsBetweenWordsOrCharactersOfScriptsWithoutSpacesNeverInsideAClusterOrAfterAnOpening)
{
    const struct {
        std::u32string text;
        std::vector<size_t> widthless; // the characters that have no advance
        double width;
        std::vector<std::u32string> lines;
    } cases[] = {
        {U"aa bb cc", {}, 5, {U"aa bb", U"cc"}},
        {U"aa   bb", {}, 3, {U"aa", U"bb"}},             // spaces at a cut are dropped
        {U"aaaaaaa", {}, 3, {U"aaa", U"aaa", U"a"}},      // a word longer than a line
        {U"ab cdefgh", {}, 4, {U"ab", U"cdef", U"gh"}},
        {U"新年快乐你好", {}, 4, {U"新年快乐", U"你好"}},
        {U"新年。快乐", {}, 2, {U"新", U"年。", U"快乐"}}, // no full stop at a line's start
        {U"「新年」", {}, 2, {U"「新", U"年」"}},           // nor an opening bracket at its end
        {U"สวัสดีปีใหม่", {2, 5, 7, 11}, 4, {U"สวัสดี", U"ปีใหม่"}}, // Thai, its marks with their letters
        {U"e\u0301e\u0301e\u0301", {1, 3, 5}, 2, {U"e\u0301e\u0301", U"e\u0301"}},
        {U"\U0001F468\u200D\U0001F469\u200D\U0001F467 ab", {1, 2, 3, 4}, 2, {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", U"ab"}},
        {U"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {1, 3}, 1, {U"\U0001F1EB\U0001F1F7", U"\U0001F1E9\U0001F1EA"}},
        {U"wide", {}, 0.5, {U"w", U"i", U"d", U"e"}},     // a character wider than the line stands alone
    };
    for (const auto& c : cases) {
        std::vector<double> advances(c.text.size(), 1.0);
        for (size_t i : c.widthless)
            advances[i] = 0.0;
        std::vector<std::u32string> lines;
        for (const LineSpan& span : BreakParagraph(c.text, advances, c.width))
            lines.push_back(c.text.substr(span.start, span.end - span.start));
        EXPECT_EQ(lines, c.lines) << "case of " << c.text.size() << " characters, width " << c.width;
    }
}

TEST(BreakParagraph, EvenLinesAreAsManyAsTheGreedyOnesAndAsNarrowAsTheyCanBe)
{
    const struct {
        std::u32string text;
        double width;
        std::vector<std::u32string> lines;
    } cases[] = {
        {U"Happy New Year, dear friend!", 20, {U"Happy New Year,", U"dear friend!"}},
        {U"aaaa bbbb cc", 10, {U"aaaa", U"bbbb cc"}},
        {U"aaaa bbbb", 10, {U"aaaa bbbb"}}, // one line stays as it is
        {U"aaaaaaa", 3, {U"aaa", U"aaa", U"a"}},
    };
    for (const auto& c : cases) {
        const std::vector<double> advances(c.text.size(), 1.0);
        std::vector<std::u32string> lines;
        for (const LineSpan& span : BreakParagraphEvenly(c.text, advances, c.width))
            lines.push_back(c.text.substr(span.start, span.end - span.start));
        EXPECT_EQ(lines, c.lines) << "width " << c.width;
    }
}

// ---- the command ----

// A picture read back, addressed from its top left as it is seen.
struct Seen {
    uint32_t width = 0, height = 0;
    TexturePicture picture;
    const uint8_t* At(uint32_t x, uint32_t y) const
    {
        return &picture.texels[(size_t(height - 1 - y) * width + x) * 4];
    }
    // A letter's texel: nearly opaque and near white.
    bool Light(uint32_t x, uint32_t y) const
    {
        const uint8_t* t = At(x, y);
        return t[3] >= 160 && std::min({t[0], t[1], t[2]}) >= 170;
    }
};

struct Box {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Stretches of rows (or columns) holding light texels, with gaps of fewer
// than mergeBelow empty ones closed up (the dots over Arabic letters, the
// counters of letters).
std::vector<std::pair<uint32_t, uint32_t>> Bands(const std::vector<bool>& lit, uint32_t mergeBelow)
{
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    for (uint32_t i = 0; i < lit.size(); ++i) {
        if (!lit[i])
            continue;
        if (!bands.empty() && i - bands.back().second < mergeBelow)
            bands.back().second = i + 1;
        else
            bands.push_back({i, i + 1});
    }
    return bands;
}

class GreetingCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named by the process too: other builds' runs of the same test may
        // be going on at the same time.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-'); // parameterised tests' names
        dir = fs::temp_directory_path() / ("card-tex-greeting-" + test + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string At(const std::string& file) const { return (dir / file).string(); }

    CommandResult CardTex(const std::vector<std::string>& args) const { return RunCardTex(dir, args); }

    // Draw text; the picture read back and the box card-tex reported.
    Seen Draw(const std::string& text, Box* box = nullptr, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = {"greeting"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(text);
        args.push_back(At("greeting.texa"));
        const CommandResult run = CardTex(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        Seen seen;
        std::string problem;
        EXPECT_TRUE(ReadTextureFile(At("greeting.texa").c_str(), 4, seen.picture, &problem)) << problem;
        seen.width = seen.picture.width;
        seen.height = seen.picture.height;
        std::smatch m;
        const std::regex reported(R"(text box (\d+) x (\d+) at \((\d+), (\d+)\))");
        EXPECT_TRUE(std::regex_search(run.out, m, reported)) << run.out;
        if (box && m.size() == 5)
            *box = {uint32_t(std::stoul(m[3])), uint32_t(std::stoul(m[4])), uint32_t(std::stoul(m[1])),
                    uint32_t(std::stoul(m[2]))};
        lastOut = run.out;
        fs::remove(At("greeting.texa"));
        return seen;
    }

    // Columns of light texels, split at the widest gap between them: the
    // widths of the left and the right part.
    static std::pair<uint32_t, uint32_t> TwoWords(const Seen& seen)
    {
        std::vector<bool> lit(seen.width, false);
        for (uint32_t x = 0; x < seen.width; ++x)
            for (uint32_t y = 0; y < seen.height && !lit[x]; ++y)
                lit[x] = seen.Light(x, y);
        const auto parts = Bands(lit, 1);
        EXPECT_GE(parts.size(), 2u);
        if (parts.size() < 2)
            return {0, 0};
        size_t widest = 0;
        for (size_t n = 1; n + 1 < parts.size(); ++n)
            if (parts[n + 1].first - parts[n].second > parts[widest + 1].first - parts[widest].second)
                widest = n;
        return {parts[widest].second - parts.front().first, parts.back().second - parts[widest + 1].first};
    }

    void ExpectNothingWritten() const
    {
        for (const auto& entry : fs::directory_iterator(dir))
            ADD_FAILURE() << "left behind: " << entry.path();
    }

    fs::path dir;
    std::string lastOut;
};

struct ScriptCase {
    const char* name;
    const char* text;
    size_t lines;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class GreetingScriptsTest : public GreetingCommandTest, public ::testing::WithParamInterface<ScriptCase> {};

bool PowerOfTwo(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

TEST_P(GreetingScriptsTest, LightLettersInTheMiddleOfAPowerOfTwoPicture)
{
    Box box;
    const Seen seen = Draw(GetParam().text, &box);
    ASSERT_GT(seen.width, 0u);
    EXPECT_TRUE(PowerOfTwo(seen.width) && PowerOfTwo(seen.height)) << seen.width << " x " << seen.height;
    EXPECT_LE(seen.width, 1024u);

    // Everything drawn lies in the reported box, and the box is in the middle.
    ASSERT_GT(box.width, 0u);
    ASSERT_LE(box.x + box.width, seen.width);
    ASSERT_LE(box.y + box.height, seen.height);
    EXPECT_LE(std::abs(int(seen.width - box.x - box.width) - int(box.x)), 2) << box.x;
    EXPECT_LE(std::abs(int(seen.height - box.y - box.height) - int(box.y)), 2) << box.y;
    size_t light = 0;
    int greyest = 0; // the letters and their edge are white and night blue: never a strong colour
    std::vector<bool> litRows(seen.height, false);
    for (uint32_t y = 0; y < seen.height; ++y)
        for (uint32_t x = 0; x < seen.width; ++x) {
            const uint8_t* t = seen.At(x, y);
            const bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            if (t[3] != 0) {
                ASSERT_TRUE(inside) << x << ", " << y;
                greyest = std::max(greyest, std::max({t[0], t[1], t[2]}) - std::min({t[0], t[1], t[2]}));
            }
            if (seen.Light(x, y)) {
                ++light;
                litRows[y] = true;
            }
        }
    EXPECT_GT(light, 400u * GetParam().lines);
    EXPECT_LT(greyest, 64);

    // The lines are stacked, first on top, with a gap between them.
    const auto lines = Bands(litRows, 10);
    ASSERT_EQ(lines.size(), GetParam().lines) << lastOut;
    for (size_t n = 1; n < lines.size(); ++n)
        EXPECT_GE(lines[n].first - lines[n - 1].second, 10u);
    if (lines.size() == 2) {
        auto widthOf = [&](std::pair<uint32_t, uint32_t> rows) {
            uint32_t left = seen.width, right = 0;
            for (uint32_t y = rows.first; y < rows.second; ++y)
                for (uint32_t x = 0; x < seen.width; ++x)
                    if (seen.Light(x, y))
                        left = std::min(left, x), right = std::max(right, x + 1);
            return right - left;
        };
        EXPECT_GT(widthOf(lines[0]), 2 * widthOf(lines[1])); // "Happy New Year" over "Anna"
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, GreetingScriptsTest,
    ::testing::Values(ScriptCase{"Latin", "Happy New Year!", 1},
                      ScriptCase{"Cyrillic", "С Новым годом!", 1},
                      ScriptCase{"Greek", "Καλή Χρονιά!", 1},
                      ScriptCase{"Arabic", "سنة جديدة سعيدة", 1},
                      ScriptCase{"Hebrew", "שנה טובה", 1},
                      ScriptCase{"LineBreak", "Happy New Year\nAnna", 2},
                      ScriptCase{"TypedLineBreak", "Happy New Year\\nAnna", 2},
                      ScriptCase{"Mixed", "Happy New Year, שנה טובה\nAnna", 2}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// A short and a long word, in the order they are typed; in a right-to-left
// line the first typed stands on the right.
TEST_F(GreetingCommandTest, RightToLeftWordsStandInTheirOrder)
{
    const struct {
        const char* text;
        bool longerOnTheLeft;
    } cases[] = {
        {"ب مرحبا", true},     // Arabic: the first word on the right
        {"مرحبا ب", false},
        {"א שלום", true},      // Hebrew
        {"א Annabel", true},   // a right-to-left line with a Latin name
        {"A שלום", false},     // a left-to-right line with a Hebrew word
        {"Annabel א", true},
    };
    for (const auto& c : cases) {
        const auto [left, right] = TwoWords(Draw(c.text));
        EXPECT_EQ(left > right, c.longerOnTheLeft) << c.text << ": " << left << " | " << right;
        EXPECT_NE(left, right) << c.text;
    }
}

// The letters of an Arabic word run right to left and join: the word in a
// line with another is the very word drawn alone, not its mirror image.
TEST_F(GreetingCommandTest, AnArabicWordInALineIsTheWordDrawnAlone)
{
    auto lightMask = [](const Seen& seen, uint32_t fromX, uint32_t toX) {
        std::vector<std::vector<bool>> mask;
        uint32_t left = toX;
        for (uint32_t y = 0; y < seen.height; ++y)
            for (uint32_t x = fromX; x < toX; ++x)
                if (seen.Light(x, y))
                    left = std::min(left, x);
        for (uint32_t y = 0; y < seen.height; ++y) {
            mask.emplace_back();
            for (uint32_t x = left; x < toX; ++x)
                mask.back().push_back(seen.Light(x, y));
        }
        return mask;
    };
    const Seen alone = Draw("مرحبا");
    const Seen line = Draw("ب مرحبا");
    ASSERT_EQ(alone.height, line.height);
    const auto word = lightMask(alone, 0, alone.width);
    // The left part of the line, up to the space.
    const auto [leftWidth, rightWidth] = TwoWords(line);
    (void)rightWidth;
    const auto inLine = lightMask(line, 0, line.width);
    size_t both = 0, either = 0, mirrored = 0;
    for (size_t y = 0; y < word.size(); ++y)
        for (size_t x = 0; x < leftWidth && x < word[y].size(); ++x) {
            const bool a = word[y][x], b = x < inLine[y].size() && inLine[y][x];
            const bool m = leftWidth - 1 - x < word[y].size() && word[y][leftWidth - 1 - x];
            both += a && b;
            either += a || b;
            mirrored += m && b;
        }
    ASSERT_GT(either, 0u);
    EXPECT_GT(double(both) / double(either), 0.9);
    EXPECT_LT(mirrored, both * 3 / 4);
}

TEST_F(GreetingCommandTest, EmojiAreInColour)
{
    const Seen seen = Draw("Happy \xf0\x9f\x8e\x86"); // fireworks
    size_t coloured = 0;
    for (uint32_t y = 0; y < seen.height; ++y)
        for (uint32_t x = 0; x < seen.width; ++x) {
            const uint8_t* t = seen.At(x, y);
            if (t[3] == 255 && std::max({t[0], t[1], t[2]}) - std::min({t[0], t[1], t[2]}) > 100)
                ++coloured;
        }
    EXPECT_GT(coloured, 100u) << lastOut;
    EXPECT_NE(lastOut.find("Color Emoji"), std::string::npos) << lastOut;
}

// Screen pixels a texel of the picture takes on a 1280 x 720 screen, as the
// card places it.
double ScaleOnTheCard(const Seen& seen)
{
    const GreetingPlace place = PlaceGreeting(PictureSize{seen.width, seen.height}, 1280, 720);
    return (place.top - place.bottom) / 2.0 * 720.0 / seen.height;
}

// How tall the letters of each line are on a 1280 x 720 screen: from the
// top of a line's ink to its baseline (the row most columns' ink ends on),
// in screen pixels.
std::vector<double> LetterHeightsOnTheCard(const Seen& seen)
{
    std::vector<bool> litRows(seen.height, false);
    for (uint32_t y = 0; y < seen.height; ++y)
        for (uint32_t x = 0; x < seen.width && !litRows[y]; ++x)
            litRows[y] = seen.Light(x, y);
    const double scale = ScaleOnTheCard(seen);
    std::vector<double> heights;
    for (const auto& [top, bottom] : Bands(litRows, 3)) {
        std::vector<uint32_t> endsOn(seen.height, 0);
        for (uint32_t x = 0; x < seen.width; ++x)
            for (uint32_t y = bottom; y-- > top;)
                if (seen.Light(x, y)) {
                    ++endsOn[y];
                    break;
                }
        const uint32_t baseline = uint32_t(std::max_element(endsOn.begin(), endsOn.end()) - endsOn.begin());
        heights.push_back((baseline + 1 - top) * scale);
    }
    return heights;
}

std::string Repeated(const std::string& text, size_t times, const char* between = " ")
{
    std::string out;
    for (size_t n = 0; n < times; ++n)
        out += (n ? between : "") + text;
    return out;
}

// Greetings long and short, in several scripts: each is wrapped into lines
// whose letters are at least 3 % of a 1280 x 720 screen's height on the card
// (a capital letter; two texels less for the edges of the light letters),
// with nothing at the picture's edges, or refused with the sentence that
// says how much fits.
TEST_F(GreetingCommandTest, LongGreetingsAreWrappedReadablyOrRefused)
{
    const std::string paragraph =
        "Happy New Year to you and all your family! May the coming year bring you health, joy and many good "
        "things, and may we meet again soon to celebrate together.";
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string text;
        size_t lines; // 0: refused
        bool asAsked; // drawn at the asked letter size
    } cases[] = {
        {"one short line", {}, "Happy New Year!", 1, true},
        {"the README's greeting", {}, "Happy New Year, dear friend!\nAnna", 3, true},
        {"a long paragraph", {}, paragraph, 4, false},
        {"on the widest picture", {"--width", "4096"}, paragraph, 3, false},
        {"a text with no spaces", {}, Repeated("HappyNewYear", 12, ""), 4, false},
        {"an Arabic paragraph", {}, "سنة جديدة سعيدة لكل العائلة، مع الصحة والسعادة والنجاح في كل ما تفعلونه والفرح الكبير", 3, false},
        {"a Hebrew paragraph", {}, "שנה טובה ומתוקה לכל המשפחה, בריאות ואושר, הצלחה בכל אשר תעשו ושמחה רבה בבית", 3, true},
        {"2000 characters", {}, Repeated("С Новым годом! Happy New Year!", 65).substr(0, 2000), 0, false},
        {"500 short lines", {}, Repeated("Hi", 500, "\n"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"greeting"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.text);
        args.push_back(At("greeting.texa"));
        const CommandResult run = CardTex(args);
        if (c.lines == 0) {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(std::regex_match(run.err, std::regex("card-tex: This greeting is too long for the card: "
                                                             "about [1-9][0-9]* characters fit(, in at most [0-9]+ "
                                                             "lines \\(it has [0-9]+\\))?\\.\n")))
                << run.err;
            EXPECT_FALSE(fs::exists(At("greeting.texa")));
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("drawn smaller") == std::string::npos, c.asAsked) << run.out;
        Seen seen;
        std::string problem;
        ASSERT_TRUE(ReadTextureFile(At("greeting.texa").c_str(), 4, seen.picture, &problem)) << problem;
        seen.width = seen.picture.width;
        seen.height = seen.picture.height;
        fs::remove(At("greeting.texa"));
        for (uint32_t x = 0; x < seen.width; ++x)
            for (uint32_t y : {0u, seen.height - 1})
                ASSERT_EQ(seen.At(x, y)[3], 0) << "cut at " << x << ", " << y;
        for (uint32_t y = 0; y < seen.height; ++y)
            for (uint32_t x : {0u, seen.width - 1})
                ASSERT_EQ(seen.At(x, y)[3], 0) << "cut at " << x << ", " << y;
        const std::vector<double> heights = LetterHeightsOnTheCard(seen);
        EXPECT_EQ(heights.size(), c.lines) << run.out;
        for (double height : heights)
            EXPECT_GE(height, 0.03 * 720 - 2 * ScaleOnTheCard(seen)) << run.out;
    }
}

TEST_F(GreetingCommandTest, TextFileHoldsTheTextAsDrawn)
{
    const CommandResult run = CardTex({"greeting", "--text-file", At("Greeting.txt"), "  Happy New Year\\nAnna  ",
                             At("Greeting.texa")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(At("Greeting.txt")), "Happy New Year\nAnna");
    EXPECT_TRUE(fs::is_regular_file(At("Greeting.texa")));
}

// Refused before anything is written: the picture, the text file and any
// temporary are all absent afterwards.
TEST_F(GreetingCommandTest, RefusalsNameTheProblemAndWriteNothing)
{
    const struct {
        std::vector<std::string> args; // before the text and the output
        std::string text;
        int status;
        const char* mentions;
    } cases[] = {
        {{}, "Hi \xcd\xb8 there", 1, "U+0378 (\xcd\xb8) is not a character"}, // unassigned: in no font
        {{}, "\xe6\x96\xb0\xe5\xb9\xb4", 1, "install the Debian package fonts-noto-cjk"}, // no CJK font here
        {{}, "\xf4\x8f\xbf\xbd and \xcd\xb8", 1, "U+10FFFD"},          // both are named
        {{}, "\xf4\x8f\xbf\xbd and \xcd\xb8", 1, "U+0378"},
        {{}, "Happy\xff", 1, "UTF-8"},
        {{}, "Happy\tAnna", 1, "U+0009"},
        {{}, " \\n ", 1, "empty"},
        {{"--size", "4"}, "Hi", 2, "--size"},
        {{"--size", "64px"}, "Hi", 2, "--size"},
        {{"--width", "1000"}, "Hi", 2, "--width"},
        {{"--width"}, "Hi", 2, "--width"}, // takes the text for its value
        {{}, "\xe2\x80\x8b\xe2\x80\x8d", 1, "nothing to draw"}, // zero-width space and joiner
        {{"--width", "64", "--size", "8"}, std::string(400, 'W'), 1, "too long"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"greeting", "--text-file", At("Greeting.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(c.text);
        args.push_back(At("Greeting.texa"));
        const CommandResult run = CardTex(args);
        EXPECT_EQ(run.status, c.status) << c.text << ": " << run.err;
        EXPECT_EQ(run.err.rfind("card-tex: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        ExpectNothingWritten();
    }
}

// The text file and the picture are compared as the files they would be,
// not by the names given.
TEST_F(GreetingCommandTest, TheTextFileCannotBeThePicture)
{
    fs::create_directories(dir / "sub");
    for (const char* same : {"./g.texa", "sub/../g.texa", "sub/./../g.texa"}) {
        const CommandResult run = CardTex({"greeting", "--text-file", At(same), "hi", At("g.texa")});
        EXPECT_EQ(run.status, 2) << same << ": " << run.err;
        EXPECT_NE(run.err.find("--text-file must name another file"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(At("g.texa"))) << same;
    }
    const CommandResult beside = CardTex({"greeting", "--text-file", At("sub/g.texa"), "hi", At("g.texa")});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(ReadText(At("sub/g.texa")), "hi");
}

// A font pattern that names no installed family draws with fontconfig's
// nearest, and says which.
TEST_F(GreetingCommandTest, AnUnknownFontIsNamedWithItsStandIn)
{
    const CommandResult run = CardTex({"greeting", "--font", "Nosuch Greeting Font:weight=bold", "Hi", At("g.texa")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "card-tex: warning: no installed font is called \"Nosuch Greeting Font\"; the greeting is "
                       "drawn in DejaVu Sans Bold instead.\n");
    EXPECT_TRUE(fs::is_regular_file(At("g.texa")));
    for (const char* known : {"DejaVu Serif", "dejavu sans:weight=bold", "serif"}) {
        const CommandResult found = CardTex({"greeting", "--font", known, "Hi", At("g.texa")});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_TRUE(found.err.empty()) << known << ": " << found.err;
    }
}

TEST_F(GreetingCommandTest, OutputMustBeATexaFile)
{
    const CommandResult run = CardTex({"greeting", "Hi", At("Greeting.tex")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(".texa"), std::string::npos) << run.err;
    ExpectNothingWritten();
}

} // namespace
