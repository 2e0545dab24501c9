/*
 * Maps a button to the modal result it answers with; mbHelp, and a value outside the enum, give
 * mrNone, which is no answer.
 */
#include "platform/messagebox.h"

namespace tw {

int ModalResultOf(MsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
  }
  return mrNone;
}

}  // namespace tw
