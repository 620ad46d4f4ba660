// vwMetafile: Windows metafiles (with or without the placeable header) and enhanced metafiles
// in a static control that scales the picture to its size.
#include <vector>

#include "KvxPath.h"
#include "vw_frame.h"
#include "wmf_header.h"

const VwTraits g_vwTraits = {nullptr, VwTraits::kBoldGuiFont, false, false, true, VwTraits::kPaintWhenMessage, 24, true};

namespace {

// The Windows metafile of the file as an enhanced metafile; null when it cannot be read.
HENHMETAFILE ReadWindowsMetafile(const char* path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  HENHMETAFILE result = nullptr;
  LARGE_INTEGER size = {};
  unsigned char head[vwmeta::kPlaceableSize] = {};
  DWORD read = 0;
  if (::GetFileSizeEx(file, &size) && ::ReadFile(file, head, sizeof head, &read, nullptr)) {
    const std::size_t start = vwmeta::MetafileStart(head, read);
    unsigned char header[vwmeta::kMetaHeaderSize] = {};
    LARGE_INTEGER at = {};
    at.QuadPart = static_cast<LONGLONG>(start);
    DWORD got = 0;
    if (::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::ReadFile(file, header, sizeof header, &got, nullptr)) {
      const std::uint64_t left = static_cast<std::uint64_t>(size.QuadPart) - start;
      const std::uint64_t bytes = vwmeta::MetafileBytes(header, got, left);
      if (bytes > 0 && bytes <= 0x7FFFFFFF) {
        std::vector<BYTE> block(static_cast<std::size_t>(bytes), 0);
        DWORD all = 0;
        if (::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
            ::ReadFile(file, block.data(), static_cast<DWORD>(bytes), &all, nullptr) && all == bytes)
          result = ::SetWinMetaFileBits(static_cast<UINT>(bytes), block.data(), nullptr, nullptr);
      }
    }
  }
  ::CloseHandle(file);
  return result;
}

class CMetafileFrame : public CFileViewFrame {
 protected:
  BOOL CreateView() override {
    return m_picture.Create(nullptr, WS_CHILD | WS_VISIBLE | SS_ENHMETAFILE, RECT{}, this, IDC_VW_VIEW);
  }
  CWnd* View() override { return &m_picture; }
  void OnViewCreated() override { LoadMetafilePicture(); }

  void LoadMetafilePicture() {
    VwRecord& record = VwSettings();
    CKvxPath path(record.path);
    const CString extension = path.FindExtension();
    HENHMETAFILE picture = nullptr;
    if (extension.CompareNoCase(".wmf") == 0) picture = ReadWindowsMetafile(record.path);
    else if (extension.CompareNoCase(".emf") == 0) picture = ::GetEnhMetaFileA(record.path);
    if (picture) {
      m_picture.SendMessage(STM_SETIMAGE, IMAGE_ENHMETAFILE, reinterpret_cast<LPARAM>(picture));
      return;
    }
    m_picture.ShowWindow(SW_HIDE);
    record.message = VwLoadString(IDS_VW_CANNOT_SHOW);
  }

  void PlaceView(int cx, int cy) override {
    CFileViewFrame::PlaceView(cx, cy);
    ::InvalidateRect(m_picture.GetSafeHwnd(), nullptr, TRUE);
    ::UpdateWindow(m_picture.GetSafeHwnd());
  }

  void OnDestroy() {
    auto picture = reinterpret_cast<HENHMETAFILE>(m_picture.SendMessage(STM_GETIMAGE, IMAGE_ENHMETAFILE, 0));
    if (picture) ::DeleteEnhMetaFile(picture);
    Default();
  }

 private:
  CStatic m_picture;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMetafileFrame, CFileViewFrame)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileViewFrame* NewFrame() { return new CMetafileFrame; }

}  // namespace

VW_PLUGIN_ENTRY(NewFrame)
