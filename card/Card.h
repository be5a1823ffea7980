// The card: everything it draws with (the scene, its textures, the saved
// view, the burst clock) in one record, and the few calls every program
// drives it through. The card calls no platform: a shell makes the GL
// context current, picks the picture folder and hands in the time of each
// frame (from its FrameClock); nothing but these calls writes a Card.
//
//     Card card;                                   // static storage in a shell
//     if (!StartCard(card, folder, problems)) ...  // tell the person, stop
//     StartBurstClock(card, tickCount);
//     each frame: RunCardFrame(card, frameDelta, tickCount); swap; measure
//     StopCard(card);
#pragma once

#include <cstdint>
#include <string>

#include "Billboard.h"
#include "CardPictures.h"
#include "FrameClock.h"
#include "Scene.h"
#include "Synth.h"
#include "Texture.h"

// The colour every frame is cleared to: dark blue, alpha 0.
struct ClearColour {
    float red, green, blue, alpha;
};
constexpr ClearColour CardClearColour = {0.0f, 0.0f, 0.2f, 0.0f};

struct Card {
    Scene scene;
    TextureSet textures;
    // The model-view matrix read back once the view is set; the billboards
    // face along its first two rows.
    float SavedViewMatrix[16] = {};
    BillboardAxes axes;
    // Seconds of frame time since the start, for the greeting's fade.
    float secondsShown = 0.0f;
    // The frustum's width as a share of the card's own (SetCardViewWidth).
    double viewWidth = 1.0;
    // The greeting's text as a title (UTF-8), for the shell's window: "" when
    // the card has no greeting or its text cannot be a title.
    std::string greetingTitle;
    bool started = false;
    // The card's sound: the sender's choice (silent without one), fed with
    // each burst as it is launched.
    Synth sound;
    // Samples of sound the frames so far have lasted; a burst is heard from
    // the clock's value at its frame, sample-exact when the samples are
    // taken frame by frame (clips). A shell playing to a device sets
    // soundOnDevice: a frame then only notes its burst, and the shell hands
    // it over with PassCardSoundEvents under its audio lock; it is heard
    // from the next sample the device asks for, whatever its buffering.
    int64_t soundClock = 0;
    bool soundOnDevice = false;
    bool burstPending = false;
    BurstSound pendingBurst;
};

// Needs a current rendering context. Sets the fixed OpenGL state and view,
// loads every picture of the table from pictureFolder (a path the shell
// chose; "Data" relative to the working directory for the programs), and
// builds the scene, with the sound the folder's Sound.txt chooses (see
// CardSound.h). False when any picture cannot be used: `problems` then
// names every bad file, one sentence a line, and nothing stays uploaded.
// Picture paths are joined with `separator`, the shell's platform's own, so
// that a path shown to the person is written one way. A card with a
// greeting takes its title from Greeting.txt beside it (GreetingTitle.h).
bool StartCard(Card& card, const std::string& pictureFolder, std::string& problems, char separator = '/');

// StartCard with pictures the program holds in itself instead of a folder's
// (a program that must play even where its pictures are missing or damaged).
bool StartCardWithPictures(Card& card, const PictureBytes (&pictures)[CardPictureCount], std::string& problems);

// The width of the view's frustum as a share of the card's own square one,
// which is stretched over any screen as the card was made: 1 everywhere the
// card was made for. A shell whose screen is taller than wide may pass less,
// so that the shapes keep their proportions; the top and bottom stay, so the
// stars and sprites still fall through the whole height. Before StartCard it
// is kept for the start; on a started card it takes effect at once (the
// rendering context must be current).
void SetCardViewWidth(Card& card, double widthShare);

// The share for a screen or frame of width x height: on one taller than
// wide, 0.7 of its width : height (a sprite shows 0.8 / 0.7 = 1.14 times as
// wide as tall, as on a 16:9 monitor it shows 1.42, a star's glow 0.91);
// otherwise 1. The page on a phone held upright and card-render's upright
// frames both use it, so that they show the same view.
double PortraitViewWidth(int width, int height);

// After the rendering context was lost and a new one (or the same one,
// restored) is current: the lost textures are forgotten, not deleted, and
// the fixed OpenGL state, the view and the pictures are made again from
// pictureFolder; the scene plays on where it was. False, with the problems
// as StartCard gives them, when a picture cannot be used; the card is then
// stopped.
bool RestoreCardGraphics(Card& card, const std::string& pictureFolder, std::string& problems);

// Draws the card as it is, without advancing it (after the buffer was
// cleared by a resize while the card stands still).
void DrawCard(const Card& card);

// Starts the fireworks' clock: the first burst comes once more than 800 ms
// of tick counts have passed after tickCount.
void StartBurstClock(Card& card, uint32_t tickCount);

// One frame, drawn into the current buffer: clear to CardClearColour,
// advance the scene by frameDelta seconds with the frame's millisecond tick
// count, draw it, and the greeting in front when the card has one. The
// shell presents the buffer and measures the next time.
void RunCardFrame(Card& card, float frameDelta, uint32_t tickCount);

// The update of one frame without drawing (skipping ahead to a later frame).
void AdvanceCard(Card& card, float frameDelta, uint32_t tickCount);

// Frees the scene's histories, then deletes the textures (sprite first, then
// the stars in order). The rendering context must still be current. A card
// that was never started, or is stopped already, is left as it is.
void StopCard(Card& card);
