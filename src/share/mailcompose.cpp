/*
 * Builds a complete mail from the window's draft and touches no network. PrepareMail checks the
 * addresses, reads the attachments into memory, optionally replaces them with one archive plus a
 * listing in the text, and passes the result to BuildMailMessage. The shutdown check is repeated
 * between the slow steps, so a stop takes effect at the next one.
 */
#include "share/mailcompose.h"

#include <unistd.h>

#include <ctime>

#include "platform/fileio.h"
#include "platform/smtpclient.h"
#include "platform/text.h"
#include "share/mailmessage.h"
#include "store/tunezip.h"

namespace tw {

namespace {

// The size limit holds for each file by itself, not for the sum of a mail's attachments.
bool ReadAttachment(const std::string& path, MailAttachment& out, std::string& error) {
  std::string reason;
  if (!ReadFileCapped(path, kMaxMailAttachmentBytes, out.data, &reason)) {
    error = "Cannot read the attachment " + ExtractFileName(path) + ": " + reason;
    return false;
  }
  out.name = ExtractFileName(path);
  return true;
}

}  // namespace

std::vector<std::string> SplitRecipients(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  // With "a; ;b" the pieces are "a", a blank that is dropped, and "b"; the last piece ends at the
  // text's size, which moves start past it and ends the loop.
  while (start <= text.size()) {
    size_t semi = text.find(';', start);
    if (semi == std::string_view::npos) semi = text.size();
    std::string piece = Trim(text.substr(start, semi - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    start = semi + 1;
  }
  return out;
}

std::string ArchiveFileName(size_t count) { return std::to_string(count) + "MIDI files.zip"; }

void AppendListing(std::vector<std::string>& body, const std::string& archivePath,
                   const std::vector<MailRow>& rows, const std::string& homePage) {
  const std::string rule(76, '=');
  body.emplace_back();
  body.emplace_back();
  body.push_back(rule);
  body.push_back("The attached archive (" + ExtractFileName(archivePath) + ") contains " +
                 std::to_string(rows.size()) + " MIDI(s):");
  for (const MailRow& row : rows) {
    // A row gives a line such as "Song" by Band (3:05 --- 12,345 bytes), indented by four blanks.
    body.push_back("    \"" + row.title + "\" by " + row.artist + " (" + Trim(row.duration) + " --- " +
                   Trim(row.size) + " bytes)");
  }
  body.push_back(rule);
  body.emplace_back();
  body.push_back("Message created and sent using Tunewright (tm)");
  if (!homePage.empty()) body.push_back(homePage);
  body.emplace_back();
  body.push_back(rule);
}

PrepareResult PrepareMail(const MailDraft& draft, const MailSetup& setup, const PrepareContext& context,
                          PreparedMail& out, std::string& error) {
  auto stopping = [&] { return context.shuttingDown && context.shuttingDown(); };
  // The output is cleared first but filled step by step, so after Refused or Stopped it may hold
  // recipients without a message; use it only after Ready.
  out = PreparedMail{};
  out.recipients = SplitRecipients(draft.to);
  if (out.recipients.empty()) {
    error = "At least one recipient address is needed";
    return PrepareResult::Refused;
  }
  // An address is written into a command line and a header: a line break there would add either.
  for (const std::string& r : out.recipients) {
    if (!IsSafeMailAddress(r)) {
      error = "Invalid address: " + Printable(r);
      return PrepareResult::Refused;
    }
  }
  const std::string sender = Trim(setup.address);
  // An empty sender is let through; only one that is present must pass the address check.
  if (!sender.empty() && !IsSafeMailAddress(sender)) {
    error = "Invalid address: " + Printable(sender);
    return PrepareResult::Refused;
  }
  out.sender = sender;

  MailMessage message;
  message.fromAddress = sender;
  message.fromName = CutChars(setup.name, kMailTextMaxChars);
  message.to = out.recipients;
  message.subject = CutChars(draft.subject, kMailTextMaxChars);
  message.charSet = setup.charSet;
  message.encoding = setup.encoding;
  std::vector<std::string> body = draft.body;

  // Every file is read first: an unreadable one stops the send before anything else happens.
  std::vector<MailAttachment> files(draft.rows.size());
  for (size_t i = 0; i < draft.rows.size(); ++i) {
    if (stopping()) return PrepareResult::Stopped;
    if (!ReadAttachment(draft.rows[i].path, files[i], error)) return PrepareResult::Refused;
  }
  // The archive is made from the paths, not from the bytes read above; in this branch that reading
  // only proves that each file can be read.
  if (!draft.rows.empty() && draft.asArchive) {
    std::vector<std::string> paths;
    for (const MailRow& row : draft.rows) paths.push_back(row.path);
    const std::string archive = JoinPath(context.tempMailDir, ArchiveFileName(paths.size()));
    ::unlink(archive.c_str());
    const bool zipped = context.zipFiles ? context.zipFiles(paths, archive) : ZipFiles(paths, archive);
    // Shutdown is looked at before the zip result, so a zip that failed while the program was
    // closing shows no message.
    if (stopping()) {
      ::unlink(archive.c_str());
      return PrepareResult::Stopped;
    }
    MailAttachment attachment;
    const bool read = zipped && ReadAttachment(archive, attachment, error);
    ::unlink(archive.c_str());  // its bytes are in memory now
    if (!read) {
      // Replaces whatever reason ReadAttachment gave, since the user knows nothing of the
      // temporary archive.
      error = kCompressionProblem;
      return PrepareResult::Refused;
    }
    AppendListing(body, archive, draft.rows, context.homePage);
    message.attachments.push_back(std::move(attachment));
  } else {
    message.attachments = std::move(files);
  }
  if (stopping()) return PrepareResult::Stopped;
  // Line ends go between the lines only; the last line gets its own when the text part is made.
  for (size_t i = 0; i < body.size(); ++i) {
    if (i > 0) message.body += "\r\n";
    message.body += body[i];
  }
  out.data = BuildMailMessage(message, std::time(nullptr));
  return PrepareResult::Ready;
}

}  // namespace tw
