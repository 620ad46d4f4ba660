// Add lists of the writers and the solid file order.
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_codepage.h"

namespace frame {

namespace {

struct KeyRule {
  const char* ext;
  const char* key;
};

// Text, source and document files: ".3" + n x "1"; HTM and HTML share one key.
const char* const kTextGroup[] = {".TXT", ".ME",  ".1ST", ".DIZ", ".BAT", ".CMD", ".LOG",
                                  ".INI", ".C",   ".CPP", ".CXX", ".H",   ".HPP", ".HXX",
                                  ".PAS", ".DPR", ".BAS", ".ASM", ".RC",  ".BAK", ".HTM",
                                  ".WRI", ".RTF", ".DOC", ".BMP", ".ICO"};
// Programs, libraries and binaries: "." + n x "2".
const char* const kBinaryGroup[] = {".TPU", ".TPP", ".TPW", ".DCU", ".LIB", ".OBJ", ".EXE",
                                    ".SCR", ".DLL", ".BPL", ".OCX", ".CPL", ".VXD", ".386",
                                    ".DRV", ".VBX", ".COM", ".SYS", ".BIN"};
const KeyRule kPackedGroup[] = {
    {".PDF", ".ZZZ2"},   {".ZZL", ".ZZZ3"},   {".ARC", ".ZZZ4"},   {".ZOO", ".ZZZ5"},
    {".GIF", ".ZZZ6"},   {".TIF", ".ZZZ7"},   {".LZH", ".ZZZZ1"},  {".ARJ", ".ZZZZ2"},
    {".CAB", ".ZZZZ3"},  {".GZ", ".ZZZZ4"},   {".TGZ", ".ZZZZ5"},  {".UC2", ".ZZZZ6"},
    {".ZIP", ".ZZZZ7"},  {".RAR", ".ZZZZ8"},  {".ACE", ".ZZZZ9"},  {".LHX", ".ZZZZZ1"},
    {".JPG", ".ZZZZZ2"}, {".JPEG", ".ZZZZZ3"}};

std::string SortKey(const std::string& ext) {
  if (ext == ".HTML") return SortKey(".HTM");
  int n = 1;
  for (const char* e : kTextGroup) {
    if (ext == e) return ".3" + std::string(static_cast<std::size_t>(n), '1');
    ++n;
  }
  n = 1;
  for (const char* e : kBinaryGroup) {
    if (ext == e) return "." + std::string(static_cast<std::size_t>(n), '2');
    ++n;
  }
  if (ext == ".HLP") return "ZZ" + ext;
  if (ext.size() == 4 && ext[3] == '_') return ".ZZZ1";
  for (const KeyRule& r : kPackedGroup)
    if (ext == r.ext) return r.key;
  return "Z" + ext;
}

// Unsigned byte comparison of two texts.
int CompareBytes(const std::string& a, const std::string& b) {
  int r = std::strcmp(a.c_str(), b.c_str());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int QsortSolidOrder(const void* a, const void* b) {
  return CompareSolidOrder(static_cast<const AddListNode* const*>(a),
                           static_cast<const AddListNode* const*>(b));
}

void CopyField(char* out, const char* text) {
  std::size_t n = strnlen(text, 255);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

AddList* InitAddList(AddList* list) {
  if (list) {
    list->count = 0;
    list->head = list->tail = nullptr;
  }
  return list;
}

int AppendAddListNode(const char* paths, AddList* list) {
  if (!paths || !list) return 0;
  if (strnlen(paths, 256) == 256 || strnlen(paths + 256, 256) == 256) {
    SetStatus(kStatusCannotCreate);
    return 0;
  }
  auto* node = static_cast<AddListNode*>(std::calloc(1, sizeof(AddListNode)));
  if (!node) {
    SetStatus(kStatusNoMemory);
    return 0;
  }
  CopyField(node->sourcePath, paths);
  CopyField(node->storedName, paths + 256);
  if (!list->head)
    list->head = node;
  else
    list->tail->next = node;
  list->tail = node;
  ++list->count;
  return 1;
}

AddList* FreeAddList(AddList* list) {
  if (!list) return nullptr;
  AddListNode* n = list->head;
  while (n) {
    AddListNode* next = n->next;
    std::free(n);
    n = next;
  }
  list->count = 0;
  list->head = list->tail = nullptr;
  return nullptr;
}

int CompareSolidOrder(const AddListNode* const* a, const AddListNode* const* b) {
  char pa[sizeof(AddListNode::sourcePath) + 1], pb[sizeof(AddListNode::sourcePath) + 1];
  CopyField(pa, (*a)->sourcePath);
  CopyField(pb, (*b)->sourcePath);
  win::CharUpperA(pa);
  win::CharUpperA(pb);
  char nameA[kPathSize], extA[kPathSize], nameB[kPathSize], extB[kPathSize];
  SplitPath(pa, nullptr, nullptr, nameA, extA);
  SplitPath(pb, nullptr, nullptr, nameB, extB);
  if (!extA[0] && !extB[0]) return 0;
  std::string keyA = SortKey(extA), keyB = SortKey(extB);
  int r = CompareBytes(keyA, keyB);
  if (r != 0) return r;
  return CompareBytes(nameA + keyA, nameB + keyB);
}

void SortAddList(AddList* list) {
  if (!list || list->count < 3) return;
  auto** nodes = static_cast<AddListNode**>(
      std::calloc(static_cast<std::size_t>(list->count), sizeof(AddListNode*)));
  if (!nodes) return;
  std::size_t n = 0;
  for (AddListNode* p = list->head; p && n < static_cast<std::size_t>(list->count); p = p->next)
    nodes[n++] = p;
  for (std::size_t i = 0; i < n; ++i) nodes[i]->next = nullptr;
  std::qsort(nodes, n, sizeof(AddListNode*), QsortSolidOrder);
  list->head = nodes[0];
  for (std::size_t i = 1; i < n; ++i) nodes[i - 1]->next = nodes[i];
  list->tail = nodes[n - 1];
  std::free(nodes);
}

bool MaskListToNameList(const FileMaskList* masks, AddList* list, const char* base) {
  if (!masks || !list) return false;
  std::size_t cut = (base ? std::strlen(base) : 0) + 1;
  for (const FileMaskNode* node = masks->first; node; node = node->next) {
    char path[kPathSize];
    if (!MaskNodePath(node, path) || std::strlen(path) > 255) {
      SetStatus(kStatusCannotCreate);
      return false;
    }
    char pair[512] = {};
    std::strcpy(pair, path);
    std::size_t len = std::strlen(path);
    if (cut < len) std::strcpy(pair + 256, path + cut);
    if (!AppendAddListNode(pair, list)) return false;
  }
  return true;
}

}  // namespace frame
