/*
 * Runs a short Python script over the message file and rebuilds its findings as a ParsedMail. The
 * script prints one line per value, a tag and then the bytes in hex, so spaces, newlines and zero
 * bytes in a value cannot break the line apart. ParseMail reads those pairs in order, turns the
 * hex back with FromHex and picks the field by the tag. Attachments and uuencoded blocks take two
 * lines, the name first and then the data, so their order matters.
 */
#pragma once
// Reads a received message back with python's email package (Debian's python3), as a mail reader
// would: decoded headers, the text, the MIME attachments and any uuencoded blocks in the text.
#include <string>
#include <utility>
#include <vector>

#include "smtp_server.h"

namespace tw::testing {

struct ParsedMail {
  std::string from, to, subject;
  std::string headerNames;  // every header name, comma-separated, in order
  std::string body;         // the text part, decoded
  std::vector<std::pair<std::string, std::string>> attachments;  // name, bytes
  std::vector<std::pair<std::string, std::string>> uuBlocks;     // decoded with binascii.a2b_uu
};

// Takes two digits per byte: "4d54" gives "MT". An odd last digit is dropped, and empty input
// gives an empty string.
inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

inline ParsedMail ParseMail(const std::string& emlPath) {
  // A header the message lacks arrives as the text "None", since str(None) is what gets encoded.
  // The slice at 10 skips "begin 644 ", leaving the file name.
  static const char* const kScript =
      "import sys, email, email.policy, binascii\n"
      "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"), policy=email.policy.default)\n"
      "def out(tag, v):\n"
      "    print(tag, (v if isinstance(v, bytes) else str(v).encode()).hex() or \"-\")\n"
      "out(\"from\", m[\"From\"]); out(\"to\", m[\"To\"]); out(\"subject\", m[\"Subject\"])\n"
      "out(\"keys\", \",\".join(m.keys()))\n"
      "for part in m.walk():\n"
      "    if part.is_multipart(): continue\n"
      "    name = part.get_filename()\n"
      "    if name:\n"
      "        out(\"attach\", name); out(\"data\", part.get_payload(decode=True))\n"
      "        continue\n"
      "    text = part.get_content()\n"
      "    out(\"body\", text)\n"
      "    lines = text.splitlines()\n"
      "    i = 0\n"
      "    while i < len(lines):\n"
      "        if lines[i].startswith(\"begin 644 \"):\n"
      "            name, data = lines[i][10:], b\"\"\n"
      "            i += 1\n"
      "            while lines[i] != \"end\":\n"
      "                data += binascii.a2b_uu(lines[i]); i += 1\n"
      "            out(\"uu\", name); out(\"data\", data)\n"
      "        i += 1\n";
  ParsedMail mail;
  std::istringstream in(RunPython(kScript, {emlPath}));
  std::string tag, hex, pendingName;
  bool pendingUu = false;
  // Extraction with >> skips whitespace and cannot yield an empty token, so the script writes "-"
  // for an empty value; otherwise the next tag would be read as its hex.
  while (in >> tag >> hex) {
    const std::string value = hex == "-" ? std::string() : FromHex(hex);
    if (tag == "from") mail.from = value;
    if (tag == "to") mail.to = value;
    if (tag == "subject") mail.subject = value;
    if (tag == "keys") mail.headerNames = value;
    if (tag == "body") mail.body = value;
    // Holds the name, and which list it belongs to, until the "data" line that follows.
    if (tag == "attach" || tag == "uu") {
      pendingName = value;
      pendingUu = tag == "uu";
    }
    if (tag == "data") (pendingUu ? mail.uuBlocks : mail.attachments).emplace_back(pendingName, value);
  }
  return mail;
}

}  // namespace tw::testing
