#pragma once
// What the scan dialogs need of the window system: a search on a worker thread while the dialog
// stays live, and today's date in the user's short form.
#include <QDate>
#include <atomic>
#include <functional>
#include <string>

#include "acquire/scans.h"

namespace tw {

// Runs the job on a worker thread; the calling thread handles its events and calls tick every
// 100 ms. While shuttingDown answers true the search is told to stop.
SearchRunner ThreadedSearchRunner(std::function<bool()> shuttingDown, std::atomic<bool>* stop);

// The date in the short form of the locale the environment names for dates (LC_ALL, LC_TIME, LANG).
std::string ScanDateText(const QDate& date);

}  // namespace tw
