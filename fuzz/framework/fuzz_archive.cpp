// The framework's archive reader over arbitrary bytes: strings, counts, collections and
// objects of a requested class must end in an archive exception or a value, never in a read
// past the input. Input: a selector byte, then the archive's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/framework_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<BYTE> bytes(data + 1, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096);
  try {
    switch (data[0] % 8) {
      case 0: {
        CString s;
        ar >> s;
        break;
      }
      case 1: {
        CStringArray a;
        a.Serialize(ar);
        break;
      }
      case 2: {
        CStringList l;
        l.Serialize(ar);
        break;
      }
      case 3: {
        CDWordArray a;
        a.Serialize(ar);
        break;
      }
      case 4: {
        CWordArray a;
        a.Serialize(ar);
        break;
      }
      case 5: {
        CMapStringToString m;
        m.Serialize(ar);
        break;
      }
      case 6: {
        // Only classes derived from the requested one are made, so nothing nests.
        CObject* o = ar.ReadObject(RUNTIME_CLASS(CStringArray));
        delete o;
        break;
      }
      default: {
        DWORD n = ar.ReadCount();
        CByteArray b;
        ar.CheckCount(n, 1);
        b.SetSize(n);
        if (n) ar.Read(b.GetData(), n);
        break;
      }
    }
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
