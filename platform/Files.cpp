// The program's own path, the working directory and the folder test, as the
// shell relies on them: a path the caller can look beside, with the lengths
// and truncation Windows documents, and attributes that tell a folder from
// anything else.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "Win32Platform.h"

namespace {

// Copies text into a buffer of `size` bytes the way GetModuleFileNameA does:
// the whole text and its terminator when it fits (returns the length);
// otherwise as much as fits with a terminator (returns `size`).
DWORD CopyTruncated(const std::string& text, LPSTR buffer, DWORD size)
{
    if (size == 0)
        return 0;
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return DWORD(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
}

} // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR filename, DWORD size)
{
    // Only the program itself is asked about (no module handle).
    if (module != nullptr)
        return 0;
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size())
        return 0;
    path.resize(size_t(length));
    return CopyTruncated(path, filename, size);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
        return 0;
    const size_t length = std::strlen(here);
    // Too small (or no buffer): the size needed, terminator included.
    if (buffer == nullptr || length >= bufferLength)
        return DWORD(length + 1);
    std::memcpy(buffer, here, length + 1);
    return DWORD(length);
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName)
{
    struct stat status;
    if (fileName == nullptr || stat(fileName, &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
