// The screensaver's command line: "/s", "/p 1234", "/p:1234", "/c:1234",
// "-S", or nothing, as Windows and the settings dialog write it.
#include "Screensaver.h"

#include <cctype>

namespace {

const char* SkipSpaces(const char* at)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    return at;
}

// A decimal window handle after a colon or spaces; 0 when there is none.
uintptr_t ReadWindow(const char* at)
{
    if (*at == ':')
        ++at;
    at = SkipSpaces(at);
    uintptr_t window = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at)
        window = window * 10 + uintptr_t(*at - '0');
    return window;
}

} // namespace

ScreensaverArguments ReadScreensaverArguments(const char* commandLine)
{
    ScreensaverArguments arguments;
    const char* at = SkipSpaces(commandLine ? commandLine : "");
    // A switch is '/' or '-', one letter, then the end, a space or a colon.
    if ((*at != '/' && *at != '-') || at[1] == '\0' ||
        (at[2] != '\0' && at[2] != ' ' && at[2] != '\t' && at[2] != ':'))
        return arguments;
    ++at;
    switch (std::tolower(static_cast<unsigned char>(*at))) {
    case 'p':
        arguments.mode = ScreensaverMode::Preview;
        arguments.window = ReadWindow(at + 1);
        break;
    case 'c':
        arguments.mode = ScreensaverMode::Settings;
        arguments.window = ReadWindow(at + 1);
        break;
    default: // "/s", nothing, or what Windows never sends
        break;
    }
    return arguments;
}
