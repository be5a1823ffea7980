// card-tex run as a command by the tools' tests: its status, what it wrote
// on stdout and stderr, through a shell so that a test can put a command
// such as prlimit in front of it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One word for sh, whatever the text holds.
inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs card-tex with args (under a generous timeout, so a tool that waits
// fails instead of hanging the tests), after prefix, its output caught in
// files of the folder dir that are gone again when it returns.
inline CommandResult RunCardTex(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                const std::string& prefix = "")
{
    std::string command = "timeout 120 " + prefix + Quote(CARD_TEX_PATH);
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    CommandResult run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}
