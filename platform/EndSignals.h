// The ways a person ends a program from outside its window: SIGTERM, SIGINT
// and SIGHUP. They are taken by one thread of their own (never by a handler
// that interrupts whatever runs), which hands each to the program.
#pragma once

#include <sys/types.h>

// Blocks the three signals in the calling thread, and so in every thread it
// starts from then on, and starts the thread that waits for them. Call it
// before any other thread exists. Each signal then calls onSignal on that
// thread.
bool StartEndSignalThread(void (*onSignal)());

// Runs show() in a child process of its own process group and waits for it
// to end; returns at once, with the child gone, when EndChildProcess is
// called meanwhile (from any thread). The child and everything it starts
// end with this process, even when this process is killed.
void RunInChildProcess(void (*show)(const void*), const void* argument);
// Ends the child process of RunInChildProcess, if one runs, and keeps any
// later one from starting: the program is on its way out.
void EndChildProcess();
