// A minimal engine for the frame's tests. Its "archive" is a text file with one entry a line:
//   <name> <size> [E]      an entry of that size (E: encrypted)
//   @phase <n>             a progress phase value set before the next entry
// Extraction writes <size> bytes of 'x' for each wanted entry, in three progress steps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.h"

#ifndef ZK_TEST_FAMILY
#define ZK_TEST_FAMILY A
#endif

namespace {

struct Line {
  std::string name;
  std::uint32_t size = 0;
  bool encrypted = false;
  int phase = 0;
  bool dry = false;
};

std::vector<Line> ReadLines(const char* winPath) {
  std::vector<Line> lines;
  win::HANDLE h = frame::ArcOpenFile(winPath, "r");
  if (!frame::IsOpenHandle(h)) return lines;
  std::string text;
  char buf[4096];
  for (;;) {
    std::int32_t n = frame::ArcReadFile(buf, sizeof buf, h);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  frame::ArcCloseFile(h);
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream r(row);
    Line l;
    if (!(r >> l.name)) continue;
    if (l.name == "@dry") {
      l.dry = true;
      l.name.clear();
    } else if (l.name == "@phase") {
      r >> l.phase;
      l.name.clear();
    } else {
      r >> l.size;
      std::string flag;
      l.encrypted = (r >> flag) && flag == "E";
    }
    lines.push_back(l);
  }
  return lines;
}

void BuildList(ArcFileList* list, FileMaskList* masks) {
  frame::SetStatus(0);
  for (const Line& l : ReadLines(frame::Arc().archivePath)) {
    if (l.name.empty() || !frame::MatchFileMaskList(l.name.c_str(), masks)) continue;
    ArcEntryRecord* r = frame::AppendEntryRecord(list);
    if (!r) return;
    r->isEntry = 1;
    std::snprintf(r->name, sizeof r->name, "%s", l.name.c_str());
    r->size = l.size;
    r->packedSize = l.size / 2;
    r->encrypted = l.encrypted ? 1 : 0;
    r->version = 20;
    r->blockType = 0x74;
    r->dosStamp = (((2001 - 1980) << 9 | 2 << 5 | 3) << 16) | (4 << 11 | 5 << 5 | 6);
  }
}

void Extract(FileMaskList* masks) {
  frame::SetStatus(0);
  bool dry = false;
  for (const Line& l : ReadLines(frame::Arc().archivePath)) {
    if (l.dry) {
      dry = true;
      continue;
    }
    if (l.phase) {
      frame::SetProgressPhase(l.phase);
      continue;
    }
    if (l.name.empty() || !frame::MatchFileMaskList(l.name.c_str(), masks)) continue;
    char out[frame::kPathSize];
    if (!frame::BuildOutputPath(l.name.c_str(), out)) return;
    frame::ReportFileName(l.name.c_str(), out);
    if (dry) continue;
    ArcEntryRecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "%s", l.name.c_str());
    rec.size = l.size;
    int answer = frame::ConfirmReplaceFile(&rec, out);
    if (answer == 2) {
      frame::SetStatus(frame::kStatusCancelled);
      return;
    }
    if (answer == 1) continue;
    if (l.encrypted && !frame::EnsurePassword(l.name.c_str())) continue;
    win::HANDLE h;
    if (!frame::CreateOutputFile(&h, out)) return;
    frame::StartProgressItem();
    std::string data(l.size, 'x');
    std::uint32_t step = l.size / 3 + 1, done = 0;
    bool first = true;
    while (first || done < l.size) {
      first = false;
      std::uint32_t n = std::min(step, l.size - done);
      frame::ArcWriteFile(data.data() + done, n, h);
      done += n;
      if (!frame::ReportProgress(done, l.size)) {
        frame::ArcCloseFile(h);
        frame::ArcDeleteFile(out);
        return;
      }
    }
    frame::ArcCloseFile(h);
  }
}

}  // namespace

#define ZK_FAMILY_A 1
#define ZK_FAMILY_B 2
#define ZK_FAMILY_C 3
#define ZK_CAT(a, b) a##b
#define ZK_FAMILY_ID(f) ZK_CAT(ZK_FAMILY_, f)

const frame::EngineDef frame::kEngine = {
    .name = "frame test engine",
    .family = frame::Family::ZK_TEST_FAMILY,
#if ZK_FAMILY_ID(ZK_TEST_FAMILY) == ZK_FAMILY_A
    .versionCount = 2,
    .versions = {20, 15},
    .desc = {{{2047, 20, 2, 64, 1024, 7, 20, 64, 0, 1}}, {{2047, 15, 1, 32, 32, 5, 15, 32, 0, 1}}},
    .defaults = {{{2047, 20, 2, 64, 1024, 7, 20, 64, 0, 1}},
                 {{2047, 15, 1, 32, 32, 5, 15, 32, 0, 1}}},
    .descFromArchive = true,
    .arcerDescResult = 0,
#elif ZK_FAMILY_ID(ZK_TEST_FAMILY) == ZK_FAMILY_B
    .versionCount = 2,
    .versions = {20, 10},
    .desc = {{{2047, 20, 2, 32, 32, 7, 20, 32, 0, 1}}, {{2047, 10, 1, 32, 32, 5, 10, 32, 0, 1}}},
    .defaults = {{{2047, 20, 2, 32, 32, 7, 20, 32, 0, 1}},
                 {{2047, 10, 1, 32, 32, 5, 10, 32, 0, 1}}},
    .descFromArchive = false,
    .arcerDescResult = 0,
#else
    .versionCount = 1,
    .versions = {25, 0},
    .desc = {{{271, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .defaults = {{{271, 25, 1, 8, 8, 1, 25, 8, 0, 1}}, {}},
    .descFromArchive = false,
    .arcerDescResult = 25,
#endif
    .buildEntryList = BuildList,
    .extract = Extract,
};
