// The driven card: the program's start-up steps that concern the picture,
// and its frame, with time taken from the frame count.
#include "DrivenCard.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "DrivenTickCount.h"
#include "Fireworks.h"
#include "Scene.h"
#include "TextureSetLoad.h"
#include "View.h"

namespace {

std::string CurrentFolder()
{
    std::string folder(4096, '\0');
    while (!getcwd(&folder[0], folder.size())) {
        if (errno != ERANGE)
            return std::string();
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void ReturnTo(const std::string& home)
{
    // Callers make their output paths absolute before the pictures are
    // read, so a failed return changes nothing they rely on.
    if (!home.empty() && chdir(home.c_str()) != 0)
        return;
}

} // namespace

// Loads the four pictures the way the program does (Data/... relative to the
// working directory), with dataFolder standing in for the program's Data
// folder. The working directory is the same afterwards. Returns false with
// the program's own problem text when a picture cannot be used.
static bool LoadCardTextures(const std::string& dataFolder, std::string& problems)
{
    // The loader reads "Data/<file>" against the working directory, exactly
    // as the program does. A folder named Data is reached by going to its
    // parent; any other folder is seen as "Data" through a symbolic link in
    // a private scratch folder. Either way the messages read as the
    // program's own.
    const std::string home = CurrentFolder();
    const std::string folder = WithoutTrailingSlashes(dataFolder.empty() ? "Data" : dataFolder);
    const std::string::size_type slash = folder.rfind('/');
    const std::string base = slash == std::string::npos ? folder : folder.substr(slash + 1);

    if (base == "Data") {
        const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
        if (chdir(parent.c_str()) == 0) {
            const bool loaded = LoadTextureSet(problems);
            ReturnTo(home);
            return loaded;
        }
        // No parent, hence no folder: the link below lets the loader say so.
    }

    std::string absolute = folder;
    if (absolute.empty() || absolute[0] != '/')
        absolute = home + "/" + folder;
    char scratch[] = "/tmp/card-render-XXXXXX";
    if (!mkdtemp(scratch)) {
        problems = std::string("Could not make a scratch folder for reading ") + folder + ": " + std::strerror(errno) + ".";
        return false;
    }
    const std::string link = std::string(scratch) + "/Data";
    bool loaded = false;
    if (symlink(absolute.c_str(), link.c_str()) != 0) {
        problems = std::string("Could not reach ") + folder + ": " + std::strerror(errno) + ".";
    } else if (chdir(scratch) != 0) {
        problems = std::string("Could not reach ") + folder + ": " + std::strerror(errno) + ".";
    } else {
        loaded = LoadTextureSet(problems);
    }
    ReturnTo(home);
    unlink(link.c_str());
    rmdir(scratch);
    return loaded;
}

bool DrivenCard::Start(const std::string& dataFolder, std::string& problems)
{
    SetupView();
    if (!LoadCardTextures(dataFolder, problems)) {
        DeleteTextureSet();
        return false;
    }
    InitScene();
    SetDrivenTickCount(DrivenStartTick);
    LastBurstTick = DrivenStartTick;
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
