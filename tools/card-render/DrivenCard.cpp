// The driven card: the program's start-up steps that concern the picture,
// and its frame, with time taken from the frame count.
#include "DrivenCard.h"

#include <GL/gl.h>

#include "DrivenTickCount.h"
#include "Fireworks.h"
#include "Scene.h"
#include "TextureSetLoad.h"
#include "View.h"

bool DrivenCard::Start(const std::string& dataFolder, std::string& problems)
{
    SetupView();
    if (!LoadTextureSet(dataFolder, problems)) {
        DeleteTextureSet();
        return false;
    }
    InitScene();
    SetDrivenTickCount(DrivenStartTick);
    TheScene.LastBurstTick = DrivenStartTick;
    framesDone = 0;
    return true;
}

float DrivenCard::NextFrameDelta() const
{
    if (framesDone == 0)
        return 1.0f / 60.0f;
    return static_cast<float>(1.0 / static_cast<double>(framesPerSecond));
}

uint32_t DrivenCard::NextFrameTick() const
{
    // round(framesDone * 1000 / fps), halves upwards, in integers.
    const int64_t fps = framesPerSecond;
    const int64_t elapsed = (framesDone * 2000 + fps) / (2 * fps);
    return DrivenStartTick + static_cast<uint32_t>(elapsed);
}

void DrivenCard::RunFrame()
{
    SetDrivenTickCount(NextFrameTick());
    const float frameDelta = NextFrameDelta();
    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    UpdateScene(frameDelta);
    DrawScene();
    glFinish();
    ++framesDone;
}

void DrivenCard::UpdateOnly()
{
    SetDrivenTickCount(NextFrameTick());
    UpdateScene(NextFrameDelta());
    ++framesDone;
}

void DrivenCard::Stop()
{
    ReleaseScene();
    DeleteTextureSet();
}
