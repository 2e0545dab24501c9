#pragma once
// File names made from tune titles, for every road by which titles leave the library as files
// (save to disk, archives, mail attachments). A title is the user's text, not a path: it never
// names a folder, never climbs out of the target folder and never collides with another title's file.
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The title as one file-name component: "/", "\", control characters and : * ? " < > | become "_",
// trailing dots and blanks go; an empty or all-dots name becomes "_". No extension is added.
std::string TitleToFileName(std::string_view title);

// Hands out names unique within one folder or archive, ignoring the case of ASCII letters:
// "Same.mid", then "Same (2).mid", "Same (3).mid". Names already taken (files present in the
// folder) can be reserved first.
class UniqueNames {
 public:
  void Reserve(std::string_view name);
  bool Taken(std::string_view name) const;
  // base is a file-name component without extension; extension includes its dot (".mid").
  std::string Next(std::string_view base, std::string_view extension);

 private:
  std::vector<std::string> taken_;  // folded a-z
};

}  // namespace tw
