// Starts a program with an argument list (no shell in between) and collects
// its exit status and what it wrote to stdout and stderr.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;        // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

ProgramResult RunProgram(const std::vector<std::string>& arguments);

// Starts the program with stdout on out and stderr on err and returns its
// process id (or -1) without waiting; inChild, when given, runs in the child
// just before the program starts.
int StartProgram(const std::vector<std::string>& arguments, int out, int err, void (*inChild)() = nullptr);

// In a child already made: becomes the program (arguments[0], no search of
// PATH), or ends the child with status 127.
[[noreturn]] void ExecProgram(const std::vector<std::string>& arguments);
