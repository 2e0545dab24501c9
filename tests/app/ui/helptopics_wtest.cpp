// Every help context that the program's code passes has a topic of its own in the help window. The
// sources are read at test time, so a context added anywhere without a topic fails here.
//
// A context counts when it is an integer literal above 0, or a constant k... with such a value, that
//  - is given to a name that contains "helpContext"/"HelpContext" (a constant, a field, the property), or
//  - is the argument, in a call, at the place of a parameter named helpContext/HelpContext... in any
//    declaration of a function of that name (ShowMessageDlg, ExecDialog, a dialog's own helpers), or
//  - is the argument of ShowHelpTopic or ShowTopic.
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "app/ui/helpwindow.h"

namespace tw {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Index just past the string or character literal that starts at i.
size_t SkipLiteral(const std::string& s, size_t i) {
  const char quote = s[i];
  for (++i; i < s.size() && s[i] != quote; ++i) {
    if (s[i] == '\\') ++i;
  }
  return i + 1;
}

// The text without comments; literals are kept, so a "//" inside a string stays.
std::string StripComments(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '"' || s[i] == '\'') {
      const size_t end = std::min(SkipLiteral(s, i), s.size());
      out.append(s, i, end - i);
      i = end;
    } else if (s.compare(i, 2, "//") == 0) {
      i = s.find('\n', i);
      if (i == std::string::npos) break;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  const auto last = s.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The arguments of the call (or parameters of the declaration) whose opening parenthesis is at
// open, trimmed; empty when unbalanced. A literal argument reads as a lone quote.
std::vector<std::string> Arguments(const std::string& s, size_t open) {
  int depth = 0;
  std::vector<std::string> args(1);
  for (size_t i = open; i < s.size();) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      args.back() += '"';  // a literal is never a context; its commas and parentheses do not count
      i = SkipLiteral(s, i);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && --depth == 0) {
      for (std::string& a : args) a = Trimmed(a);
      if (args.size() == 1 && args[0].empty()) args.clear();
      return args;
    }
    if (depth == 1 && c == ',') {
      args.emplace_back();
    } else if (i != open) {
      args.back() += c;
    }
    ++i;
  }
  return {};
}

// For each character: whether it lies inside a string or character literal.
std::vector<bool> LiteralMask(const std::string& s) {
  std::vector<bool> mask(s.size(), false);
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '"' && s[i] != '\'') {
      ++i;
      continue;
    }
    const size_t end = std::min(SkipLiteral(s, i), s.size());
    std::fill(mask.begin() + static_cast<std::ptrdiff_t>(i), mask.begin() + static_cast<std::ptrdiff_t>(end), true);
    i = end;
  }
  return mask;
}

using ContextUses = std::map<int, std::set<std::string>>;

// Collects the contexts of many files. Reading learns the constants and which parameter of which
// function takes a help context; Uses() then looks at every call.
class ContextScanner {
 public:
  void Read(const std::string& rawText, const std::string& file) {
    static const std::regex named("[Hh]elp_?[Cc]ontext\\w*\"?\\s*(?:=|,|\\{)\\s*(\\w+)");
    static const std::regex constant("\\b(k\\w+)\\s*(?:=|\\{)\\s*(\\d{1,9})\\b");
    static const std::regex parameter(".*\\w[\\s*&]+[Hh]elp_?[Cc]ontext\\w*\\s*(?:=[^=].*)?");
    files_.push_back({file, StripComments(rawText)});
    const std::string& text = files_.back().second;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it) {
      const int value = std::stoi((*it)[2]);
      constants_[file][(*it)[1]] = value;
      constants_[""][(*it)[1]] = value;
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
      tokens_.push_back({(*it)[1], file});
    }
    ForEachCall(text, [&](const std::string& name, const std::vector<std::string>& args) {
      for (size_t i = 0; i < args.size(); ++i) {
        if (std::regex_match(args[i], parameter)) contextParameter_[name] = i;
      }
    });
  }

  ContextUses Uses() {
    for (const auto& [file, text] : files_) {
      ForEachCall(text, [&, f = file](const std::string& name, const std::vector<std::string>& args) {
        const auto p = contextParameter_.find(name);
        if (p != contextParameter_.end() && p->second < args.size()) tokens_.push_back({args[p->second], f});
      });
    }
    static const std::regex number("\\d{1,9}");
    static const std::regex name("\\w+");
    ContextUses uses;
    for (const auto& [token, file] : tokens_) {
      int ctx = 0;
      if (std::regex_match(token, number)) {
        ctx = std::stoi(token);
      } else if (std::regex_match(token, name)) {
        ctx = Lookup(file, token).value_or(Lookup("", token).value_or(0));
      }
      if (ctx > 0) uses[ctx].insert(file);
    }
    return uses;
  }

 private:
  template <typename Visit>
  static void ForEachCall(const std::string& text, Visit visit) {
    static const std::regex call("\\b(\\w+)\\s*\\(");
    const std::vector<bool> inLiteral = LiteralMask(text);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
      const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
      if (!inLiteral[open]) visit((*it)[1].str(), Arguments(text, open));
    }
  }

  std::optional<int> Lookup(const std::string& file, const std::string& name) const {
    const auto f = constants_.find(file);
    if (f == constants_.end()) return std::nullopt;
    const auto c = f->second.find(name);
    return c == f->second.end() ? std::nullopt : std::optional<int>(c->second);
  }

  std::vector<std::pair<std::string, std::string>> files_;        // (file, text without comments)
  std::map<std::string, std::map<std::string, int>> constants_;  // "" holds those of all files
  std::map<std::string, size_t> contextParameter_{{"ShowHelpTopic", 0}, {"ShowTopic", 0}};
  std::vector<std::pair<std::string, std::string>> tokens_;       // (literal or name, file)
};

fs::path SourceRoot() {
  // The tests run with TW_TEST_DATA set to <source>/tests/data.
  const QByteArray data = qgetenv("TW_TEST_DATA");
  return data.isEmpty() ? fs::path() : fs::path(data.toStdString()).parent_path().parent_path();
}

}  // namespace

class HelpTopicsTest : public QObject {
  Q_OBJECT

 private slots:
  void theScannerFindsEveryFormOfAContext() {
    ContextScanner scanner;
    scanner.Read(R"src(
      box.ShowMessageDlg("Add (this), or not?", MsgDlgType::Confirmation, kButtonsYesNoHelp, 201);
      ShowMessageDlg(MsgText::Own("a, b").quote(f(x, y)),
                     MsgDlgType::Warning, kButtonsOK,
                     202);
      ShowMessageDlg(text, kind, buttons, 0);      // no help
      ShowMessageDlg(text, kind, buttons, context);  // not a literal
      Log(std::to_string(helpContext));  // passing a variable declares nothing
      Log(std::to_string(kMaxRequests));
      // ShowHelpTopic(9999) in a comment does not count
      const char* s = "ShowHelpTopic(9998)";
      button->setProperty("helpContext", 1607);
      inline constexpr int kAboutHelpContext = 1200;
      ShowHelpTopic(23);
      ExecDialog(dialog, 1600);
      constexpr int kHelpDialog = 1700;
      setProperty("helpContext", kHelpDialog);
      ExecDialog(dialog, kOtherFileHelp);
      ShowHelpTopic(kUnknownName);
    )src",
                 "a.cpp");
    scanner.Read(R"src(
      inline constexpr int kOtherFileHelp = 1080;
      inline constexpr int kMaxRequests = 1024;
      int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext);
      int ExecDialog(QDialog& dialog, int helpContext = 0);
      QComboBox* ChoiceBox(const char* name, const char* hint, int helpContext, QWidget* parent) {
        if (helpContext == 0) return nullptr;
      }
      auto* artists = ChoiceBox("Artists", "e.g. Bach, Johann S.", 1002, this);
      Unrelated(1, 2, 3, 4444);
    )src",
                 "b.h");
    QList<int> found;
    for (const auto& [ctx, files] : scanner.Uses()) found << ctx;
    QCOMPARE(found, (QList<int>{23, 201, 202, 1002, 1080, 1200, 1600, 1607, 1700}));
  }

  void everyContextInTheCodeHasATopic() {
    const fs::path src = SourceRoot() / "src";
    QVERIFY2(fs::is_directory(src), "TW_TEST_DATA does not lead to the sources");
    ContextScanner scanner;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      scanner.Read(ReadFile(p), fs::relative(p, src).string());
    }
    const ContextUses uses = scanner.Uses();
    QVERIFY(uses.count(23));  // the scanner sees the code at all
    QStringList missing;
    for (const auto& [ctx, files] : uses) {
      if (HelpTopicUrl(ctx) == HelpTopicUrl(0)) {
        missing << QStringLiteral("%1 (%2)").arg(ctx).arg(QString::fromStdString(*files.begin()));
      }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no topic for: ") + missing.join(QStringLiteral(", "))));
  }
};

}  // namespace tw

QTEST_MAIN(tw::HelpTopicsTest)
#include "helptopics_wtest.moc"
