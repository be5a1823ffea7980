// The shell's one record and what ends the card.
#include "Shell.h"

#include <SDL.h>

const char* const WindowTitle = "Happy New Year, Tarmoven!!! :)";

ShellState TheShell;

bool EndAsked(ShellState& shell)
{
    bool end = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            end = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                end = true;
            break;
        case SDL_KEYDOWN:
            // Alt+F4 as well, as on Windows, also where no window manager
            // takes it.
            if (event.key.keysym.sym == SDLK_ESCAPE ||
                (event.key.keysym.sym == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT) != 0))
                end = true;
            else if (event.key.keysym.sym == SDLK_m && event.key.repeat == 0)
                ToggleSound(shell);
            break;
        default:
            break;
        }
    }
    return end || shell.endRequested != 0;
}
