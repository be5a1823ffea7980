// Loading the picture files into mipmapped textures. The file is read and
// closed first; only then are textures made.
#include "Texture.h"

#include <GL/glu.h>

#include "TextureFile.h"

namespace {

// Makes the texture of a picture already read; `path` names it in the
// sentence of a failure.
GLuint UploadPicture(const char* path, TexturePicture& picture, GLenum format, std::string* problem,
                     PictureSize* size)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // Stored rows follow one another with no padding. Under the default row
    // alignment of four bytes an RGB row whose width is not a multiple of
    // four would be taken as padded: every row after the first would start
    // skewed and the last would be read past the end of the block. One-byte
    // alignment reads such files exactly as stored (and changes nothing for
    // rows that already are a multiple of four bytes).
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(format), GLint(picture.width),
                                          GLint(picture.height), format, GL_UNSIGNED_BYTE,
                                          picture.texels.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    picture.texels.reset();
    if (size)
        *size = {picture.width, picture.height};

    if (built != 0) {
        // A texture without its pictures would draw as nothing at all; say
        // so rather than hand back a name that looks loaded.
        glDeleteTextures(1, &name);
        if (problem) {
            const GLubyte* reason = gluErrorString(GLenum(built));
            *problem = std::string("Could not load \"") + path +
                       "\": the mipmaps could not be built (" +
                       (reason ? reinterpret_cast<const char*>(reason) : "unknown error") + ").";
        }
        return 0;
    }
    return name;
}

GLuint LoadTexture(const char* path, int bytesPerTexel, GLenum format, std::string* problem, PictureSize* size)
{
    // The context's own limit, asked before the file is read, so a picture
    // it could not hold is refused before its texels are allocated.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const uint32_t largestSide = largest > 0 ? uint32_t(largest) : PortableTextureSide;
    TexturePicture picture;
    if (!ReadTextureFile(path, bytesPerTexel, picture, problem, largestSide))
        return 0;
    return UploadPicture(path, picture, format, problem, size);
}

} // namespace

GLuint LoadTextureBytes(const char* name, const uint8_t* data, size_t bytes, bool rgba, std::string* problem,
                        PictureSize* size)
{
    TexturePicture picture;
    if (!ParseTextureBytes(name, data, bytes, rgba ? 4 : 3, picture, problem))
        return 0;
    return UploadPicture(name, picture, rgba ? GL_RGBA : GL_RGB, problem, size);
}

GLuint LoadTextureRGB(const char* path, std::string* problem)
{
    return LoadTexture(path, 3, GL_RGB, problem, nullptr);
}

GLuint LoadTextureRGBA(const char* path, std::string* problem, PictureSize* size)
{
    return LoadTexture(path, 4, GL_RGBA, problem, size);
}

void BindTexture(GLuint name)
{
    glBindTexture(GL_TEXTURE_2D, name);
}

void DeleteTexture(GLuint name)
{
    glDeleteTextures(1, &name);
}
