#pragma once
// The start-up's look at a library folder before anything is loaded or written: a list file the
// lists would refuse, or a store another process holds, must stop the program before it answers
// hand-overs or writes a byte.
#include <string>

namespace tw {

// Empty when the lists read whole and the store files can be locked; else what is wrong, naming the
// file. Reads only; the locks taken for the test are released before it returns.
std::string LibraryListsRefusal(const std::string& appDir);

// Empty unless two live records of the tune store's record file have one key; then what is wrong,
// naming the file and the first such record. Reads only.
std::string StoreKeysRefusal(const std::string& dexPath);

}  // namespace tw
