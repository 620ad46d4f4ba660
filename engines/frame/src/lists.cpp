// Entry lists and the archive summary.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/win_codepage.h"

namespace frame {

namespace {

// What AppendEntryRecord keeps behind each record it makes.
struct EntryMarks {
  bool nameCut;
};

EntryMarks* MarksOf(const ArcEntryRecord* r) {
  return reinterpret_cast<EntryMarks*>(reinterpret_cast<std::uintptr_t>(r) + sizeof(ArcEntryRecord));
}

static_assert(sizeof(ArcEntryRecord) % alignof(EntryMarks) == 0);

}  // namespace

ArcEntryRecord* AppendEntryRecord(ArcFileList* list) {
  if (!list) return nullptr;
  auto* r = static_cast<ArcEntryRecord*>(std::calloc(1, sizeof(ArcEntryRecord) + sizeof(EntryMarks)));
  if (!r) {
    SetStatus(kStatusNoMemory);
    return nullptr;
  }
  if (!list->first)
    list->first = r;
  else
    list->last->next = r;
  list->last = r;
  ++list->count;
  return r;
}

void SetEntryName(ArcEntryRecord* r, const char* name, std::size_t length) {
  std::size_t n = std::min(length, kMaxName);
  std::memcpy(r->name, name, n);
  r->name[n] = '\0';
  MarksOf(r)->nameCut = length > kMaxName;
}

bool EntryNameCut(const ArcEntryRecord* r) { return MarksOf(r)->nameCut; }

char* BuildEntryOutputPath(const ArcEntryRecord* r, char* out) {
  if (EntryNameCut(r)) {
    if (out) out[0] = '\0';
    SetStatus(kStatusCannotCreate);
    return nullptr;
  }
  return BuildOutputPath(r->name, out);
}

namespace {

std::set<std::string>& NamesNotHeld() {
  static std::set<std::string> names;
  return names;
}

// One form for a name however an engine separates it: '\\', without a folder's trailing one.
std::string NameKey(const char* name) {
  std::string key = name ? name : "";
  for (char& c : key)
    if (c == '/') c = '\\';
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

}  // namespace

void NoteNameNotHeld(const char* ansiName) { NamesNotHeld().insert(NameKey(ansiName)); }

bool NameNotHeld(const char* ansiName) {
  return !NamesNotHeld().empty() && NamesNotHeld().count(NameKey(ansiName)) > 0;
}

void ForgetNamesNotHeld() { NamesNotHeld().clear(); }

std::string OemNameToAnsi(const char* oem, std::size_t length) {
  if (length == 0) return std::string();
  // Through UTF-16 without look-alikes: a character ANSI lacks is a '?' on every system.
  const int n = static_cast<int>(std::min<std::size_t>(length, 0x7FFFFFFF));
  std::vector<win::WCHAR> wide(static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  int wn = win::MultiByteToWideChar(win::CP_OEMCP, 0, oem, n, wide.data(), n);
  win::BOOL lost = win::FALSE;
  int an = wn > 0 ? win::WideCharToMultiByte(win::CP_ACP, win::WC_NO_BEST_FIT_CHARS, wide.data(), wn, out.data(),
                                             n, nullptr, &lost)
                  : 0;
  out[an > 0 ? an : 0] = '\0';
  out.resize(std::strlen(out.c_str()));
  if (an != n || lost) NoteNameNotHeld(out.c_str());
  return out;
}

void FreeEntryList(ArcFileList* list) {
  if (!list) return;
  ArcEntryRecord* r = list->first;
  while (r) {
    ArcEntryRecord* next = r->next;
    std::free(r->extra);
    std::free(r->comment);
    std::free(r);
    r = next;
  }
  list->count = 0;
  list->first = list->last = nullptr;
}

std::int32_t MapHostOs(std::int32_t rarHost) {
  switch (rarHost) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 5;
    case 4: return 6;
    case 5: return 16;
    default: return 1;
  }
}

std::int32_t ExtraInfoRatio(std::uint32_t packed, std::uint32_t unpacked) {
  while (packed > 0x13FFFFFu) {
    packed >>= 1;
    unpacked >>= 1;
  }
  // A large packed total over a tiny unpacked one can halve the divisor to 0.
  if (unpacked == 0) return 0;
  return static_cast<std::int32_t>(packed * 100u / unpacked);
}

void BuildExtraInfo(ArcFileList* list) {
  ArcState& a = Arc();
  std::int32_t* w = a.summary.word;
  std::memset(w, 0, sizeof a.summary);
  w[0] = 4;
  w[7] = a.solid ? 1 : 0;
  w[3] = 64;
  w[9] = list ? list->count : 0;
  std::uint32_t packed = 0, unpacked = 0;
  std::int32_t highest = 0;
  for (ArcEntryRecord* r = list ? list->first : nullptr; r; r = r->next) {
    packed += r->packedSize;
    unpacked += r->size;
    if (r->encrypted) w[6] = 1;
    if (r->commentLength > 0) w[4] = 2;
    r->hostOs = MapHostOs(r->hostOs);
    w[8] = r->hostOs;
    w[1] = std::max(w[1], r->version / 10);
    w[2] = std::max(w[2], r->version % 10);
    if (Def().entryDictionaryKb) w[3] = std::max(w[3], Def().entryDictionaryKb(r));
    highest = std::max(highest, r->version);
  }
  if (a.mainComment || a.mainCommentLength > 0) w[4] |= 1;
  w[5] = a.recoveryFound ? 1 : 0;
  if (highest == 15) {
    w[0] = 5;
    w[3] = 64;
  }
  w[10] = static_cast<std::int32_t>(packed);
  w[11] = static_cast<std::int32_t>(unpacked);
  w[12] = ExtraInfoRatio(packed, unpacked);
}

}  // namespace frame
