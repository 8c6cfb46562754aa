// The instance-wide settings in the dock's INI group: loading, saving, the
// built-in defaults of a new docklet, and image paths made full.
#pragma once

#include "core/docklet_state.h"

namespace zandelle {

// With a file and a group: every instance key and every profile, with the
// INI defaults for what is missing. Without either: the built-in defaults
// and the default profile, and the label "Zandelle". Nothing for a null
// instance.
void LoadSettings(_DOCKLET_STATE* lpData, const char* szIni, const char* szIniGroup);

// Writes every instance key and every profile (what OnSave does).
void SaveSettings(_DOCKLET_STATE* lpData, const char* szIni, const char* szIniGroup);

// The value in signed decimal.
void WriteIntSetting(LPCWSTR szGroup, LPCWSTR szKey, int iValue, LPCWSTR szIni);

// Reads a number key the way the docklet decodes them (the C run-time's
// conversion of at most 19 characters).
int ReadIntSetting(LPCWSTR szGroup, LPCWSTR szKey, LPCWSTR szDefault, LPCWSTR szIni);
// Reads a text key with its read limit into a field of the given capacity;
// a value longer than the field is cut to it.
void ReadTextSetting(LPCWSTR szGroup, LPCWSTR szKey, LPCWSTR szDefault, DWORD dwLimit, WCHAR* szField,
                     int iCapacity, LPCWSTR szIni);

// An image setting equal to its default file name (in any letter case)
// becomes "<relative folder><folder>/<name>"; a setting that begins with "./"
// is then taken relative to the dock program's folder. A result that would
// not fit 269 characters leaves the field as it was.
void ResolveImagePath(WCHAR* szField, int iCapacity, LPCWSTR szDefault, LPCWSTR szFolder, HWND hwndDocklet);

// Sets every instance-wide setting to its built-in default.
void SetBuiltInDefaults(_DOCKLET_STATE* lpData);

}  // namespace zandelle
