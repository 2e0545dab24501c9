// The store's side of the views: the rows of a tune in the all-tunes grid and in its category's
// grid, and the bulk load of both at start-up.
#include "store/tmydb.h"

namespace tw {

void TMyDB::AddToCategoryGrid(const TTuneRec& rec, bool batch) {
  ITuneGrid* grid = CatList ? CatList->GridOfKey(rec.CategoryKey) : nullptr;
  if (!grid) return;
  grid->AddTuneRow(rec, !batch);
  if (!batch) CatList->UpdatePanelOfKey(rec.CategoryKey);
}

void TMyDB::UpdateInCategoryGrid(const TTuneRec& rec, bool batch) {
  ITuneGrid* grid = CatList ? CatList->GridOfKey(rec.CategoryKey) : nullptr;
  if (!grid) return;
  grid->UpdateRowByKey(rec, !batch);
  if (!batch) CatList->UpdatePanelOfKey(rec.CategoryKey);
}

void TMyDB::RemoveFromCategoryGrid(const TTuneRec& rec) {
  ITuneGrid* grid = CatList ? CatList->GridOfKey(rec.CategoryKey) : nullptr;
  if (!grid) return;
  grid->DeleteRowByKey(rec.TuneKey);
  CatList->UpdatePanelOfKey(rec.CategoryKey);
}

void TMyDB::UpdateInMainGrid(const TTuneRec& rec, bool batch) {
  if (MainWindow) MainWindow->MainGrid().UpdateRowByKey(rec, !batch);
}

void TMyDB::RemoveFromMainGrid(const TTuneRec& rec) {
  if (MainWindow) MainWindow->MainGrid().DeleteRowByKey(rec.TuneKey);
}

void TMyDB::SetStatus(const std::string& text) {
  if (MainWindow) MainWindow->ShowStatus(text);
}

void TMyDB::EndProgress() {
  if (!MainWindow) return;
  MainWindow->SetProgressPosition(0);
  MainWindow->SetProgressVisible(false);
}

void TMyDB::LoadViews() {
  if (slotCount_ == 0) return;
  const int32_t live = LiveCount();
  if (MainWindow) {
    MainWindow->SetStatusBold(true);
    SetStatus("Loading database...");
    MainWindow->MainGrid().SetRowCount(live + 1);
  }
  try {
    if (CatList) CatList->BeginUpdateAll();
    if (MainWindow) {
      MainWindow->SetProgressRange(0, live);
      MainWindow->SetProgressPosition(0);
      MainWindow->SetProgressVisible(true);
    }
    int row = 0;
    TTuneRec rec;
    for (int32_t slot = 1; slot <= slotCount_; ++slot) {
      if (SlotLive(slot)) {
        ReadRec(rec, slot);
        if (MainWindow) MainWindow->MainGrid().FillRow(rec, ++row);
        AddToCategoryGrid(rec, true);
      }
      // The bar counts the rows filled, so deleted slots cannot run it past its maximum early.
      if (slot % 20 == 0 && MainWindow) MainWindow->SetProgressPosition(row);
    }
    if (MainWindow) MainWindow->SetProgressPosition(live);
    if (CatList) CatList->EndUpdateAll();
  } catch (...) {
    SetStatus("Done");
    EndProgress();
    throw;
  }
  SetStatus("Done");
  EndProgress();
}

}  // namespace tw
