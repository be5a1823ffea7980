// Child processes with captured output. The child gets its own process group
// so that a kill also takes whatever it started (wine starts a few helpers).
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

// Launches programs with fork and execve, gathers their output on a reader thread and ends them on
// demand. Starting one prepares arguments and environment, forks, then waits on a close-on-exec
// pipe that tells a successful exec from a failed one. The reader appends to two strings under a
// mutex while the owner polls for the exit, and two atomic flags bound the wait for the end of
// output. The exit status is collected once and kept; pid_ and reaped_ together say whether there
// is a process left to wait for.
extern char** environ;

namespace e2e {

std::string ExitStatus::ToString() const
{
    if (exited)
        return "exit status " + std::to_string(code);
    if (signal != 0)
        return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "still running";
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !reaped_)
        Kill();
    // The reader thread uses this object's strings and mutex, so it has to be joined before they
    // go; destroying a joinable std::thread would also terminate the program.
    FinishOutput(std::chrono::milliseconds(200));
}

static std::vector<std::string> MergedEnvironment(const LaunchRequest& launch)
{
    // The map keeps one value per name. Removals are applied before additions, so a name in both
    // lists ends up set. Entries split at the first '=': A=b=c gives the name A and the value b=c.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const std::string& name : launch.unsetEnvironment)
        env.erase(name);
    for (const std::string& entry : launch.environment) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

std::string FindInPath(const std::string& name)
{
    // A name with a slash is a path already and skips the search.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    // This is the PATH of the calling process; a PATH in the launch request reaches the child but
    // does not change which program is found.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last part be tried: "/bin:" gives /bin and then an empty entry, which
    // stands for the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        struct stat st;
        // Directories can pass the X_OK check too, so the regular file test is needed as well.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool ChildProcess::Start(const LaunchRequest& launch, std::string* problem)
{
    if (launch.argv.empty()) {
        *problem = "nothing to run";
        return false;
    }
    // A second start: the previous run goes first.
    if (pid_ > 0 && !reaped_)
        Kill();
    // The old reader must be joined before the flags and strings are reset and before reader_ is
    // assigned again, since assigning over a joinable thread terminates the program.
    FinishOutput(std::chrono::milliseconds(200));
    pid_ = -1;
    status_ = ExitStatus{};
    stopReading_ = false;
    readerDone_ = false;
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        stdout_.clear();
        stderr_.clear();
    }
    const std::string program = FindInPath(launch.argv[0]);
    if (program.empty()) {
        *problem = launch.argv[0] + ": not found or not executable";
        return false;
    }
    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are made.
    std::vector<std::string> env = MergedEnvironment(launch);
    // These arrays only point into launch.argv and env, so those strings must stay unchanged until
    // the exec. execve needs the null at the end of each array.
    std::vector<char*> argv, envp;
    for (const std::string& a : launch.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2], execPipe[2];
    // Close-on-exec removes the pipe ends from the new program, except the copies dup2 makes at 1
    // and 2, which do not inherit the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(execPipe, O_CLOEXEC) != 0) {
        *problem = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        *problem = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // Nothing outlives a test program that dies (a crash, a timeout kill):
        // an orphaned Xvfb or card would linger for good.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        int err = 0;
        if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0)
            err = errno;
        if (err == 0) {
            execve(program.c_str(), argv.data(), envp.data());
            err = errno;
        }
        // Reached only when chdir or execve failed: the error number travels to the parent. After
        // a successful exec this end closes with nothing written.
        ssize_t ignored = write(execPipe[1], &err, sizeof err);
        (void)ignored;
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(127);
    }
    setpgid(pid, pid); // both sides set it, so it holds whichever runs first
    // The parent must drop its write ends, or its reads would never see the end of the pipes; the
    // read from execPipe below would then block after a successful exec.
    close(outPipe[1]);
    close(errPipe[1]);
    close(execPipe[1]);
    int childErr = 0;
    // Blocks until the child has either executed the program (0 bytes) or reported an error number
    // (sizeof childErr bytes).
    const ssize_t got = read(execPipe[0], &childErr, sizeof childErr);
    close(execPipe[0]);
    pid_ = pid;
    reaped_ = false;
    // The reader starts even after a failed exec, because it is the one that closes the two read
    // ends.
    reader_ = std::thread(&ChildProcess::ReadOutput, this, outPipe[0], errPipe[0]);
    if (got == static_cast<ssize_t>(sizeof childErr)) {
        Reap(true);
        *problem = launch.argv[0] + ": cannot start: " + std::strerror(childErr);
        return false;
    }
    return true;
}

void ChildProcess::ReadOutput(int outFd, int errFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // The 50 ms timeout lets the loop notice stopReading_ while both pipes are silent.
        if (poll(fds, 2, 50) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A stop request counts only when neither pipe has something pending, so output that has
        // already arrived is still read.
        if (stopReading_ && !(fds[0].revents | fds[1].revents))
            break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(outputMutex_);
                (p.fd == outFd ? stdout_ : stderr_).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(p.fd);
                // poll skips entries with a negative descriptor, so the other pipe can be read on
                // alone.
                p.fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    readerDone_ = true;
}

void ChildProcess::FinishOutput(std::chrono::milliseconds bound)
{
    if (!reader_.joinable())
        return;
    // A helper that outlives the child (a daemon) may still hold the pipes, so
    // wait for the end of output only so long, then take what has come.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!readerDone_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The join may run past the bound, since the reader sees the flag only after its current poll
    // and after taking pending output.
    stopReading_ = true;
    if (reader_.joinable())
        reader_.join();
}

bool ChildProcess::Reap(bool block)
{
    // Once reaped, the process number may be reused, so waitpid is not called again and the stored
    // result answers.
    if (pid_ <= 0 || reaped_)
        return reaped_;
    int raw = 0;
    const pid_t r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    // With WNOHANG waitpid returns 0 while the child still runs, which lands here too.
    if (r != pid_)
        return false;
    reaped_ = true;
    status_.exited = WIFEXITED(raw);
    status_.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    status_.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return true;
}

// Not a pure query: it reaps a child that has ended and stores its status.
bool ChildProcess::Running() { return pid_ > 0 && !Reap(false); }

bool ChildProcess::SendSignal(int signal) { return Running() && kill(pid_, signal) == 0; }

bool ChildProcess::WaitForExit(std::chrono::milliseconds bound, ExitStatus* status)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The status is checked before the deadline, so a bound of zero still makes one check.
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (status)
        *status = status_;
    return true;
}

void ChildProcess::Kill()
{
    if (pid_ <= 0)
        return;
    if (!reaped_) {
        // The negative number addresses the whole process group; SIGKILL cannot be caught, so the
        // blocking reap that follows waits only for the end of the process.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        Reap(true);
    } else {
        // The leader is gone; helpers left in its group go too.
        kill(-pid_, SIGKILL);
    }
}

std::string ChildProcess::Stdout() const
{
    std::lock_guard<std::mutex> lock(outputMutex_);
    return stdout_;
}

std::string ChildProcess::Stderr() const
{
    std::lock_guard<std::mutex> lock(outputMutex_);
    return stderr_;
}

bool RunCommand(const LaunchRequest& launch, std::chrono::milliseconds bound, ExitStatus* status, std::string* out,
                std::string* err)
{
    ChildProcess child;
    std::string problem;
    if (!child.Start(launch, &problem)) {
        if (err)
            *err = problem;
        return false;
    }
    // True means the command ended in time, whatever its exit code. On a timeout *status is left
    // untouched.
    const bool ended = child.WaitForExit(bound, status);
    if (!ended)
        child.Kill();
    // Joining the reader first makes sure the last output is in the strings copied below.
    child.FinishOutput(std::chrono::milliseconds(500));
    if (out)
        *out = child.Stdout();
    if (err)
        *err = child.Stderr();
    return ended;
}

} // namespace e2e
