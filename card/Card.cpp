// The card's start, frame and stop, in the order the picture relies on: the
// view before the pictures, the pictures before the scene's first draws.
#include "Card.h"

#include <GL/gl.h>

#include "CardPictures.h"
#include "CardSound.h"
#include "CardView.h"
#include "Greeting.h"
#include "GreetingTitle.h"

namespace {

// The fixed OpenGL state and the view, with the billboards' axes from it.
void SetupCardView(Card& card)
{
    SetupView(card.SavedViewMatrix, card.viewWidth);
    card.axes = AxesOf(card.SavedViewMatrix);
}

void ClearFrame()
{
    const ClearColour c = CardClearColour;
    glClearColor(c.red, c.green, c.blue, c.alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The scene, and the greeting in front when the card has one.
void DrawEverything(const Card& card)
{
    DrawScene(card.scene, card.textures, card.axes);
    if (card.textures.greeting != 0)
        DrawGreeting(card.textures.greeting, card.textures.greetingSize, card.secondsShown);
}

} // namespace

bool StartCard(Card& card, const std::string& pictureFolder, std::string& problems, char separator)
{
    SetupCardView(card);
    if (!LoadTextureSet(pictureFolder, card.textures, problems, separator)) {
        DeleteTextureSet(card.textures);
        return false;
    }
    card.greetingTitle.clear();
    if (card.textures.greeting != 0)
        card.greetingTitle = ReadGreetingTitle(PicturePath(pictureFolder, GreetingTextFile, separator));
    InitScene(card.scene);
    StartSynth(card.sound, ReadSoundChoice(pictureFolder, separator));
    card.soundClock = 0;
    card.started = true;
    return true;
}

bool StartCardWithPictures(Card& card, const PictureBytes (&pictures)[CardPictureCount], std::string& problems)
{
    SetupCardView(card);
    if (!LoadTextureSetFromBytes(pictures, card.textures, problems)) {
        DeleteTextureSet(card.textures);
        return false;
    }
    InitScene(card.scene);
    // Pictures held in the program come with no choice of sound: silent.
    StartSynth(card.sound, SoundChoice::None);
    card.soundClock = 0;
    card.started = true;
    return true;
}

void SetCardViewWidth(Card& card, double widthShare)
{
    card.viewWidth = widthShare;
    if (card.started)
        SetViewWidth(widthShare);
}

double PortraitViewWidth(int width, int height)
{
    constexpr double PortraitWidthShare = 0.7;
    return height > width ? PortraitWidthShare * width / height : 1.0;
}

bool RestoreCardGraphics(Card& card, const std::string& pictureFolder, std::string& problems)
{
    if (!card.started)
        return false;
    card.textures = TextureSet{};
    SetupCardView(card);
    if (!LoadTextureSet(pictureFolder, card.textures, problems)) {
        StopCard(card);
        return false;
    }
    return true;
}

void DrawCard(const Card& card)
{
    ClearFrame();
    DrawEverything(card);
}

void StartBurstClock(Card& card, uint32_t tickCount)
{
    card.scene.LastBurstTick = tickCount;
}

void RunCardFrame(Card& card, float frameDelta, uint32_t tickCount)
{
    ClearFrame();
    AdvanceCard(card, frameDelta, tickCount);
    DrawEverything(card);
}

void AdvanceCard(Card& card, float frameDelta, uint32_t tickCount)
{
    const uint32_t lastBurstTick = card.scene.LastBurstTick;
    UpdateScene(card.scene, frameDelta, tickCount);
    // A launch renews the burst clock and appends the burst at the end.
    if (card.scene.LastBurstTick != lastBurstTick && !card.scene.bursts.empty()) {
        const FireworkBurst& burst = card.scene.bursts.back();
        BurstSound heard;
        heard.x = burst.centre.x;
        heard.y = burst.centre.y;
        if (!burst.sparks.empty()) {
            const Vec3& colour = burst.sparks.front().particle.colour;
            heard.red = colour.x;
            heard.green = colour.y;
            heard.blue = colour.z;
        }
        if (card.soundOnDevice) {
            card.pendingBurst = heard;
            card.burstPending = true;
        } else {
            SynthBurst(card.sound, card.soundClock, heard);
        }
    }
    card.soundClock = card.soundClock + SoundSamplesOfFrame(frameDelta);
    card.secondsShown = card.secondsShown + frameDelta;
}

void StopCard(Card& card)
{
    if (!card.started)
        return;
    ReleaseScene(card.scene);
    DeleteTextureSet(card.textures);
    card.started = false;
}
