// The thread's last error code.
#include "platform/win_types.h"

#include "win32.h"

namespace win {

DWORD GetLastError() { return static_cast<DWORD>(::GetLastError()); }
void SetLastError(DWORD code) { ::SetLastError(code); }

}  // namespace win
