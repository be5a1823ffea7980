// Both directions through Windows' own converter, code page CP_UTF8, never
// the system's ANSI code page: a folder named in Cyrillic, Greek, Chinese or
// with an emoji comes through as it is, whatever language Windows speaks.
#include "Utf16.h"

#include <windows.h>

#include <climits>

std::wstring Utf16FromUtf8(const std::string& text)
{
    if (text.empty() || text.size() > size_t(INT_MAX))
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], length);
    return wide;
}

std::string Utf8FromUtf16(const wchar_t* text, size_t length)
{
    if (length == 0 || length > size_t(INT_MAX) / 4)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string narrow(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

std::string Utf8FromUtf16(const std::wstring& text) { return Utf8FromUtf16(text.data(), text.size()); }
