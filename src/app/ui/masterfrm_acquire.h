#pragma once
// The main window's ways of acquiring tunes: the import every road ends in, the requests of the
// command line, a second start and the browser plug-in, files dropped on the window and the local
// file dialog behind File > Open.
#include <memory>
#include <string>
#include <vector>

#include "acquire/localimport.h"
#include "acquire/requests.h"
#include "acquire/storeadapters.h"

namespace tw {

class TArchiveForm;
class TLibraryPanel;
class TMasterFrm;
class TMasterScans;

class TMasterAcquire {
 public:
  // Wires itself into frm: the request hook, the drop target and the File menu's entry. The library
  // panel and the player must exist already.
  explicit TMasterAcquire(TMasterFrm& frm);
  ~TMasterAcquire();
  TMasterAcquire(const TMasterAcquire&) = delete;
  TMasterAcquire& operator=(const TMasterAcquire&) = delete;

  TuneImporter& Importer() { return *importer_; }
  void ProcessCommand(const std::string& request, int index);
  // File > Open: the local file dialog, then the import of what it collected.
  void GetLocal2Click();

 private:
  ImportServices Services();
  ImportProgress Progress();
  RequestActions Actions();
  void Play(const std::vector<int32_t>& keys, bool fromPlugin);
  void SetBusy(bool busy);

  TMasterFrm& frm_;
  TLibraryPanel& lib_;
  std::unique_ptr<IMessageBox> box_;
  StoreImportTarget store_;
  ListsImportTarget lists_;
  TArchiveForm* archiveForm_ = nullptr;  // owned by the main window
  std::unique_ptr<TuneImporter> importer_;
  std::unique_ptr<RequestProcessor> requests_;
  std::unique_ptr<TMasterScans> scans_;
};

}  // namespace tw
