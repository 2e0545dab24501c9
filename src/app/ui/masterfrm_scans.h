#pragma once
// The main window's scans: the system scan (File menu, the "Scan system" button and the first-run
// offer) and the drive scan (File menu and the "Scan drive" button).
#include <string>

#include "acquire/scans.h"

class QObject;

namespace tw {

class TDriveScanFrm;
class TMasterFrm;
class TScanStatus;
class TuneImporter;
class IImportLists;

class TMasterScans {
 public:
  // Wires the menu items after File > Open, the buttons and the first-run offer.
  TMasterScans(TMasterFrm& frm, TuneImporter& importer, IImportLists& lists);

  // sender: the menu item or button (for context help); null for the first-run offer.
  void ScansystemforMIDIfiles1Click(QObject* sender);
  void ScanadriveforMIDIfiles1Click(QObject* sender);

 private:
  ScanServices Services(ScanStops& stops);
  void ImportSystemScan(TScanStatus& form, bool checkDuplicates);
  void ImportDriveScan(TDriveScanFrm& form, const std::string& directory, bool checkDuplicates,
                       const ScanEntries& entries);

  TMasterFrm& frm_;
  TuneImporter& importer_;
  IImportLists& lists_;
};

}  // namespace tw
