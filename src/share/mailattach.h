#pragma once
// Attaching stored tunes to the mail window: each tune is exported into the mail work folder under a
// name made from its title, unique within the folder's attachments, and becomes one row.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "share/mailcompose.h"
#include "store/records.h"

namespace tw {

class TMyDB;

// What attaching needs of the tune store.
class IMailTuneSource {
 public:
  virtual ~IMailTuneSource() = default;
  virtual bool ReadByKey(TTuneRec& rec, int32_t key) const = 0;
  // Writes the tune's MIDI file to path; false when it could not.
  virtual bool ExportTune(int32_t key, const std::string& path) = 0;
};

class StoreMailSource : public IMailTuneSource {
 public:
  explicit StoreMailSource(TMyDB& db) : db_(db) {}
  bool ReadByKey(TTuneRec& rec, int32_t key) const override;
  bool ExportTune(int32_t key, const std::string& path) override;

 private:
  TMyDB& db_;
};

// Deletes the rows' work files and empties the list. A path outside the work folder (or in a folder
// below it) is never deleted: the rows only ever name files made there.
void ClearAttachments(std::vector<MailRow>& rows, const std::string& tempMailDir);

struct AttachOptions {
  std::string tempMailDir;
  std::string thousandsSeparator = ",";
  std::function<bool()> stop;                      // shutting down or window closed: keys are skipped
  std::function<void(int position)> progress;      // 1, 2, ... per key
};

// Rows for the keys (decimal texts, trimmed), in their order. A key the store cannot read gets no
// row; a tune whose export fails keeps its row, and the send reports its file.
std::vector<MailRow> AttachTunes(const std::vector<std::string>& keys, IMailTuneSource& source,
                                 const AttachOptions& options);

}  // namespace tw
