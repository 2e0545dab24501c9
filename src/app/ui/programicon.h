#pragma once
// The program's picture: the icon of every window of the run, and the PNG that the desktop entries,
// the autostart entry and the document class name.
#include <QIcon>
#include <string>

namespace tw {

QIcon ProgramIcon();
// The PNG file's bytes as built into the program; empty when the resource is missing.
std::string ProgramIconPng();

}  // namespace tw
