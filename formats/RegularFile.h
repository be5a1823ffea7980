// Opening a file for reading only when it is a regular file (or a symbolic
// link to one, unless links are refused), without ever blocking on a named
// pipe or opening a device. Paths are UTF-8 on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ReadableFile {
    std::FILE* file = nullptr;   // open for binary reading; the caller closes it
    uint64_t length = 0;         // the file's length in bytes (64-bit everywhere)
    int error = 0;               // errno when the file could not be looked at or opened
    const char* kind = nullptr;  // when it is not a regular file: "a named pipe", ...
};

// Whether a link in the file's own place is followed to what it names, or
// refused as "a symbolic link" (a file taken from someone else's folder,
// which must not read whatever the link points at).
enum class FileLinks { Follow, Refuse };

// Exactly one of: file set; kind set (nothing was opened); error set.
ReadableFile OpenReadableFile(const char* path, FileLinks links = FileLinks::Follow);

// What is at a path, for choosing a folder to read from: a folder (or a
// link to one); anything at all by that name (a link that leads nowhere
// too, or a name that cannot be looked at for another reason than that it
// is not there: the reader will say what is wrong with it).
bool IsFolderPath(const std::string& path);
bool AnythingAtPath(const std::string& path);

// "a folder", "a named pipe", "a socket", "a character device",
// "a block device" or "not a regular file", from a stat mode.
const char* FileKindName(unsigned mode);
