// A child process for the end-to-end tests: started in its own process group
// and working directory with extra environment, its standard output and error
// captured, its exit waited for with a bound, and killed if it overstays.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct ExitStatus {
    bool exited = false;  // ended by itself with a status code
    int code = -1;        // the status code when exited
    int signal = 0;       // the signal that ended it otherwise
    std::string ToString() const;
};

struct LaunchRequest {
    std::vector<std::string> argv;
    std::string workingDirectory;              // empty: the test's own
    std::vector<std::string> environment;      // NAME=VALUE, added to (or replacing in) ours
    std::vector<std::string> unsetEnvironment; // names removed from ours
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess(); // kills the process group if it still runs

    bool Start(const LaunchRequest& launch, std::string* problem);
    bool Running();
    // Sends the signal to the process itself (not its group); false once
    // it has ended.
    bool SendSignal(int signal);
    pid_t Pid() const { return pid_; }
    // True when the process has ended within the bound; *status says how.
    bool WaitForExit(std::chrono::milliseconds bound, ExitStatus* status);
    // SIGKILL to the whole process group, then reaps it.
    void Kill();

    std::string Stdout() const;
    std::string Stderr() const;

    // Waits up to the bound for the output to end, then stops reading.
    void FinishOutput(std::chrono::milliseconds bound);

private:
    void ReadOutput(int outFd, int errFd);
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool reaped_ = false;
    ExitStatus status_;
    std::thread reader_;
    std::atomic<bool> stopReading_{false};
    std::atomic<bool> readerDone_{false};
    mutable std::mutex outputMutex_;
    std::string stdout_, stderr_;
};

// Runs a command to its end (bounded) and returns what it printed on stdout.
bool RunCommand(const LaunchRequest& launch, std::chrono::milliseconds bound, ExitStatus* status, std::string* out,
                std::string* err = nullptr);

// Searches PATH like a shell; empty when not found.
std::string FindInPath(const std::string& name);

} // namespace e2e
