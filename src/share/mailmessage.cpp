/*
 * Builds the text of a mail message: headers, text part and attachments. BuildMailMessage drives
 * the rest: header values go through FormatMailbox, EncodeHeaderText and NameParameter, and the
 * body through MakeTextPart, which picks a character set and then a transfer encoding. Attachments
 * become either uuencoded blocks inside the text or base64 parts of a multipart message. Lines are
 * joined with CR LF throughout, and the encoders for blocks end their output with one, which the
 * assembly relies on.
 */
#include "share/mailmessage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

#include "platform/text.h"

namespace tw {

namespace {

constexpr char kCrLf[] = "\r\n";

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct Encoded {
  std::string label;  // the MIME charset name
  std::string bytes;
};

// The text in the chosen character set, or in UTF-8 when one of its characters is not in it.
Encoded InCharset(std::string_view input, int charSet) {
  const std::string utf8 = DecodeStoredText(input);
  // Pure ASCII text has the same bytes in each of these character sets, so only the label depends
  // on the choice.
  if (IsAscii(utf8)) return {charSet == 1 ? "iso-8859-1" : "us-ascii", utf8};
  if (charSet == 1) {
    std::string latin1;
    bool fits = true;
    for (size_t i = 0; i < utf8.size() && fits; ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        latin1 += static_cast<char>(c);
      } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
        // The lead bytes C2 and C3 cover exactly U+0080 to U+00FF, the upper half of Latin-1. For
        // C3 A9 the low two bits of C3 give C0 and the low six of A9 give 29, together E9. Any
        // other lead byte means the text does not fit.
        latin1 += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
      } else {
        fits = false;
      }
    }
    if (fits) return {"iso-8859-1", latin1};
  }
  return {"utf-8", utf8};
}

// Dropping CR and LF keeps a subject or file name from starting a header line of its own. Bytes
// from 0x80 up stay, so UTF-8 characters survive.
std::string WithoutControls(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) out += c;
  }
  return out;
}

std::string RandomHex(size_t digits) {
  // One engine per thread, seeded on first use, so no lock is needed.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < digits; ++i) out += kHex[engine() & 15];
  return out;
}

// The sender's domain for the Message-ID, when it is a plain host name.
std::string IdDomain(std::string_view address) {
  const size_t at = address.rfind('@');
  const std::string_view domain = at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
  if (domain.empty()) return "tunewright.invalid";
  for (char c : domain) {
    // Anything beyond letters, digits, dots and hyphens, such as the brackets of an address
    // literal, gives the fallback name.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return "tunewright.invalid";
  }
  return std::string(domain);
}

bool Is7Bit(std::string_view text) {
  size_t lineLength = 0;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u == 0) return false;
    // The CR before the line feed is counted too, so the longest line let through has 997
    // characters and its CR.
    lineLength = c == '\n' ? 0 : lineLength + 1;
    if (lineLength > 998) return false;  // RFC 5322 2.1.1
  }
  return true;
}

// Attachment names as parameters: a quoted string when ASCII, else RFC 2231's charset form.
std::string NameParameter(std::string_view param, std::string_view name) {
  const std::string clean = WithoutControls(name);
  if (IsAscii(clean)) {
    std::string quoted;
    for (char c : clean) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return std::string(param) + "=\"" + quoted + "\"";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = std::string(param) + "*=utf-8''";
  // The decoded bytes are escaped one by one: a name whose UTF-8 form starts with C3 A9 and goes
  // on with ".mid" becomes %C3%A9.mid.
  for (char c : DecodeStoredText(clean)) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '.' || c == '-' || c == '_') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string ContentType(std::string_view name) {
  const size_t dot = name.rfind('.');
  // The extension runs from the last dot and is compared in lower case, so "SONG.MID" counts as
  // MIDI.
  const std::string ext = dot == std::string_view::npos ? std::string() : AsciiLowerCopy(name.substr(dot));
  if (ext == ".mid" || ext == ".rmi") return "audio/midi";
  if (ext == ".zip") return "application/zip";
  return "application/octet-stream";
}

struct TextPart {
  std::string headers;  // Content-Type and Content-Transfer-Encoding lines
  std::string body;
};

// The text always ends with a line end, so it reads the same in a single part and before a boundary.
TextPart MakeTextPart(std::string_view input, int charSet) {
  std::string text(input);
  if (text.size() < 2 || text.compare(text.size() - 2, 2, kCrLf) != 0) text += kCrLf;
  const Encoded enc = InCharset(text, charSet);
  TextPart part;
  part.headers = "Content-Type: text/plain; charset=" + enc.label + kCrLf;
  // Decided on the encoded bytes: a character outside ASCII, a zero byte or an overlong line moves
  // the whole text to quoted-printable.
  if (Is7Bit(enc.bytes)) {
    part.headers += std::string("Content-Transfer-Encoding: 7bit") + kCrLf;
    part.body = enc.bytes;
  } else {
    part.headers += std::string("Content-Transfer-Encoding: quoted-printable") + kCrLf;
    part.body = QuotedPrintableEncode(enc.bytes);
  }
  return part;
}

}  // namespace

// The length of a line is checked after each group of four, so lineLength should be a multiple of
// four; it must not be zero, as it is a divisor. Output that is not empty ends with a line end,
// and empty data gives an empty string.
std::string Base64Encode(std::string_view data, size_t lineLength) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t encoded = (data.size() + 2) / 3 * 4;
  std::string out;
  // Room for the characters and the most line ends possible, cut to the used length at the end.
  // Four bytes at 76 per line: 8 characters plus 2 for one line end.
  out.resize(encoded + (encoded / lineLength + 1) * 2);
  char* o = out.data();
  size_t column = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* end = p + data.size();
  while (p < end) {
    const size_t n = std::min<size_t>(3, static_cast<size_t>(end - p));
    // Up to three bytes fill 24 bits from the top, missing ones as zero. The single byte "M" (4D)
    // gives the indexes 19 and 16, hence "TQ==".
    const uint32_t v = (uint32_t{p[0]} << 16) | (n > 1 ? uint32_t{p[1]} << 8 : 0) | (n > 2 ? p[2] : 0);
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = n > 2 ? kAlphabet[v & 63] : '=';
    o += 4;
    p += n;
    column += 4;
    if (column >= lineLength) {
      *o++ = '\r';
      *o++ = '\n';
      column = 0;
    }
  }
  if (column > 0) {
    *o++ = '\r';
    *o++ = '\n';
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string QuotedPrintableEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t column = 0;
  // An escape is passed in as one piece of three, so a soft break never splits it: at column 73
  // the break comes first.
  auto put = [&](std::string_view piece) {
    if (column + piece.size() > 75) {  // leaves room for the soft break's "=" (RFC 2045 6.7)
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only a CR LF pair is a line end; a lone CR or LF falls through and is written as =0D or =0A.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += kCrLf;
      column = 0;
      ++i;
      continue;
    }
    // A blank or tab that ends a line is escaped (=20, =09), because blanks at line ends may be
    // lost on the way.
    const bool atLineEnd = i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n';
    const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
    if (plain) {
      const char ch = static_cast<char>(c);
      put(std::string_view(&ch, 1));
    } else {
      const char esc[3] = {'=', kHex[c >> 4], kHex[c & 15]};
      put(std::string_view(esc, 3));
    }
  }
  return out;
}

std::string UuEncodeBlock(std::string_view name, std::string_view data) {
  // Zero is written as "`" rather than a blank, so no line ends in blanks that a relay might strip.
  auto ch = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(0x20 + v); };
  std::string out = "begin 644 " + WithoutControls(name) + kCrLf;
  out.reserve(out.size() + data.size() * 4 / 3 + data.size() / 45 * 3 + 32);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t left = data.size();
  while (left > 0) {
    // A full line carries 45 bytes as 60 characters, after a length character, here "M" (0x20 +
    // 45).
    const size_t n = std::min<size_t>(45, left);
    out += ch(static_cast<unsigned>(n));
    // The last group is filled up with zero bytes; the length character tells the reader how many
    // count. "Cat" gives the line "#0V%T".
    for (size_t i = 0; i < n; i += 3) {
      const unsigned a = p[i];
      const unsigned b = i + 1 < n ? p[i + 1] : 0;
      const unsigned c = i + 2 < n ? p[i + 2] : 0;
      out += ch(a >> 2);
      out += ch(((a << 4) | (b >> 4)) & 63);
      out += ch(((b << 2) | (c >> 6)) & 63);
      out += ch(c & 63);
    }
    out += kCrLf;
    p += n;
    left -= n;
  }
  // A line of length zero marks the end of the data.
  out += std::string("`") + kCrLf + "end" + kCrLf;
  return out;
}

std::string EncodeHeaderText(std::string_view text, int charSet) {
  const std::string clean = WithoutControls(text);
  if (IsAscii(clean)) return clean;
  const Encoded enc = InCharset(clean, charSet);
  // Encoded words of at most 75 characters (RFC 2047 2), each holding whole characters.
  constexpr size_t kMaxBytes = 45;
  std::string out;
  size_t pos = 0;
  while (pos < enc.bytes.size()) {
    size_t n = std::min(kMaxBytes, enc.bytes.size() - pos);
    // Cuts back to a character boundary, since each encoded word is decoded by itself. The next
    // line guarantees progress even if nothing whole fits.
    if (enc.label == "utf-8") n = CutUtf8(std::string_view(enc.bytes).substr(pos), n).size();
    if (n == 0) n = 1;
    // Readers drop the white space between neighbouring encoded words, so the folding adds no
    // blank to the text.
    if (!out.empty()) out += "\r\n ";
    // The large line length keeps the base64 on one line, leaving just the final line end to
    // strip.
    std::string b64 = Base64Encode(std::string_view(enc.bytes).substr(pos, n), 1000);
    while (!b64.empty() && (b64.back() == '\n' || b64.back() == '\r')) b64.pop_back();
    out += "=?" + enc.label + "?B?" + b64 + "?=";
    pos += n;
  }
  return out;
}

// The address is written as it stands, so callers check it beforehand, as PrepareMail does. An
// empty name gives the bare address.
std::string FormatMailbox(std::string_view name, std::string_view address, int charSet) {
  const std::string clean = Trim(WithoutControls(name));
  if (clean.empty()) return std::string(address);
  if (!IsAscii(clean)) return EncodeHeaderText(clean, charSet) + " <" + std::string(address) + ">";
  bool plain = true;
  for (char c : clean) {
    // The dot is not in the list, so a name like Trio No. 5 goes out in quotes.
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view(" !#$%&'*+-/=?^_`{|}~").find(c) ==
                                                            std::string_view::npos) {
      plain = false;
    }
  }
  if (plain) return clean + " <" + std::string(address) + ">";
  std::string quoted = "\"";
  for (char c : clean) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" <" + std::string(address) + ">";
}

std::string MailDate(std::time_t when) {
  // Fixed English names, because the mail format wants them whatever the locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  ::localtime_r(&when, &local);
  // Minutes east of UTC. The sign is split off before dividing into hours and minutes: -12600
  // seconds give -210 and then "-0330".
  const long offset = local.tm_gmtoff / 60;
  const long absOffset = offset < 0 ? -offset : offset;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
  return buffer;
}

std::string BuildMailMessage(const MailMessage& m, std::time_t now) {
  std::string to;
  for (const std::string& r : m.to) {
    if (!to.empty()) to += ",\r\n ";
    to += r;
  }
  std::string out;
  // Only a reservation, to avoid repeated copying of large data. The factor 1.4 matches
  // uuencoding, where 45 bytes take 63 characters with length and line end; base64 needs less.
  size_t estimate = m.body.size() * 2 + 2048;
  for (const MailAttachment& a : m.attachments) estimate += a.data.size() * 140 / 100 + 512;
  out.reserve(estimate);
  out += "From: " + FormatMailbox(m.fromName, m.fromAddress, m.charSet) + kCrLf;
  out += "To: " + to + kCrLf;
  out += "Subject: " + EncodeHeaderText(m.subject, m.charSet) + kCrLf;
  out += "Date: " + MailDate(now) + kCrLf;
  out += "Message-ID: <" + RandomHex(32) + "@" + IdDomain(m.fromAddress) + ">" + kCrLf;
  out += std::string("MIME-Version: 1.0") + kCrLf;

  if (m.encoding == 1 || m.attachments.empty()) {
    // The attachments follow the text as uuencoded blocks, which readers find in the text itself.
    std::string text = m.body;
    for (const MailAttachment& a : m.attachments) {
      // The first line end closes the text's last line and the second leaves a blank line before
      // the block.
      text += std::string(kCrLf) + kCrLf;
      text += UuEncodeBlock(a.name, a.data);
    }
    const TextPart part = MakeTextPart(text, m.charSet);
    out += part.headers + kCrLf + part.body;
    return out;
  }

  std::string boundary;
  // Only the text needs searching: the base64 alphabet has no underscore, so an attachment's data
  // cannot contain the boundary.
  do {
    boundary = "=_tunewright_" + RandomHex(24);
  } while (m.body.find(boundary) != std::string::npos);
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrLf + kCrLf;
  out += std::string("This is a multi-part message in MIME format.") + kCrLf;
  const TextPart part = MakeTextPart(m.body, m.charSet);
  // The line end after part.body belongs to the next boundary, not to the text.
  out += kCrLf + ("--" + boundary) + kCrLf + part.headers + kCrLf + part.body + kCrLf;
  for (const MailAttachment& a : m.attachments) {
    out += "--" + boundary + kCrLf;
    out += "Content-Type: " + ContentType(a.name) + "; " + NameParameter("name", a.name) + kCrLf;
    out += std::string("Content-Transfer-Encoding: base64") + kCrLf;
    out += "Content-Disposition: attachment; " + NameParameter("filename", a.name) + kCrLf + kCrLf;
    // The data brings its own final line end. An empty file adds nothing, and the blank line after
    // its headers still leaves the next boundary at the start of a line.
    out += Base64Encode(a.data);
  }
  out += "--" + boundary + "--" + kCrLf;
  return out;
}

}  // namespace tw
