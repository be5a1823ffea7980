// The ways a person ends the program from outside its window (SIGTERM,
// SIGINT, SIGHUP), and the message box, which runs in a child process so
// that such a signal can take it down at once and so that it never outlives
// the program, even one killed outright.
#include "Shell.h"

#include <SDL.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "StartupProblems.h"

namespace {

const int EndSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t EndSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : EndSignalNumbers)
        sigaddset(&set, number);
    return set;
}

void Handle(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Whatever SDL or the X library was waiting on goes on waiting; the
    // loop sees the request at its next turn.
    action.sa_flags = SA_RESTART;
    for (int number : EndSignalNumbers)
        sigaction(number, &action, nullptr);
}

// In the program: only async-signal-safe work, on the two sig_atomic_t fields.
void OnEndSignal(int)
{
    TheShell.endRequested = 1;
    const pid_t group = TheShell.boxGroup;
    if (group > 0)
        kill(-group, SIGKILL);
}

// In the box's process: the program's death, or a signal to the box, ends
// the box's whole group (also a process SDL started for it).
void EndOwnGroup(int) { kill(0, SIGKILL); }

} // namespace

void CatchEndSignals() { Handle(OnEndSignal); }

void ShowErrorBox(const std::string& text)
{
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    std::fflush(stderr);

    // The signals wait while the box's process is made and its group noted,
    // so that one arriving meanwhile finds the group to take down.
    const sigset_t ends = EndSignalSet();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &ends, &previous);
    // Once the program is asked to end, nothing more is shown.
    if (TheShell.endRequested) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        Handle(EndOwnGroup);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // The program may have died before the death signal was asked for.
        if (getppid() != parent)
            _exit(0);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, ProblemCaption, text.c_str(), nullptr);
        _exit(0);
    }
    if (pid > 0) {
        // Both sides set the group, so that it exists whichever runs first.
        setpgid(pid, pid);
        TheShell.boxGroup = pid;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // A signal taken meanwhile by another thread (one of SDL's) found no
    // group yet.
    if (pid > 0 && TheShell.endRequested)
        kill(-pid, SIGKILL);
    if (pid < 0) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, ProblemCaption, text.c_str(), nullptr);
        return;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    TheShell.boxGroup = 0;
}
