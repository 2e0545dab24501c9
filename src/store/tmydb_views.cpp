// The store's side of the views: the rows of a tune in the all-tunes grid and in its category's
// grid, and the bulk load of both at start-up.
#include "store/tmydb.h"

#include <vector>

#include "platform/slices.h"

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

void TMyDB::DecodeSlots(const std::vector<int32_t>& slots, std::vector<TTuneRec>& recs,
                        std::vector<std::vector<uint8_t>>& runs) const {
  // Each slice reads its slots' run of the record file at once; the deleted slots among them are
  // read and passed over. A slice keeps its buffer from batch to batch: a fresh one each time cost
  // more in zeroed pages than the decoding.
  constexpr size_t kPerThread = 2048;
  const size_t parts = SlicesFor(slots.size(), kPerThread);
  if (runs.size() < parts) runs.resize(parts);
  ForSlices(parts, slots.size(), [&](size_t slice, size_t begin, size_t end) {
    if (begin >= end) return;
    const int32_t first = slots[begin];
    const size_t count = static_cast<size_t>(slots[end - 1] - first + 1);
    std::vector<uint8_t>& run = runs[slice];
    if (run.size() < count * kTuneRecSize) run.resize(count * kTuneRecSize);
    ReadSlots(first, count, run.data());
    for (size_t i = begin; i < end; ++i)
      Decode(run.data() + static_cast<size_t>(slots[i] - first) * kTuneRecSize, recs[i]);
  });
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
    // In batches: the records of a batch are decoded, and its rows made, on several threads; the
    // bar counts the rows filled, so deleted slots cannot run it past its maximum early.
    constexpr size_t kBatch = 8192;
    std::vector<int32_t> slots;
    slots.reserve(kBatch);
    std::vector<TTuneRec> recs;
    std::vector<std::vector<uint8_t>> runs;
    int row = 0;
    for (int32_t slot = 1; slot <= slotCount_; ++slot) {
      if (SlotLive(slot)) slots.push_back(slot);
      if (slots.size() < kBatch && slot < slotCount_) continue;
      recs.resize(slots.size());
      DecodeSlots(slots, recs, runs);
      if (MainWindow) MainWindow->MainGrid().FillRows(recs, row + 1);
      for (const TTuneRec& rec : recs) AddToCategoryGrid(rec, true);
      row += static_cast<int>(recs.size());
      slots.clear();
      if (MainWindow) MainWindow->SetProgressPosition(row);
    }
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
