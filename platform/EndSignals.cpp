// Signals that end the program, and a child process that ends with it.
#include "EndSignals.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<pid_t> childGroup{0};
std::atomic<bool> childEnding{false};

sigset_t EndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// In the child: the parent's death, or a signal to the child, ends the
// child's whole group (also a process it started itself).
void EndOwnGroup(int) { kill(0, SIGKILL); }

}  // namespace

bool StartEndSignalThread(void (*onSignal)())
{
    const sigset_t set = EndSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    std::thread([set, onSignal] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0)
                onSignal();
        }
    }).detach();
    return true;
}

void RunInChildProcess(void (*show)(const void*), const void* argument)
{
    // Once the program is asked to end, nothing more is shown.
    if (childEnding)
        return;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        show(argument);
        return;
    }
    if (pid == 0) {
        setpgid(0, 0);
        struct sigaction action = {};
        action.sa_handler = EndOwnGroup;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const sigset_t set = EndSignals();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        // The parent may have died before the death signal was asked for.
        if (getppid() != parent)
            _exit(0);
        show(argument);
        _exit(0);
    }
    // Both sides set the group, so that it exists whichever runs first.
    setpgid(pid, pid);
    childGroup = pid;
    if (childEnding)
        kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    childGroup = 0;
}

void EndChildProcess()
{
    childEnding = true;
    const pid_t group = childGroup;
    if (group > 0)
        kill(-group, SIGKILL);
}
