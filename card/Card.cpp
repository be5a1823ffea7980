// The card's start, frame and stop, in the order the picture relies on: the
// view before the pictures, the pictures before the scene's first draws.
#include "Card.h"

#include <GL/gl.h>

#include "CardPictures.h"
#include "CardView.h"
#include "Greeting.h"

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
    InitScene(card.scene);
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
    UpdateScene(card.scene, frameDelta, tickCount);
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
