// The texture set of the card, loaded from the folder the caller names.
#include "CardPictures.h"

#include <cerrno>

#include "RegularFile.h"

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

// Nothing at all under that name: an optional picture the card was not
// given. Anything else there (a damaged file, a folder, a file that may not
// be read) is loaded, and so reported.
bool Absent(const std::string& path)
{
    ReadableFile found = OpenReadableFile(path.c_str());
    if (found.file)
        std::fclose(found.file);
    return !found.file && !found.kind && found.error == ENOENT;
}

} // namespace

std::string PicturePath(const std::string& folder, const char* name, char separator)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == separator)
        return folder + name;
    return folder + separator + name;
}

bool LoadTextureSet(const std::string& folder, TextureSet& textures, std::string& problems, char separator)
{
    problems.clear();
    for (const CardPicture& picture : CardPictures) {
        std::string problem;
        const std::string path = PicturePath(folder, picture.file, separator);
        if (picture.optional && Absent(path))
            continue;
        PictureSize size;
        textures.*picture.texture = picture.kind == TexelKind::Rgba ? LoadTextureRGBA(path.c_str(), &problem, &size)
                                                                    : LoadTextureRGB(path.c_str(), &problem);
        if (picture.texture == &TextureSet::greeting)
            textures.greetingSize = size;
        Note(problems, problem);
    }
    return problems.empty();
}

bool LoadTextureSetFromBytes(const PictureBytes (&pictures)[CardPictureCount], TextureSet& textures,
                             std::string& problems)
{
    problems.clear();
    for (int i = 0; i < CardPictureCount; ++i) {
        const CardPicture& picture = CardPictures[i];
        const PictureBytes& bytes = pictures[i];
        if (picture.optional && !bytes.data)
            continue;
        std::string problem;
        PictureSize size;
        textures.*picture.texture = LoadTextureBytes(picture.file, bytes.data, bytes.data ? bytes.size : 0,
                                                     picture.kind == TexelKind::Rgba, &problem, &size);
        if (picture.texture == &TextureSet::greeting)
            textures.greetingSize = size;
        Note(problems, problem);
    }
    return problems.empty();
}

void DeleteTextureSet(TextureSet& textures)
{
    DeleteIfLoaded(textures.sprite);
    for (const CardPicture& picture : CardPictures)
        DeleteIfLoaded(textures.*picture.texture);
}
