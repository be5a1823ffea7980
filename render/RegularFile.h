// Opening a file for reading only when it is a regular file (or a symbolic
// link to one), without ever blocking on a named pipe or opening a device.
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

// Exactly one of: file set; kind set (nothing was opened); error set.
ReadableFile OpenReadableFile(const char* path);

// "a folder", "a named pipe", "a socket", "a character device",
// "a block device" or "not a regular file", from a stat mode.
const char* FileKindName(unsigned mode);
