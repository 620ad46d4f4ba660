// LHA header reading and writing.
#include "lha_header.h"

#include <cstring>
#include <ctime>

namespace zklha {

namespace {

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | static_cast<std::uint32_t>(Le16(p + 2)) << 16;
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool ReadAt(const LhaSource& s, std::uint32_t position, void* buffer, std::uint32_t count) {
  if (!s.seek || !s.seek(s.user, position)) return false;
  std::uint32_t got = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (got < count) {
    std::int32_t n = s.read(s.user, p + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::uint32_t>(n);
  }
  return true;
}

std::string FolderText(const std::uint8_t* p, std::uint32_t n) {
  std::string s;
  for (std::uint32_t i = 0; i < n; ++i) {
    char c = static_cast<char>(p[i]);
    if (p[i] == 0xFF || c == '/') c = '\\';
    if (c == '\0') break;
    s += c;
  }
  return s;
}

std::string FileNamePart(const std::string& name) {
  std::size_t sep = name.find_last_of('\\');
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

std::string JoinName(const std::string& folder, const std::string& file) {
  std::string n = folder;
  if (!n.empty() && n.back() != '\\') n += '\\';
  n += file;
  while (!n.empty() && n[0] == '\\') n.erase(0, 1);
  return n;
}

void FillMethod(const std::uint8_t* p, LhaHeader& h) {
  std::memcpy(h.method, p, 5);
  h.method[5] = '\0';
  char d = h.method[3];
  h.methodValue = d >= '0' && d <= '9' ? d - '0' : 9;
  h.folderEntry = d == 'd';
}

// The extended headers from `position`, the first of `next` bytes; level 2 stays inside
// `room` bytes. Folder and file name taken from types 2 and 1.
bool WalkExtended(const LhaSource& s, std::uint32_t position, std::uint32_t next, bool bounded,
                  std::uint32_t room, std::uint32_t& total, std::string* fileName,
                  std::string& folder, bool& haveFolder) {
  std::vector<std::uint8_t> ext;
  total = 0;
  while (next != 0) {
    if (next < 3) return false;
    if (bounded && next > room - total) return false;
    if (total > 0x7FFFFFFFu - next) return false;
    ext.resize(next);
    if (!ReadAt(s, position + total, ext.data(), next)) return false;
    std::uint8_t type = ext[0];
    if (type == 2) {
      folder = FolderText(ext.data() + 1, next - 3);
      haveFolder = true;
    } else if (type == 1 && fileName) {
      *fileName = FolderText(ext.data() + 1, next - 3);
    }
    total += next;
    next = Le16(ext.data() + next - 2);
  }
  return true;
}

}  // namespace

std::int64_t FindLhaHeader(const std::uint8_t* d, std::uint32_t count) {
  for (std::uint32_t i = 0; i + 21 < count; ++i) {
    if (d[i + 2] != '-' || d[i + 3] != 'l' || d[i + 4] != 'h' || d[i + 6] != '-') continue;
    std::uint8_t level = d[i + 20];
    if (level == 2) return i;
    if (level > 1) continue;
    std::uint32_t s = d[i];
    if (i + 2 + s > count) continue;
    unsigned sum = 0;
    for (std::uint32_t k = 0; k < s; ++k) sum += d[i + 2 + k];
    if ((sum & 0xFF) == d[i + 1]) return i;
  }
  return -1;
}

HeaderRead ReadLhaHeader(const LhaSource& s, std::uint32_t position, LhaHeader& h) {
  h = LhaHeader{};
  h.offset = position;
  std::uint8_t base[26];
  if (!s.seek || !s.seek(s.user, position)) return HeaderRead::Error;
  std::uint32_t got = 0;
  while (got < 21) {
    std::int32_t n = s.read(s.user, base + got, 21 - got);
    if (n < 0) return HeaderRead::Error;
    if (n == 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  if (got == 0 || base[0] == 0) return HeaderRead::End;
  if (got < 21) return HeaderRead::Error;
  h.level = base[20];

  if (h.level <= 1) {
    const std::uint32_t size = base[0];
    std::vector<std::uint8_t> b(size + 2);
    if (!ReadAt(s, position, b.data(), size + 2)) return HeaderRead::Error;
    unsigned sum = 0;
    for (std::uint32_t k = 2; k < size + 2; ++k) sum += b[k];
    if ((sum & 0xFF) != b[1]) return HeaderRead::End;
    if (size + 2 < 24) return HeaderRead::End;  // no room for the fixed fields
    const std::uint32_t n = b[21];
    h.nameLength = n;
    const std::uint32_t need = 22 + n + (h.level == 0 ? 2 : 5);
    if (need > size + 2) return HeaderRead::End;
    FillMethod(&b[2], h);
    h.packedSize = Le32(&b[7]);
    h.size = Le32(&b[11]);
    h.stamp = Le32(&b[15]);
    h.attributes = b[19];
    h.headerSize = size + 2;
    h.name.assign(reinterpret_cast<const char*>(&b[22]), n);
    h.name.resize(std::strlen(h.name.c_str()));
    h.crc = static_cast<std::uint16_t>(Le16(&b[22 + n]));
    h.os = h.level == 0 ? 'M' : b[24 + n];
    if (h.level == 1) {
      std::string folder;
      bool haveFolder = false;
      if (!WalkExtended(s, position + h.headerSize, Le16(&b[size]), false, 0, h.extTotal, nullptr,
                        folder, haveFolder))
        return HeaderRead::Error;
      if (haveFolder) h.name = JoinName(folder, FileNamePart(h.name));
    }
    while (!h.name.empty() && h.name[0] == '\\') h.name.erase(0, 1);
    return HeaderRead::Header;
  }

  if (!ReadAt(s, position, base, 26)) return HeaderRead::Error;
  const std::uint32_t total = Le16(base);
  if (total < 26) return HeaderRead::Error;
  FillMethod(&base[2], h);
  h.packedSize = Le32(&base[7]);
  h.size = Le32(&base[11]);
  h.stamp = UnixTimeToDosStamp(Le32(&base[15]));
  h.attributes = base[19];
  h.crc = static_cast<std::uint16_t>(Le16(&base[21]));
  h.os = base[23];
  h.headerSize = total;
  std::string file, folder;
  bool haveFolder = false;
  std::uint32_t extTotal = 0;
  if (!WalkExtended(s, position + 26, Le16(&base[24]), true, total - 26, extTotal, &file, folder,
                    haveFolder))
    return HeaderRead::Error;
  h.name = haveFolder ? JoinName(folder, FileNamePart(file)) : JoinName("", file);
  return HeaderRead::Header;
}

std::vector<std::uint8_t> BuildLhaHeader(const char* method, std::uint32_t packed,
                                         std::uint32_t size, std::uint32_t dosStamp,
                                         std::uint8_t attributes, const std::string& name,
                                         std::uint16_t crc) {
  const std::size_t n = name.size() > 230 ? 230 : name.size();
  std::vector<std::uint8_t> b(27 + n, 0);
  b[0] = static_cast<std::uint8_t>(n + 25);
  std::memcpy(&b[2], method, 5);
  Put32(&b[7], packed);
  Put32(&b[11], size);
  Put32(&b[15], dosStamp);
  b[19] = attributes;
  b[20] = 1;
  b[21] = static_cast<std::uint8_t>(n);
  std::memcpy(&b[22], name.data(), n);
  b[22 + n] = static_cast<std::uint8_t>(crc);
  b[23 + n] = static_cast<std::uint8_t>(crc >> 8);
  b[24 + n] = 'w';
  unsigned sum = 0;
  for (std::size_t k = 2; k < b.size(); ++k) sum += b[k];
  b[1] = static_cast<std::uint8_t>(sum);
  return b;
}

std::uint32_t UnixTimeToDosStamp(std::uint32_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm* tm = std::localtime(&tt);
  if (!tm || tm->tm_year < 80) return (0u << 9 | 1u << 5 | 1u) << 16;  // 1980-01-01
  if (tm->tm_year > 207) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  std::uint32_t date = static_cast<std::uint32_t>((tm->tm_year - 80) << 9 | (tm->tm_mon + 1) << 5 | tm->tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>(tm->tm_hour << 11 | tm->tm_min << 5 | tm->tm_sec / 2);
  return date << 16 | time;
}

}  // namespace zklha
