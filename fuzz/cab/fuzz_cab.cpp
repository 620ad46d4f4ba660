// The cabinet reader over arbitrary bytes (as a cabinet and its next cabinet in a set), the
// MSZIP, Quantum and LZX decoders over arbitrary frames, the encoders' round trips, and sets
// of cabinets written with a small maximum size and read back, all in memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cab_codecs.h"
#include "cab_encoders.h"
#include "cab_reader.h"
#include "cab_writer.h"

namespace {

const std::uint8_t* g_data;
std::uint32_t g_size;
// A second "MSCF" in the input starts the cabinet that every other name opens.
const std::uint8_t* g_next;
std::uint32_t g_nextSize;
struct Handle {
  bool open;
  std::uint32_t pos;
  bool output;
  const std::uint8_t* data;
  std::uint32_t size;
};
Handle g_h[16];
std::uint32_t g_written;

void* Alloc(std::uint32_t n) { return std::malloc(n ? n : 1); }
void Free(void* p) { std::free(p); }

int Open(const char* name, int flags, int) {
  bool first = std::strcmp(name, "c.cab") == 0 || std::strcmp(name, "c") == 0;
  for (int i = 1; i < 16; ++i)
    if (!g_h[i].open) {
      g_h[i] = {true, 0, (flags & 3) != 0, first ? g_data : g_next, first ? g_size : g_nextSize};
      return i;
    }
  return -1;
}
int Read(int h, void* b, std::uint32_t n) {
  if (h <= 0 || h >= 16 || !g_h[h].open) return -1;
  std::uint32_t pos = g_h[h].pos;
  std::uint32_t left = pos < g_h[h].size ? g_h[h].size - pos : 0;
  if (n > left) n = left;
  if (n) std::memcpy(b, g_h[h].data + pos, n);
  g_h[h].pos += n;
  return static_cast<int>(n);
}
int Write(int h, const void*, std::uint32_t n) {
  if (h <= 0 || h >= 16 || !g_h[h].open) return -1;
  g_written += n;
  return static_cast<int>(n);
}
int Close(int h) {
  if (h <= 0 || h >= 16 || !g_h[h].open) return -1;
  g_h[h].open = false;
  return 0;
}
std::int32_t Seek(int h, std::int32_t d, int origin) {
  if (h <= 0 || h >= 16 || !g_h[h].open) return -1;
  std::int64_t base = origin == 0 ? 0 : origin == 1 ? g_h[h].pos : g_h[h].size;
  std::int64_t p = base + d;
  if (p < 0 || p > 0x7FFFFFFF) return -1;
  g_h[h].pos = static_cast<std::uint32_t>(p);
  return static_cast<std::int32_t>(p);
}

int g_nextTries;
int Notify(int kind, cab::CabNotification* n) {
  if (kind == cab::cabNotifyCopyFile) return g_written > (8u << 20) ? 0 : Open("out", 1, 0);
  if (kind == cab::cabNotifyCloseFileInfo) {
    Close(n->handle);
    return 1;
  }
  if (kind == cab::cabNotifyNextCabinet) return (n->error || ++g_nextTries > 3) ? -1 : 0;
  return 0;
}

void RunReader() {
  std::memset(g_h, 0, sizeof g_h);
  g_next = g_data;
  g_nextSize = g_size;
  for (std::uint32_t i = 4; i + 4 <= g_size; ++i)
    if (std::memcmp(g_data + i, "MSCF", 4) == 0) {
      g_next = g_data + i;
      g_nextSize = g_size - i;
      g_size = i;
      break;
    }
  g_written = 0;
  g_nextTries = 0;
  cab::CabinetError err{};
  cab::CabinetReader* r = cab::CabReaderCreate(Alloc, Free, Open, Read, Write, Close, Seek, 1, &err);
  if (!r) return;
  int h = Open("c", 0x8000, 0);
  cab::CabinetInfo info;
  bool isCab = cab::CabReaderIsCabinet(r, h, &info);
  Close(h);
  if (isCab) cab::CabReaderCopy(r, "c.cab", "", 0, Notify, nullptr, nullptr);
  cab::CabReaderDestroy(r);
}

void RunDecoder(int method, const std::uint8_t* d, std::size_t n) {
  std::uint32_t max = 0, in = 0;
  void* h = nullptr;
  int bits = 15 + (n ? d[0] % 7 : 0);
  int rc = method == 0   ? cab::MszipCreate(&max, Alloc, Free, &in, &h)
           : method == 1 ? cab::QuantumCreate(&max, bits, Alloc, Free, &in, &h)
                         : cab::LzxCreate(&max, 1u << bits, Alloc, Free, &in, &h);
  if (rc != 0) return;
  static std::uint8_t out[32768];
  std::size_t pos = n ? 1 : 0;
  for (int frame = 0; frame < 4 && pos + 3 <= n; ++frame) {
    std::uint32_t want = (d[pos] | (d[pos + 1] << 8)) % 32769;
    std::uint32_t len = d[pos + 2] * 64u + 1;
    pos += 3;
    if (len > n - pos) len = static_cast<std::uint32_t>(n - pos);
    if (len > in) len = in;
    std::uint32_t got = want;
    if (method == 0) {
      got = 32768;
      cab::MszipDecode(h, d + pos, len, out, &got);
    } else if (method == 1) {
      cab::QuantumDecode(h, d + pos, len, out, &got);
    } else {
      cab::LzxDecode(h, d + pos, len, out, &got);
    }
    pos += len;
  }
  if (method == 0) cab::MszipDestroy(h);
  if (method == 1) cab::QuantumDestroy(h);
  if (method == 2) cab::LzxDestroy(h);
}

// Encodes the bytes with MSZIP or LZX and decodes them again: the result must be the input.
void RoundTrip(bool lzx, const std::uint8_t* d, std::size_t n) {
  std::uint16_t type = lzx ? 0x0F03 : 1;
  std::vector<cab::EncodedBlock> blocks;
  if (cab::EncodeFolder(type, d, n, blocks) != 0) __builtin_trap();
  std::vector<std::uint8_t> back;
  if (!cab::DecodeFolder(type, blocks, back) || back.size() != n ||
      (n && std::memcmp(back.data(), d, n) != 0))
    __builtin_trap();
}

// ---- sets written and read back through files in memory

struct MemFile {
  std::vector<std::uint8_t> bytes;
};
std::map<std::string, MemFile> g_fs;
struct MemHandle {
  std::string name;
  std::uint32_t pos;
};
std::map<int, MemHandle> g_open;
int g_nextHandle;
int g_tempCount;

int MemOpen(const char* path, int flags, int = 0) {
  std::string p = path;
  bool write = (flags & 3) != 0;
  if (!write && !g_fs.count(p)) return -1;
  if (write && (flags & 0x0400) && g_fs.count(p)) return -1;
  if (write && (flags & 0x0200)) g_fs[p].bytes.clear();
  g_fs[p];
  int h = ++g_nextHandle;
  g_open[h] = {p, 0};
  return h;
}
int MemRead(int h, void* b, std::uint32_t n) {
  auto it = g_open.find(h);
  if (it == g_open.end()) return -1;
  auto& f = g_fs[it->second.name].bytes;
  std::uint32_t pos = it->second.pos;
  std::uint32_t left = pos < f.size() ? static_cast<std::uint32_t>(f.size()) - pos : 0;
  if (n > left) n = left;
  if (n) std::memcpy(b, f.data() + pos, n);
  it->second.pos += n;
  return static_cast<int>(n);
}
int MemWrite(int h, const void* b, std::uint32_t n) {
  auto it = g_open.find(h);
  if (it == g_open.end()) return -1;
  auto& f = g_fs[it->second.name].bytes;
  std::uint32_t pos = it->second.pos;
  if (f.size() < pos + n) f.resize(pos + n);
  std::memcpy(f.data() + pos, b, n);
  it->second.pos += n;
  return static_cast<int>(n);
}
int MemClose(int h) { return g_open.erase(h) ? 0 : -1; }
std::int32_t MemSeek(int h, std::int32_t d, int origin) {
  auto it = g_open.find(h);
  if (it == g_open.end()) return -1;
  std::int64_t base = origin == 0 ? 0 : origin == 1 ? it->second.pos : static_cast<std::int64_t>(g_fs[it->second.name].bytes.size());
  if (base + d < 0) return -1;
  it->second.pos = static_cast<std::uint32_t>(base + d);
  return static_cast<std::int32_t>(it->second.pos);
}

int ROpen(const char* p, int f, int) { return MemOpen(p, f); }
int WOpen(const char* p, int f, int, int*, void*) { return MemOpen(p, f); }
int WRead(int h, void* b, std::uint32_t n, int*, void*) { return MemRead(h, b, n); }
int WWrite(int h, const void* b, std::uint32_t n, int*, void*) { return MemWrite(h, b, n); }
int WClose(int h, int*, void*) { return MemClose(h); }
std::int32_t WSeek(int h, std::int32_t d, int o, int*, void*) { return MemSeek(h, d, o); }
int WDelete(const char* p, int*, void*) { return g_fs.erase(p) ? 0 : -1; }
bool WTemp(char* b, int size, void*) {
  std::snprintf(b, static_cast<std::size_t>(size), "tmp%d", ++g_tempCount);
  return true;
}
int WNext(cab::CabinetParams* next, std::uint32_t, void*) {
  std::snprintf(next->cabinetName, sizeof next->cabinetName, "s%d.cab", next->cabinetNumber);
  return 1;
}
int WOpenInfo(const char* p, std::uint16_t* date, std::uint16_t* time, std::uint16_t* attributes,
              int*, void*) {
  *date = *time = *attributes = 0;
  return MemOpen(p, 0);
}

// Extracted files by name, from every cabinet of the set in turn.
std::map<std::string, std::vector<std::uint8_t>> g_got;
std::map<int, std::string> g_target;
int SetNotify(int kind, cab::CabNotification* n) {
  if (kind == cab::cabNotifyCopyFile) {
    std::string name = "out/" + std::string(n->text1);
    g_fs[name].bytes.clear();
    int h = MemOpen(name.c_str(), 0x0301);
    g_target[h] = n->text1;
    return h;
  }
  if (kind == cab::cabNotifyCloseFileInfo) {
    g_got[g_target[n->handle]] = g_fs["out/" + g_target[n->handle]].bytes;
    MemClose(n->handle);
    return 1;
  }
  if (kind == cab::cabNotifyNextCabinet) return n->error ? -1 : 0;
  return 0;
}

void SetRoundTrip(const std::uint8_t* d, std::size_t n) {
  if (n < 4) return;
  static const std::uint16_t kTypes[] = {0, 1, 0x0F03, 0x1003};
  std::uint16_t type = kTypes[d[0] & 3];
  std::uint32_t maxSize = 600 + d[1] * 256u;
  cab::CabinetParams params{};
  params.maxCabinetSize = maxSize;
  params.folderThreshold = 200 + d[2] * 64u;
  params.cabinetNumber = 1;
  if (d[3] & 1) {
    params.headerReserve = d[3];
    params.folderReserve = d[3] >> 2;
    params.dataReserve = d[3] >> 4;
  }
  std::strcpy(params.cabinetName, "s1.cab");
  g_fs.clear();
  g_open.clear();
  g_got.clear();
  g_target.clear();
  g_nextHandle = g_tempCount = 0;
  // The rest makes files: a length byte pair, then that many bytes, repeated to four times the
  // length.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (std::size_t at = 4; at + 2 <= n && files.size() < 8;) {
    std::size_t len = (d[at] | (d[at + 1] << 8)) % 2000;
    at += 2;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < len * 4; ++i) bytes.push_back(at + i % (len + 1) < n ? d[at + i % (len + 1)] : 0);
    at += len;
    std::string name = "f" + std::to_string(files.size());
    g_fs["src/" + name].bytes = bytes;
    files.push_back({name, bytes});
  }
  cab::CabinetError err{};
  cab::CabWriter* w = cab::CabWriterCreate(&err, nullptr, Alloc, Free, WOpen, WRead, WWrite, WClose,
                                           WSeek, WDelete, WTemp, &params, nullptr);
  if (!w) __builtin_trap();
  bool ok = true;
  for (const auto& f : files)
    ok = ok && cab::CabWriterAddFile(w, ("src/" + f.first).c_str(), f.first.c_str(), false, WNext,
                                     nullptr, WOpenInfo, type);
  ok = ok && cab::CabWriterFlushCabinet(w, false, WNext, nullptr);
  cab::CabWriterDestroy(w);
  // A maximum smaller than a cabinet's own records may be refused; nothing else may fail.
  if (!ok) {
    if (err.code != cab::kWErrCabinetFile) __builtin_trap();
    return;
  }
  if (!g_open.empty()) __builtin_trap();
  for (int i = 1; g_fs.count("s" + std::to_string(i) + ".cab"); ++i) {
    std::string name = "s" + std::to_string(i) + ".cab";
    if (g_fs[name].bytes.size() > maxSize) __builtin_trap();
    cab::CabinetError rerr{};
    cab::CabinetReader* r = cab::CabReaderCreate(Alloc, Free, ROpen, MemRead, MemWrite, MemClose,
                                                 MemSeek, 1, &rerr);
    if (!r) __builtin_trap();
    bool read = cab::CabReaderCopy(r, name.c_str(), "", 0, SetNotify, nullptr, nullptr);
    cab::CabReaderDestroy(r);
    if (!read) __builtin_trap();
  }
  for (const auto& f : files)
    if (!g_got.count(f.first) || g_got[f.first] != f.second) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  if (size >= 4 && std::memcmp(data, "MSCF", 4) == 0) {
    g_data = data;
    g_size = static_cast<std::uint32_t>(size);
    RunReader();
    return 0;
  }
  if ((data[0] & 0xF0) == 0xB0) {
    // 0xB0-0xBF: a set of cabinets written and read back
    SetRoundTrip(data + 1, size - 1);
    return 0;
  }
  if ((data[0] & 0xF0) == 0xA0) {
    // 0xA0-0xAF: round trips (a repeated input grows it beyond one block)
    std::size_t reps = 1 + (data[0] & 7);
    if (size - 1 > 16384) return 0;
    while (reps > 1 && (size - 1) * reps > 16384) --reps;
    std::uint8_t* big = static_cast<std::uint8_t*>(std::malloc((size - 1) * reps + 1));
    for (std::size_t r = 0; r < reps; ++r) std::memcpy(big + r * (size - 1), data + 1, size - 1);
    RoundTrip((data[0] & 8) != 0, big, (size - 1) * reps);
    std::free(big);
    return 0;
  }
  int mode = data[0] & 3;
  if (mode == 3) {
    g_data = data + 1;
    g_size = static_cast<std::uint32_t>(size - 1);
    RunReader();
  } else {
    RunDecoder(mode, data + 1, size - 1);
  }
  return 0;
}
