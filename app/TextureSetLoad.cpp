// The texture set of the card, loaded from paths relative to the working
// directory, which is where the program expects its Data folder.
#include "TextureSetLoad.h"

#include "Texture.h"

namespace {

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
    name = 0;
}

} // namespace

bool LoadTextureSet(std::string& problems)
{
    problems.clear();
    std::string problem;
    Textures.star1 = LoadTextureRGB("Data/Star1.tex", &problem);
    Note(problems, problem);
    problem.clear();
    Textures.star2 = LoadTextureRGB("Data/Star2.tex", &problem);
    Note(problems, problem);
    problem.clear();
    Textures.star3 = LoadTextureRGB("Data/Star3.tex", &problem);
    Note(problems, problem);
    problem.clear();
    Textures.sprite = LoadTextureRGBA("Data/Pumaro.texa", &problem);
    Note(problems, problem);
    return problems.empty();
}

void DeleteTextureSet()
{
    DeleteIfLoaded(Textures.sprite);
    DeleteIfLoaded(Textures.star1);
    DeleteIfLoaded(Textures.star2);
    DeleteIfLoaded(Textures.star3);
}
