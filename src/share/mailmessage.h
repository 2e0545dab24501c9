#pragma once
// The mail message as it goes over the wire: headers (From, To, Subject, Date, Message-ID), the text
// and the attachments, either as MIME (multipart, base64 attachments) or as the text followed by
// uuencoded "begin 644" blocks. Texts are UTF-8 in memory; they go out in the chosen character set,
// or in UTF-8 when they do not fit in it.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct MailAttachment {
  std::string name;  // the file name the recipient sees
  std::string data;
};

struct MailMessage {
  std::string fromAddress;
  std::string fromName;
  std::vector<std::string> to;
  std::string subject;
  std::string body;  // lines joined with CR LF
  std::vector<MailAttachment> attachments;
  int charSet = 0;   // 0 US-ASCII, 1 ISO-8859-1
  int encoding = 0;  // 0 MIME, 1 UUencode
};

// The complete message, lines ending in CR LF. now gives the Date header.
std::string BuildMailMessage(const MailMessage& message, std::time_t now);

// Pieces, exposed for their own tests.
std::string Base64Encode(std::string_view data, size_t lineLength = 76);
std::string QuotedPrintableEncode(std::string_view text);
// "begin 644 <name>" ... "`" "end", lines ending in CR LF.
std::string UuEncodeBlock(std::string_view name, std::string_view data);
// A header text without control characters, as an RFC 2047 encoded word when it is not ASCII.
std::string EncodeHeaderText(std::string_view text, int charSet);
// "Name <addr>", the name quoted or encoded as it needs; the bare address without a name.
std::string FormatMailbox(std::string_view name, std::string_view address, int charSet);
// The date as RFC 5322 writes it, with the local time zone.
std::string MailDate(std::time_t when);

}  // namespace tw
