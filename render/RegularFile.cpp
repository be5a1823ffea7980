// The file's kind is learnt from stat() before opening, so a device or a
// named pipe is never opened at all, and checked again on the open file.
// The length comes from a 64-bit stat on every build.
#include "RegularFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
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

ReadableFile OpenReadableFile(const char* path)
{
    ReadableFile result;
    struct _stat64 status;
    if (_stat64(path, &status) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.kind = FileKindName(status.st_mode);
        return result;
    }
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        result.error = errno ? errno : EIO;
        return result;
    }
    if (_fstat64(_fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        result.error = errno ? errno : EIO;
        std::fclose(file);
        return result;
    }
    result.file = file;
    result.length = uint64_t(status.st_size);
    return result;
}

#else

ReadableFile OpenReadableFile(const char* path)
{
    ReadableFile result;
    struct stat status;
    if (stat(path, &status) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.kind = FileKindName(status.st_mode);
        return result;
    }
    // Non-blocking, in case the name was swapped for a named pipe since.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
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
