// The store's side of the views: the rows of a tune in the all-tunes grid and in its category's
// grid, and the bulk load of both at start-up.
#include "store/tmydb.h"

#include <algorithm>
#include <thread>
#include <vector>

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

void TMyDB::DecodeSlots(const std::vector<int32_t>& slots, std::vector<TTuneRec>& recs) const {
  constexpr size_t kPerThread = 2048;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::min({slots.size() / kPerThread, cores, size_t{8}});
  const auto decode = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) ReadRec(recs[i], slots[i]);
  };
  if (parts <= 1) return decode(0, slots.size());
  const size_t step = (slots.size() + parts - 1) / parts;
  std::vector<std::thread> threads;
  for (size_t begin = step; begin < slots.size(); begin += step)
    threads.emplace_back(decode, begin, std::min(slots.size(), begin + step));
  decode(0, step);
  for (auto& t : threads) t.join();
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
    int row = 0;
    for (int32_t slot = 1; slot <= slotCount_; ++slot) {
      if (SlotLive(slot)) slots.push_back(slot);
      if (slots.size() < kBatch && slot < slotCount_) continue;
      recs.resize(slots.size());
      DecodeSlots(slots, recs);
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
