// Request texts come from other processes and the command line: any bytes must parse to one form
// without a crash, and the forms keep their promises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "acquire/requests.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string request(reinterpret_cast<const char*>(data), size);
  const tw::ParsedRequest p = tw::ParseRequest(request);
  switch (p.form) {
    case tw::RequestForm::Plugin:
      // A plug-in request always names a file and a source URL, and files it under the URL.
      if (p.file.empty() || p.origin.empty() || p.origin != tw::Trim(p.origin)) std::abort();
      if (request.find(p.file) != 2) std::abort();
      break;
    case tw::RequestForm::Play:
    case tw::RequestForm::Add:
    case tw::RequestForm::Mail:
      // The path is the rest of the line, untouched, and it is its own origin.
      if (p.origin != p.file) std::abort();
      if (request.front() == '/' ? p.file != request : p.file != request.substr(1)) std::abort();
      break;
    case tw::RequestForm::Minimise:
      if (tw::Trim(request) != "X") std::abort();
      break;
    case tw::RequestForm::Ignored:
      break;
  }
  const std::string name = tw::ExtractUrlName(request);
  if (name.size() > request.size() || request.compare(request.size() - name.size(), name.size(), name) != 0) {
    std::abort();
  }
  return 0;
}
