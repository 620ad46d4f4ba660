// CKvxResourceGuard: while it lives, the framework's current resource handle is the class
// library's resource module (its ".loc" satellite when one was loaded).
#pragma once
#include "framework/fw_base.h"
#include "framework/fw_string.h"

// The class library's resource module, settled when it loaded.
HINSTANCE KvxGetResourceModule();

class CKvxResourceGuard {
 public:
  CKvxResourceGuard();
  ~CKvxResourceGuard();
  CKvxResourceGuard(const CKvxResourceGuard&) = delete;
  CKvxResourceGuard& operator=(const CKvxResourceGuard&) = delete;
  void Restore();

 private:
  HINSTANCE m_hSaved;
};

// A dialog or sheet run modal with the class library's resources; its DoModal's answer.
template <class Modal>
INT_PTR KvxDoModal(Modal& modal) {
  CKvxResourceGuard guard;
  return modal.DoModal();
}

// A string of the class library's resource module (empty when it has none of that id).
CString KvxLibraryString(UINT id);
