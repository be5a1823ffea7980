// The card keeps its paths and texts in UTF-8; Windows takes and gives them
// in UTF-16. These convert at that boundary, for every path the Windows
// program opens or is told and every text it shows. Windows builds only.
#pragma once

#include <string>

// Text that is not UTF-8 (it never comes from Windows) has U+FFFD for each
// bad sequence, as Windows converts it.
std::wstring Utf16FromUtf8(const std::string& text);

// A name Windows holds may have an unpaired surrogate; it becomes U+FFFD.
std::string Utf8FromUtf16(const wchar_t* text, size_t length);
std::string Utf8FromUtf16(const std::wstring& text);
