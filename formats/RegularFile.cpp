// The file's kind is learnt before it is read, so a device or a named pipe
// is never read from, and checked again on the open file. The length is
// 64-bit on every build.
#include "RegularFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "Utf16.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

const char* FileKindName(unsigned mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
#ifdef S_ISFIFO
    if (S_ISFIFO(mode))
        return "a named pipe";
#endif
#ifndef _WIN32
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISBLK(mode))
        return "a block device";
#endif
    return "not a regular file";
}

#ifdef _WIN32

namespace {

// The C library's errno for what Windows said, so that the reason reads the
// same as on other systems: a file that is not there, or one this program
// may not read (no right to, or another program holds it locked).
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

const char* HandleKindName(DWORD type)
{
    if (type == FILE_TYPE_PIPE)
        return "a named pipe";
    if (type == FILE_TYPE_CHAR)
        return "a character device";
    return "not a regular file";
}

} // namespace

bool IsFolderPath(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Utf16FromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool AnythingAtPath(const std::string& path)
{
    if (GetFileAttributesW(Utf16FromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    return ErrnoOf(GetLastError()) != ENOENT;
}

// Through Windows itself rather than the C library's stat, which reports
// anything it cannot look at (a named pipe, a file it may not open) as
// missing, and with the wide calls, since the path is UTF-8 and need not fit
// the system's code page. A folder is told by its attributes; anything else
// is opened, for reading only and without waiting, and kept only when it is
// a disk file. A link (any reparse point) is told by its attributes too, and
// when links are refused the open takes the link itself, never its target.
ReadableFile OpenReadableFile(const char* path, FileLinks links)
{
    ReadableFile result;
    const std::wstring widePath = Utf16FromUtf8(path);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &attributes)) {
        if (links == FileLinks::Refuse && (attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            result.kind = "a symbolic link";
            return result;
        }
        if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            result.kind = "a folder";
            return result;
        }
    } else {
        const int error = ErrnoOf(GetLastError());
        if (error == ENOENT) {
            result.error = error;
            return result;
        }
        // Otherwise the open below finds out what it is.
    }
    const DWORD flags = links == FileLinks::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
    HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_BUSY)
            result.kind = "a named pipe";
        else
            result.error = ErrnoOf(error);
        return result;
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION information;
    if (type != FILE_TYPE_DISK) {
        result.kind = HandleKindName(type);
        CloseHandle(handle);
        return result;
    }
    if (!GetFileInformationByHandle(handle, &information)) {
        result.error = ErrnoOf(GetLastError());
        CloseHandle(handle);
        return result;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.kind = "a folder";
        CloseHandle(handle);
        return result;
    }
    if (links == FileLinks::Refuse && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        result.kind = "a symbolic link";
        CloseHandle(handle);
        return result;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        result.error = errno ? errno : EMFILE;
        CloseHandle(handle);
        return result;
    }
    std::FILE* file = _fdopen(descriptor, "rb");
    if (!file) {
        result.error = errno ? errno : EMFILE;
        _close(descriptor); // closes the handle too
        return result;
    }
    result.file = file;
    result.length = uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    return result;
}

#else

bool IsFolderPath(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool AnythingAtPath(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

ReadableFile OpenReadableFile(const char* path, FileLinks links)
{
    ReadableFile result;
    const bool refuseLinks = links == FileLinks::Refuse;
    struct stat status;
    if ((refuseLinks ? lstat(path, &status) : stat(path, &status)) != 0) {
        result.error = errno;
        return result;
    }
    if (refuseLinks && S_ISLNK(status.st_mode)) {
        result.kind = "a symbolic link";
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.kind = FileKindName(status.st_mode);
        return result;
    }
    // Non-blocking, in case the name was swapped for a named pipe since, and
    // not through a link put in its place since, when links are refused.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (refuseLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (refuseLinks && errno == ELOOP)
            result.kind = "a symbolic link";
        else
            result.error = errno;
        return result;
    }
    if (fstat(fd, &status) != 0) {
        result.error = errno;
        close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.kind = FileKindName(status.st_mode);
        close(fd);
        return result;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        result.error = errno;
        close(fd);
        return result;
    }
    result.file = file;
    result.length = uint64_t(status.st_size);
    return result;
}

#endif
