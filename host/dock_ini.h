// The dock's own settings in the dock INI file (group "Dock": where the
// window stands, whether it stays on top) and the one question about the
// docklets' groups the profile functions cannot answer: is a group there?
#pragma once

#include <optional>
#include <string>

struct DockPlacement {
    std::optional<int> x, y;  // both or neither, as the file holds them
    bool stayOnTop = false;
};

// The dock's own group; a docklet instance may not use it.
constexpr const char* kDockGroup = "Dock";

DockPlacement ReadDockPlacement(const std::string& iniFile);
// Writes StayOnTop, and X and Y when the placement has them, into group
// "Dock", leaving every other byte of the file as it was (X and Y too when
// it has none); creates the folder. False when the file was not written.
bool WriteDockPlacement(const std::string& iniFile, const DockPlacement& placement);

// Whether the file holds a section of that name, matched as the profile
// functions match it (blanks around it dropped, case folded).
bool IniHasSection(const std::string& iniFile, const std::string& section);
// Whether two group names name the same section.
bool SameGroup(const std::string& a, const std::string& b);
