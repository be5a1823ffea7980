// The screensaver's one setting, kept per user in the registry: whether it
// plays the sound its card chose. Off until its owner turns it on in the
// settings box (/c), so that a screensaver is silent at night by default.
#pragma once

#include <windows.h>

// HKEY_CURRENT_USER\<SettingsKey>, value SoundSettingValue (a DWORD: 1 on,
// 0 off).
extern const char* const SettingsKey;       // "Software\newyear-card\Screensaver"
extern const char* const SoundSettingValue; // "Sound"

// True only where the value is a DWORD other than 0; a missing key or
// value, or one of another type, is off.
bool ReadSoundSetting();

// Stores the setting; false, with the system's reason in `reason`, when
// the registry refused it.
bool SaveSoundSetting(bool on, DWORD& reason);

// The settings box (the dialog resource SettingsDialog of the program's
// resources), owned by `owner`: a checkbox for the sound, OK storing it,
// Cancel leaving it as it was. Returns once it is closed.
void ShowSettingsBox(HINSTANCE instance, HWND owner, const char* caption);
