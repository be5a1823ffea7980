// fork and exec with both output streams sent to scratch files, read back
// once the child has ended; or only started, with the streams given; or
// only the exec, for a child made another way.
#include "RunProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

int StartProgram(const std::vector<std::string>& arguments, int out, int err, void (*inChild)())
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out, 1);
        dup2(err, 2);
        if (inChild)
            inChild();
        ExecProgram(arguments);
    }
    return child;
}

void ExecProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

ProgramResult RunProgram(const std::vector<std::string>& arguments)
{
    ProgramResult result;
    char outPath[] = "/tmp/card-program-out-XXXXXX";
    char errPath[] = "/tmp/card-program-err-XXXXXX";
    const int outFile = mkstemp(outPath);
    const int errFile = mkstemp(errPath);
    if (outFile < 0 || errFile < 0)
        return result;
    const pid_t child = StartProgram(arguments, outFile, errFile);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    close(outFile);
    close(errFile);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    unlink(outPath);
    unlink(errPath);
    return result;
}
