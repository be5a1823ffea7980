// The texture set of the card, loaded from the folder the caller names.
#include "TextureSetLoad.h"

#include "Texture.h"

namespace {

// Loads the four pictures into the shared Textures and frees them again. Each goes through Load,
// which builds the path, calls the given loader and hands its problem text to Note, which keeps
// one problem per line. A failed picture doesn't stop the ones after it.
void Note(std::string& problems, const std::string& problem)
{
    if (problem.empty())
        return;
    if (!problems.empty())
        problems += '\n';
    problems += problem;
}

void DeleteIfLoaded(GLuint& name)
{
    if (name != 0)
        DeleteTexture(name);
    // Zero marks the name as gone, so a second DeleteTextureSet deletes nothing.
    name = 0;
}

// folder/name, with one slash between them even when the folder ends in one.
std::string InFolder(const std::string& folder, const char* name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

GLuint Load(GLuint (*load)(const char*, std::string*), const std::string& folder, const char* name,
            std::string& problems)
{
    std::string problem;
    const GLuint texture = load(InFolder(folder, name).c_str(), &problem);
    Note(problems, problem);
    return texture;
}

} // namespace

bool LoadTextureSet(const std::string& folder, std::string& problems)
{
    // Must come first: the result below is judged by `problems` being empty, so text left by the
    // caller would count as a failure.
    problems.clear();
    Textures.star1 = Load(LoadTextureRGB, folder, "Star1.tex", problems);
    Textures.star2 = Load(LoadTextureRGB, folder, "Star2.tex", problems);
    Textures.star3 = Load(LoadTextureRGB, folder, "Star3.tex", problems);
    Textures.sprite = Load(LoadTextureRGBA, folder, "Pumaro.texa", problems);
    return problems.empty();
}

void DeleteTextureSet()
{
    DeleteIfLoaded(Textures.sprite);
    DeleteIfLoaded(Textures.star1);
    DeleteIfLoaded(Textures.star2);
    DeleteIfLoaded(Textures.star3);
}
