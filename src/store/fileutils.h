#pragma once
// Small file routines of the main program: the checksum stored with every tune, the clearing of the
// work folders, and the file copy that reports its own errors.
#include <cstdint>
#include <string>

#include "platform/messagebox.h"

namespace tw {

// CRC-32 (the ZIP format's) of the whole file. The one-argument form gives the 32-bit pattern as a
// signed value and -1 when the file cannot be opened or read, which is what the tune record stores;
// the two-argument form tells an unreadable file (false) apart from a file whose CRC happens to be
// FFFFFFFF. Only regular files are read.
int32_t FileCrc32(const std::string& fileName);
bool FileCrc32(const std::string& fileName, uint32_t& crc);

// Deletes the files matching mask in folder and all its subfolders (FindFiles), the last found first;
// a file that cannot be deleted is passed over. Refused with "Error: Do not clear app directory" when
// folder is, by its canonical path, the program folder or a folder above it (so "//", "/./", a
// relative name or a link that leads there is refused too). A folder that cannot be opened, or that is
// itself a symbolic link, gives "Potential error in ClearDirectory" and nothing is deleted. Links
// inside are never followed, and the current folder is never changed.
void ClearDirectory(const std::string& appDir, const std::string& folder, const std::string& mask,
                    IMessageBox& box);

// Copies source to dest by way of a temporary file renamed into place, so dest is either the old
// file or the complete copy. Refuses to copy a file onto itself, by any spelling or link. Each
// failure shows an error box with a Cancel button and gives false.
bool CopyFileTo(const std::string& source, const std::string& dest, IMessageBox& box);

}  // namespace tw
