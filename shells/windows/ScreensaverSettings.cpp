// The screensaver's setting in the registry, and the dialog that shows and
// changes it. The dialog's layout is a resource of the program
// (packaging/windows/newyear-card-screensaver.rc.in), whose numbers are
// these.
#include "ScreensaverSettings.h"

#include <string>

#include "Utf16.h"

const char* const SettingsKey = "Software\\newyear-card\\Screensaver";
const char* const SoundSettingValue = "Sound";

namespace {

// The dialog resource and its checkbox, as the resource script numbers them.
constexpr int SettingsDialog = 1;
constexpr int SoundCheckbox = 100;

const char* Caption = "";

// Says in a box over the dialog that the setting was not stored, and why.
void SayNotSaved(HWND dialog, DWORD error)
{
    std::wstring text = L"The sound setting could not be saved.";
    wchar_t reason[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        0, reason, sizeof reason / sizeof reason[0], nullptr);
    if (length > 0)
        text += L"\n\n" + std::wstring(reason, length);
    MessageBoxW(dialog, text.c_str(), Utf16FromUtf8(Caption).c_str(), MB_OK | MB_ICONWARNING);
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, Caption);
        CheckDlgButton(dialog, SoundCheckbox, ReadSoundSetting() ? BST_CHECKED : BST_UNCHECKED);
        return TRUE; // the focus on the first control, the checkbox
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            DWORD error = 0;
            if (!SaveSoundSetting(IsDlgButtonChecked(dialog, SoundCheckbox) == BST_CHECKED, error))
                SayNotSaved(dialog, error);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: // the Cancel button, Escape and the close box
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

bool ReadSoundSetting()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG read = RegQueryValueExA(key, SoundSettingValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value != 0;
}

bool SaveSoundSetting(bool on, DWORD& reason)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                  nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        const DWORD value = on ? 1 : 0;
        result = RegSetValueExA(key, SoundSettingValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof value);
        RegCloseKey(key);
    }
    reason = static_cast<DWORD>(result);
    return result == ERROR_SUCCESS;
}

void ShowSettingsBox(HINSTANCE instance, HWND owner, const char* caption)
{
    Caption = caption;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(SettingsDialog), owner, SettingsDialogProc, 0);
}
