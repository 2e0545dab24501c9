#pragma once
// Message texts built from the program's own wording and quoted material. In the program's own
// wording the two characters backslash and n stand for a line break; a file name or an error text
// that a message quotes is shown exactly as it is, a backslash-n in it included.
#include <string>
#include <string_view>

namespace tw {

class MsgText {
 public:
  MsgText() = default;
  static MsgText Own(std::string_view wording) { return MsgText().own(wording); }
  static MsgText Quote(std::string_view material) { return MsgText().quote(material); }

  MsgText& own(std::string_view wording);
  MsgText& quote(std::string_view material) {
    text_.append(material);
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tw
