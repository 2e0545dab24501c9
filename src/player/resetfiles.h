#pragma once
// The synthesizer reset files played before each title: a General MIDI System On and a GS reset, each
// a one-track Standard MIDI File, and which of them the "Reset before play" choice plays in which order.
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The bytes of the program resources "GMRESET" (49 bytes) and "GSRESET" (82 bytes).
std::string_view GMResetBytes();
std::string_view GSResetBytes();

// The file names the resets are written to in the trash folder while they play.
inline constexpr char kGMResetFileName[] = "M.dat";
inline constexpr char kGSResetFileName[] = "S.dat";

// The five items of the "Reset before play" menu; exactly one is checked.
enum class ResetChoice { GMThenGS, GSThenGM, GMOnly, GSOnly, None };

// The reset files played for a choice, in order (file names as above).
std::vector<std::string> ResetOrder(ResetChoice choice);

}  // namespace tw
