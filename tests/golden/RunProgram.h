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
