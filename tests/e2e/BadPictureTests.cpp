// A damaged Data/ folder as a user meets it: one message box titled "Error"
// naming the picture, no card window, and status 0 once the box is
// dismissed. The native program also writes the box text to stderr, where
// the folders it looked in are named too: the working directory's Data/
// when it has one, and when there is none anywhere (or only one of
// something else), every folder tried.
#include <filesystem>
#include <set>
#include <thread>

#include "CardTest.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct BadPictureCase {
    const char* name;
    DataDamage::Kind kind;
    const char* file;
    bool unrelatedData = false; // the working directory has a Data/ of something else
};

const BadPictureCase BadPictureCases[] = {
    {"Star2Missing", DataDamage::Missing, "Star2.tex"},
    {"SpriteTruncated", DataDamage::Truncated, "Pumaro.texa"},
    {"Star1HeaderOnly", DataDamage::Truncated, "Star1.tex"},
    {"NoDataFolderAnywhere", DataDamage::NoFolder, ""},
    {"OnlyAnUnrelatedDataFolder", DataDamage::NoFolder, "", true},
};

class BadPictureTest : public CardTest {};

TEST_P(BadPictureTest, OneMessageBoxNamesTheFileAndTheProgramEndsWithZero)
{
    for (const BadPictureCase& c : BadPictureCases) {
        SCOPED_TRACE(c.name);
        card_.Stop();
        x_.Close();
        screen_.Stop();
        ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));

        DataDamage damage;
        damage.kind = c.kind;
        damage.file = c.file;
        damage.unrelatedData = c.unrelatedData;
        if (c.kind == DataDamage::Truncated) {
            const auto size = std::filesystem::file_size(std::filesystem::path(program_.dataDirectory) / c.file);
            // Half the texels, or only the four header bytes.
            damage.keepBytes = std::string(c.name).find("HeaderOnly") != std::string::npos ? 4 : size / 2;
        }
        const std::set<WindowId> before = WindowsNow();
        ASSERT_NO_FATAL_FAILURE(StartCard(damage));
        StartFailureSeen seen;
        WatchForMessageBoxes(before, &seen);
        if (!seen.boxes.empty())
            KeepPicture(x_.GrabScreen(), std::string(c.name) + "-box");
        ASSERT_NO_FATAL_FAILURE(ExpectOneErrorBoxThenZero(seen));

        if (build() == Build::Native) {
            const std::string err = Stderr();
            std::vector<std::string> tried = {card_.WorkingDirectory() + "/Data"};
            if (c.kind == DataDamage::NoFolder) {
                tried.push_back(card_.ProgramFolder() + "/Data");
                tried.push_back(std::filesystem::path(card_.ProgramFolder()).parent_path().string() +
                                "/share/newyear-card/Data");
                EXPECT_NE(err.find("There is no Data folder"), std::string::npos) << err;
            } else {
                const std::string path = std::string("Data/") + c.file;
                EXPECT_NE(err.find(path), std::string::npos) << "stderr does not name " << path << ":\n" << err;
                for (const char* other : {"Star1.tex", "Star2.tex", "Star3.tex", "Pumaro.texa"})
                    if (std::string(other) != c.file) {
                        EXPECT_EQ(err.find(other), std::string::npos) << "stderr blames a good file, " << other
                                                                      << ":\n" << err;
                    }
            }
            std::string folders = "Folders looked in for the pictures:";
            for (const std::string& folder : tried)
                folders += "\n" + folder;
            EXPECT_NE(err.find(folders + "\n"), std::string::npos) << "stderr does not name the folders tried,\n"
                                                                   << folders << "\n:\n" << err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, BadPictureTest, CARD_BUILDS, ParamName);

} // namespace
} // namespace e2e
