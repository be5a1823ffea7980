/*
 * Writes a picture as a 4-byte header followed by its texels. The header is made before the output
 * is opened, so a refused picture touches no file.
 */
#include "TextureOutput.h"

#include <cerrno>
#include <cstring>

#include "SafeOutput.h"

bool WriteTextureFile(const char* path, const TexturePicture& picture, std::string* problem)
{
    uint8_t header[4];
    if (!TextureFileHeader(path, picture, header, problem))
        return false;
    SafeOutput output;
    if (!output.Open(path, problem))
        return false;
    const size_t texelBytes = static_cast<size_t>(picture.TexelBytes());
    // Cleared so that an older error is not reported for this write.
    errno = 0;
    if (std::fwrite(header, 1, sizeof header, output.File()) != sizeof header ||
        std::fwrite(picture.texels.get(), 1, texelBytes, output.File()) != texelBytes) {
        // Saved before Abort, whose own calls may change errno.
        const int error = errno;
        output.Abort();
        if (problem)
            *problem = std::string("Could not write \"") + path + "\": " +
                       (error ? std::strerror(error) : "the write failed") + ".";
        return false;
    }
    return output.Commit(problem);
}
