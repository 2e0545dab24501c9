/*
 * Turns keys of stored tunes into mail rows, each with an exported file in the work folder, and
 * deletes those files again when the rows are cleared. AttachTunes reaches the store through
 * IMailTuneSource alone; StoreMailSource is the adapter over the database.
 */
#include "share/mailattach.h"

#include <unistd.h>

#include <charconv>

#include "platform/fileio.h"
#include "platform/text.h"
#include "share/titlenames.h"
#include "store/listpanel.h"
#include "store/tmydb.h"

namespace tw {

bool StoreMailSource::ReadByKey(TTuneRec& rec, int32_t key) const { return db_.ReadByKey(rec, key); }

// An exception derived from std::exception becomes false here, so one broken tune does not end the
// loop in AttachTunes.
bool StoreMailSource::ExportTune(int32_t key, const std::string& path) {
  try {
    return db_.ExportTune(key, path, false);
  } catch (const std::exception&) {
    return false;
  }
}

void ClearAttachments(std::vector<MailRow>& rows, const std::string& tempMailDir) {
  // The slash is needed because the comparison below is with the path part of a file name, ending
  // in its slash.
  std::string folder = tempMailDir;
  if (folder.empty() || folder.back() != '/') folder += '/';
  for (const MailRow& row : rows) {
    const std::string name = ExtractFileName(row.path);
    if (ExtractFilePath(row.path) == folder && !name.empty() && name != "." && name != "..") {
      ::unlink(row.path.c_str());
    }
  }
  rows.clear();
}

std::vector<MailRow> AttachTunes(const std::vector<std::string>& keys, IMailTuneSource& source,
                                 const AttachOptions& options) {
  std::vector<MailRow> rows;
  UniqueNames names;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (options.stop && options.stop()) continue;
    if (options.progress) options.progress(static_cast<int>(i + 1));
    const std::string text = Trim(keys[i]);
    int32_t key = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
    TTuneRec rec;
    // The number must fill the whole text: "12" passes, while "12x", an empty text or a value
    // beyond 32 bits is skipped.
    if (ec != std::errc() || end != text.data() + text.size() || !source.ReadByKey(rec, key)) continue;
    MailRow row;
    row.category = rec.CategoryName;
    row.artist = rec.FullName;
    row.title = rec.Title;
    row.duration = rec.DurationText;
    row.size = FormatNumberN(rec.FileSize, options.thousandsSeparator);
    row.path = JoinPath(options.tempMailDir, names.Next(TitleToFileName(rec.Title), ".mid"));
    ::unlink(row.path.c_str());  // a failed export must not leave an older file of that name to be sent
    source.ExportTune(key, row.path);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tw
