// The card's calls for a shell whose screen or context changes under it:
// the view narrowed on a portrait screen (and the card's own view left as it
// was), the graphics made again after a lost context with the scene where
// it was, and a redraw that does not advance the scene.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Card.h"
#include "CardTestContext.h"

namespace {

struct Matrices {
    float projection[16];
    float modelview[16];
};

Matrices Current()
{
    Matrices m;
    glGetFloatv(GL_PROJECTION_MATRIX, m.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview);
    return m;
}

// What the scene is at one moment: its clock, its near stars and sprites.
struct SceneMoment {
    float sceneTime;
    uint32_t lastBurstTick;
    Vec3 nearStars[100];
    TumblingSprite sprites[50];
};

SceneMoment MomentOf(const Scene& scene)
{
    SceneMoment moment{};
    moment.sceneTime = scene.SceneTime;
    moment.lastBurstTick = scene.LastBurstTick;
    for (int i = 0; i < 100; ++i)
        moment.nearStars[i] = scene.nearLayer().stars[i].basePosition;
    std::memcpy(moment.sprites, scene.sprites, sizeof moment.sprites);
    return moment;
}

// Bit for bit (the fields leave no padding).
bool Same(const SceneMoment& a, const SceneMoment& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class CardGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().ok()) << Context().error();
        card = Card{};
    }
    void TearDown() override { StopCard(card); }

    void Start()
    {
        std::string problems;
        ASSERT_TRUE(StartCard(card, CARD_DATA_DIR, problems)) << problems;
        StartBurstClock(card, 1000);
    }

    Card card;
};

TEST_F(CardGraphicsTest, TheCardsOwnViewIsTheSquareFrustumAndANarrowerOneChangesOnlyItsWidth)
{
    Start();
    const Matrices own = Current();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1.0, 1.0, -1.0, 1.0, 3.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(0, std::memcmp(Current().projection, own.projection, sizeof own.projection));

    SetCardViewWidth(card, 0.25);
    const Matrices narrow = Current();
    // x is stretched four times; y, depth and the model-view stay exactly.
    EXPECT_FLOAT_EQ(narrow.projection[0], 4.0f * own.projection[0]);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(narrow.projection[i], own.projection[i]) << "element " << i;
    EXPECT_EQ(0, std::memcmp(narrow.modelview, own.modelview, sizeof own.modelview));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // A width chosen before the start is the start's.
    StopCard(card);
    card = Card{};
    SetCardViewWidth(card, 0.25);
    Start();
    EXPECT_EQ(0, std::memcmp(Current().projection, narrow.projection, sizeof narrow.projection));
}

TEST_F(CardGraphicsTest, GraphicsMadeAgainKeepTheSceneAndUploadThePicturesAnew)
{
    Start();
    for (uint32_t frame = 1; frame <= 30; ++frame)
        AdvanceCard(card, 1.0f / 60.0f, 1000 + frame * 17);
    const SceneMoment before = MomentOf(card.scene);
    const TextureSet lost = card.textures;

    std::string problems;
    ASSERT_TRUE(RestoreCardGraphics(card, CARD_DATA_DIR, problems)) << problems;
    // The lost names are forgotten, not deleted: here they still exist, so
    // the new ones differ from them.
    for (GLuint name : {card.textures.star1, card.textures.star2, card.textures.star3, card.textures.sprite}) {
        EXPECT_NE(name, 0u);
        EXPECT_TRUE(glIsTexture(name));
        EXPECT_TRUE(name != lost.star1 && name != lost.star2 && name != lost.star3 && name != lost.sprite);
    }
    EXPECT_TRUE(Same(MomentOf(card.scene), before));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const GLuint old[] = {lost.star1, lost.star2, lost.star3, lost.sprite};
    glDeleteTextures(4, old);
}

TEST_F(CardGraphicsTest, GraphicsThatCannotBeMadeAgainStopTheCardAndSayWhichPicture)
{
    Start();
    std::string problems;
    EXPECT_FALSE(RestoreCardGraphics(card, "no-such-folder", problems));
    EXPECT_NE(problems.find("no-such-folder/Star1.tex"), std::string::npos) << problems;
    EXPECT_FALSE(card.started);
}

TEST_F(CardGraphicsTest, DrawingTheCardAgainLeavesItWhereItWas)
{
    Start();
    RunCardFrame(card, 1.0f / 60.0f, 1017);
    const SceneMoment before = MomentOf(card.scene);
    DrawCard(card);
    EXPECT_TRUE(Same(MomentOf(card.scene), before));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
