// A plug-in that claims MIDI files, as the conflicting plug-ins of other programs do: it exports the
// description function, and its read-only data holds a table of a real plug-in's size beside the
// description, so that finding the description means reading through data.
#include <cstddef>

constexpr std::size_t kTableBytes = 200000;

struct Table {
  char bytes[kTableBytes];
};

namespace {

// Short strings of letters, as a plug-in's messages and names would be.
constexpr Table MakeTable() {
  Table t{};
  for (std::size_t i = 0; i < kTableBytes; ++i)
    t.bytes[i] = i % 61 == 60 ? '\0' : static_cast<char>('a' + i % 26);
  return t;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) extern const Table kBenchPluginTable;
const Table kBenchPluginTable = MakeTable();

__attribute__((visibility("default"))) const char* NP_GetMIMEDescription() {
  return "audio/midi:mid,midi:MIDI file;audio/x-rmid:rmi:RMI file";
}

__attribute__((visibility("default"))) char BenchPluginTableByte(std::size_t at) {
  return kBenchPluginTable.bytes[at % kTableBytes];
}
}
