// Writing a file so that nothing but a finished file ever appears under its
// name, and nothing that is not ours is ever replaced or removed.
//
// The data goes to a temporary file made exclusively next to the target
// (".NAME.XXXXXX.part" in the target's folder); Commit() renames it onto the
// target. A target that exists and is not a regular file (a device node, a
// folder, a named pipe...) or that nobody may write to is refused before
// anything is written. A name too long to take the temporary's additions is
// shortened in the temporary's name only. Whatever
// ends the write early -- a failed step, an object destroyed without
// Commit(), or SIGINT/SIGTERM/SIGHUP once RemoveTemporariesOnSignal() is in
// place -- removes the temporary file and only that. After kill -9 only the
// clearly named temporary can remain.
#pragma once

#include <cstdio>
#include <string>

class SafeOutput {
public:
    SafeOutput() = default;
    ~SafeOutput(); // Abort() unless committed
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // Make the temporary file for target. On refusal returns false and puts
    // one sentence naming target in *problem (when given).
    bool Open(const std::string& target, std::string* problem = nullptr);

    // The open temporary file (nullptr when nothing is open). Write through
    // either; Commit() flushes the stream before closing.
    std::FILE* File() const { return file_; }
    int Descriptor() const;

    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Flush, close and rename onto the target. On failure the temporary is
    // removed, the target is as it was, and *problem says why.
    bool Commit(std::string* problem = nullptr);

    // Close and remove the temporary; the target is left as it was.
    void Abort();

private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    int slot_ = -1; // place in the signal handler's list
};

// Install handlers for SIGINT, SIGTERM and SIGHUP that remove every open
// temporary file and then end the process with the signal's usual status,
// and ignore SIGXFSZ, so that a file-size limit fails the write (EFBIG) and
// its temporary is removed as after any failed write. lastWords, when
// given, is written to stderr as the temporaries are removed (it must stay
// valid for the rest of the run).
// Safe to call more than once.
void RemoveTemporariesOnSignal(const char* lastWords = nullptr);

// Why the target cannot be replaced by a file, or "" when it can: it is
// missing, or it is a regular file with a write permission bit set (a
// symbolic link is judged by what it names). Example: "it is a folder, not a
// file", "it is read-only; make it writable or remove it first".
std::string ReplaceableProblem(const std::string& target);

// True when writing a and writing b would put a file in the same place: the
// same name in the same folder, the folders compared as the files they are
// (device and inode), so "./g.texa", "g.texa" and "sub/../g.texa" are one.
bool SameTarget(const std::string& a, const std::string& b);

// Write size bytes to path through a SafeOutput in one go.
bool WriteWholeFile(const std::string& path, const void* data, size_t size,
                    std::string* problem = nullptr);
