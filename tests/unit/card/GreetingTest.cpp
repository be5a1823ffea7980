// The greeting's fade and its place on screens of every shape: its shape in
// pixels is the picture's, it never covers more than most of the width or a
// third of the height, and it sits centred in the upper part.
#include <gtest/gtest.h>

#include "Greeting.h"

namespace {

struct FadeCase {
    float seconds;
    float opacity;
};

TEST(GreetingOpacity, WaitsThenRisesEvenlyAndStays)
{
    const FadeCase cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {1.25f, 0.25f},
                              {1.5f, 0.5f}, {2.0f, 1.0f}, {60.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const FadeCase& c : cases)
        EXPECT_EQ(GreetingOpacity(c.seconds), c.opacity) << c.seconds << " s";
}

struct PlaceCase {
    const char* screen;
    int width, height;
    PictureSize picture;
};

TEST(PlaceGreeting, KeepsThePicturesShapeWithinMostOfTheScreen)
{
    const PlaceCase cases[] = {
        {"16:9 monitor, wide greeting", 1920, 1080, {1024, 256}},
        {"16:9 monitor, two lines", 1920, 1080, {512, 256}},
        {"phone in portrait", 390, 844, {1024, 256}},
        {"phone in portrait, tall picture", 390, 844, {256, 512}},
        {"4:3 screen, card-render size", 320, 200, {1024, 128}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.screen);
        const GreetingPlace place = PlaceGreeting(c.picture, c.width, c.height);
        const double pixelsWide = double(place.right - place.left) / 2.0 * c.width;
        const double pixelsHigh = double(place.top - place.bottom) / 2.0 * c.height;
        EXPECT_NEAR(pixelsWide / pixelsHigh, double(c.picture.width) / double(c.picture.height), 1e-4);
        EXPECT_LE(pixelsWide, 0.8 * c.width + 1e-3);
        EXPECT_LE(pixelsHigh, 0.3 * c.height + 1e-3);
        // One of the two limits is reached: as large as it may be.
        EXPECT_TRUE(std::abs(pixelsWide - 0.8 * c.width) < 1e-2 || std::abs(pixelsHigh - 0.3 * c.height) < 1e-2);
        EXPECT_EQ(place.left, -place.right);
        EXPECT_GT(place.bottom, 0.0f) << "in the upper half";
        EXPECT_LT(place.top, 1.0f) << "inside the screen";
    }
}

TEST(PlaceGreeting, NothingForAnEmptyPictureOrViewport)
{
    const GreetingPlace none = PlaceGreeting({0, 0}, 640, 480);
    EXPECT_EQ(none.left, none.right);
    const GreetingPlace noViewport = PlaceGreeting({64, 16}, 0, 0);
    EXPECT_EQ(noViewport.bottom, noViewport.top);
}

} // namespace
