#pragma once
// What a send does before the connection: the recipients from the To text, the attachments read
// from the work folder (zipped into one archive with a listing in the text, or one by one), and the
// finished message. Everything here runs on the user-interface thread; only the exchange with the
// server runs on the send thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "share/mailsetup.h"

namespace tw {

// One attachment row of the mail window.
struct MailRow {
  std::string category;
  std::string artist;    // full name
  std::string title;
  std::string duration;  // duration text
  std::string size;      // size text as shown, thousands grouped
  std::string path;      // the exported file in the work folder
};

// The pieces of the To text between ";", trimmed; empty pieces are dropped.
std::vector<std::string> SplitRecipients(std::string_view text);

// "<count>MIDI files.zip".
std::string ArchiveFileName(size_t count);

// Appends the listing of the archive's tunes and the trailer to the text's lines; the home-page
// line is left out when homePage is empty.
void AppendListing(std::vector<std::string>& body, const std::string& archivePath,
                   const std::vector<MailRow>& rows, const std::string& homePage);

struct MailDraft {
  std::string to;
  std::string subject;
  std::vector<std::string> body;  // the memo's lines
  bool asArchive = true;
  std::vector<MailRow> rows;
};

struct PreparedMail {
  std::string sender;
  std::vector<std::string> recipients;
  std::string data;  // the complete message
};

struct PrepareContext {
  std::string tempMailDir;
  std::string homePage;
  // The archive routine; empty: the library's ZipFiles.
  std::function<bool(const std::vector<std::string>& files, const std::string& archive)> zipFiles;
  std::function<bool()> shuttingDown;
};

// The archive could not be made; the window shows it in a plain box, without a kind.
inline constexpr const char* kCompressionProblem = "Problem compressing attachments";

enum class PrepareResult {
  Ready,    // out holds the message
  Refused,  // error holds the text of the box; nothing is sent
  Stopped,  // the program is shutting down; nothing is sent and nothing shown
};

// The largest attachment file read; the message is held in memory for the length of the send.
inline constexpr size_t kMaxMailAttachmentBytes = size_t{256} * 1024 * 1024;

PrepareResult PrepareMail(const MailDraft& draft, const MailSetup& setup, const PrepareContext& context,
                          PreparedMail& out, std::string& error);

}  // namespace tw
