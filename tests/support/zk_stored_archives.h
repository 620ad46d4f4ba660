// Small archives of stored entries with any names, one writer per format, for the tests of how
// the engines take names (characters, lengths) that their own writers would never write.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zktest {

using Bytes = std::vector<unsigned char>;

struct StoredEntry {
  std::string name;  // as stored: OEM bytes, '\' between folders (each writer puts its own)
  Bytes data;
  bool folder = false;  // a folder entry (name without the trailing separator)
};

namespace stored_detail {

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }
inline void Append(Bytes& a, const std::string& s) { a.insert(a.end(), s.begin(), s.end()); }
inline std::string Slashed(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The CRC-32 register (reflected 0xEDB88320) without the final inversion.
inline std::uint32_t Crc32Register(std::uint32_t crc, const void* data, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}
inline std::uint32_t Crc32(const Bytes& b) { return ~Crc32Register(0xFFFFFFFFu, b.data(), b.size()); }
inline std::uint16_t Crc16(const Bytes& b) {  // reflected 0xA001, from 0 (LHA)
  std::uint16_t crc = 0;
  for (unsigned char c : b) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = static_cast<std::uint16_t>((crc >> 1) ^ (0xA001u & (0u - (crc & 1u))));
  }
  return crc;
}

constexpr std::uint32_t kDosStamp = 0x5A8C6B21;  // 2025-04-12 13:25:02

}  // namespace stored_detail

// ZIP: local headers, the central directory and its end record; method 0.
inline Bytes StoredZip(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  Bytes out, central;
  for (const StoredEntry& e : entries) {
    std::string name = Slashed(e.name) + (e.folder ? "/" : "");
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    auto common = [&](Bytes& h) {
      Put16(h, 0);  // flags
      Put16(h, 0);  // stored
      Put32(h, kDosStamp);
      Put32(h, Crc32(e.data));
      Put32(h, static_cast<std::uint32_t>(e.data.size()));
      Put32(h, static_cast<std::uint32_t>(e.data.size()));
      Put16(h, static_cast<std::uint32_t>(name.size()));
      Put16(h, 0);  // extra
    };
    Put32(out, 0x04034B50);
    Put16(out, 20);
    common(out);
    Append(out, name);
    Append(out, e.data);
    Put32(central, 0x02014B50);
    Put16(central, 20);
    Put16(central, 20);
    common(central);
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, e.folder ? 0x10 : 0x20);
    Put32(central, offset);
    Append(central, name);
  }
  std::uint32_t at = static_cast<std::uint32_t>(out.size());
  Append(out, central);
  Put32(out, 0x06054B50);
  Put32(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, at);
  Put16(out, 0);
  return out;
}

// TAR: GNU headers, a long-name record in front of a name longer than 100 characters.
inline Bytes StoredTar(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  auto header = [](const std::string& name, std::size_t size, char type) {
    Bytes h(512, 0);
    std::memcpy(h.data(), name.data(), name.size() < 100 ? name.size() : 100);
    auto octal = [&](std::size_t at, int width, std::uint64_t v) {
      std::string s(static_cast<std::size_t>(width - 1), '0');
      for (int i = width - 2; i >= 0 && v; --i, v >>= 3) s[static_cast<std::size_t>(i)] = static_cast<char>('0' + (v & 7));
      std::memcpy(h.data() + at, s.data(), s.size());
    };
    octal(100, 8, type == '5' ? 0755 : 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    octal(136, 12, 1700000000);
    h[156] = static_cast<unsigned char>(type);
    std::memcpy(h.data() + 257, "ustar  ", 8);
    std::memset(h.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    octal(148, 7, sum);
    return h;
  };
  auto padded = [](Bytes& out, const Bytes& data) {
    Append(out, data);
    out.resize((out.size() + 511) / 512 * 512, 0);
  };
  Bytes out;
  for (const StoredEntry& e : entries) {
    std::string name = Slashed(e.name) + (e.folder ? "/" : "");
    if (name.size() > 100) {
      Append(out, header("././@LongLink", name.size() + 1, 'L'));
      Bytes n(name.begin(), name.end());
      n.push_back(0);
      padded(out, n);
    }
    Append(out, header(name, e.data.size(), e.folder ? '5' : '0'));
    padded(out, e.data);
  }
  out.resize(out.size() + 1024, 0);
  return out;
}

// LHA: level-2 headers (-lh0-, -lhd- for folders), name and folder in extended headers.
inline Bytes StoredLha(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  Bytes out;
  for (const StoredEntry& e : entries) {
    std::string folder, file = e.name;
    if (e.folder) {
      folder = e.name;
      file.clear();
    } else if (std::size_t sep = e.name.find_last_of('\\'); sep != std::string::npos) {
      folder = e.name.substr(0, sep);
      file = e.name.substr(sep + 1);
    }
    for (char& c : folder)
      if (c == '\\') c = static_cast<char>(0xFF);
    Bytes h;
    Put16(h, 0);  // total size, set below
    Append(h, std::string(e.folder ? "-lhd-" : "-lh0-"));
    Put32(h, static_cast<std::uint32_t>(e.data.size()));
    Put32(h, static_cast<std::uint32_t>(e.data.size()));
    Put32(h, 1700000000);
    h.push_back(e.folder ? 0x10 : 0x20);
    h.push_back(2);  // level
    Put16(h, Crc16(e.data));
    h.push_back('M');
    // Extended headers: size (2, with the next size counted), type, data.
    std::vector<std::pair<unsigned char, std::string>> ext = {{1, file}};
    if (!folder.empty()) ext.push_back({2, folder + static_cast<char>(0xFF)});
    Put16(h, static_cast<std::uint32_t>(ext[0].second.size() + 3));
    for (std::size_t i = 0; i < ext.size(); ++i) {
      h.push_back(ext[i].first);
      Append(h, ext[i].second);
      Put16(h, i + 1 < ext.size() ? static_cast<std::uint32_t>(ext[i + 1].second.size() + 3) : 0);
    }
    Set16(h, 0, static_cast<std::uint32_t>(h.size()));
    Append(out, h);
    Append(out, e.data);
  }
  out.push_back(0);
  return out;
}

// RAR 2.0: marker, main header, stored file headers (folders with the folder flags).
inline Bytes StoredRar(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  Bytes main = {0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
  Set16(main, 0, ~Crc32Register(0xFFFFFFFFu, main.data() + 2, 11) & 0xFFFF);
  Append(out, main);
  for (const StoredEntry& e : entries) {
    Bytes h = {0, 0, 0x74};
    Put16(h, 0x8000 | (e.folder ? 0xE0 : 0));
    Put16(h, static_cast<std::uint32_t>(32 + e.name.size()));
    Put32(h, static_cast<std::uint32_t>(e.data.size()));
    Put32(h, static_cast<std::uint32_t>(e.data.size()));
    h.push_back(2);  // Win32
    Put32(h, e.folder ? 0 : Crc32(e.data));
    Put32(h, kDosStamp);
    h.push_back(20);
    h.push_back(0x30);  // stored
    Put16(h, static_cast<std::uint32_t>(e.name.size()));
    Put32(h, e.folder ? 0x10 : 0x20);
    Append(h, e.name);
    Set16(h, 0, ~Crc32Register(0xFFFFFFFFu, h.data() + 2, h.size() - 2) & 0xFFFF);
    Append(out, h);
    Append(out, e.data);
  }
  return out;
}

// ACE: main header and stored file headers, each behind its CRC-16 and size.
inline Bytes StoredAce(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  auto seal = [](const Bytes& body) {
    Bytes h;
    Put16(h, Crc32Register(0xFFFFFFFFu, body.data(), body.size()) & 0xFFFF);
    Put16(h, static_cast<std::uint32_t>(body.size()));
    Append(h, body);
    return h;
  };
  Bytes main = {0, 0, 0};
  Append(main, std::string("**ACE**"));
  for (unsigned char c : {10, 0, 2, 0}) main.push_back(c);
  Put32(main, kDosStamp);
  main.resize(main.size() + 9, 0);  // reserved, then an empty text
  Bytes out = seal(main);
  for (const StoredEntry& e : entries) {
    std::string name = e.name + (e.folder ? "\\" : "");
    Bytes h = {1};
    Put16(h, 0x0001);
    Put32(h, static_cast<std::uint32_t>(e.data.size()));
    Put32(h, static_cast<std::uint32_t>(e.data.size()));
    Put32(h, kDosStamp);
    Put32(h, e.folder ? 0x10 : 0x20);
    Put32(h, Crc32Register(0xFFFFFFFFu, e.data.data(), e.data.size()));
    h.push_back(0);  // stored
    h.push_back(0);
    Put16(h, 6);
    Put16(h, 0);
    Put16(h, static_cast<std::uint32_t>(name.size()));
    Append(h, name);
    Put16(h, 0);
    Append(out, seal(h));
    Append(out, e.data);
  }
  return out;
}

// ARJ: main header, file headers (type 3 for folders) with '/' and the path flag, end marker.
inline Bytes StoredArj(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  auto header = [](int type, int flags, const Bytes& data, const std::string& name, unsigned attributes) {
    Bytes basic = {30, 6, 1, 0, static_cast<unsigned char>(flags), 0, static_cast<unsigned char>(type), 0};
    Put32(basic, kDosStamp);
    Put32(basic, static_cast<std::uint32_t>(data.size()));
    Put32(basic, static_cast<std::uint32_t>(data.size()));
    Put32(basic, Crc32(data));
    Put16(basic, 0);
    Put16(basic, attributes);
    Put16(basic, 0);
    Append(basic, name);
    basic.push_back(0);
    basic.push_back(0);  // comment
    Bytes h = {0x60, 0xEA};
    Put16(h, static_cast<std::uint32_t>(basic.size()));
    Append(h, basic);
    Put32(h, Crc32(basic));
    Put16(h, 0);
    return h;
  };
  Bytes out = header(2, 0, {}, "NAMES.ARJ", 0);
  for (const StoredEntry& e : entries) {
    Append(out, header(e.folder ? 3 : 0, 0x10, e.data, Slashed(e.name), e.folder ? 0x10 : 0x20));
    Append(out, e.data);
  }
  Append(out, Bytes{0x60, 0xEA, 0, 0});
  return out;
}

// CAB: one uncompressed folder with one data block; folder entries have no form here.
inline Bytes StoredCab(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  Bytes files, data;
  for (const StoredEntry& e : entries) {
    if (e.folder) continue;
    Put32(files, static_cast<std::uint32_t>(e.data.size()));
    Put32(files, static_cast<std::uint32_t>(data.size()));
    Put16(files, 0);  // folder 0
    Put16(files, kDosStamp >> 16);
    Put16(files, kDosStamp & 0xFFFF);
    Put16(files, 0x20);
    Append(files, e.name);
    files.push_back(0);
    Append(data, e.data);
  }
  std::size_t count = 0;
  for (const StoredEntry& e : entries) count += e.folder ? 0 : 1;
  const std::uint32_t headerSize = 36, folderSize = 8;
  std::uint32_t filesAt = headerSize + folderSize;
  std::uint32_t dataAt = filesAt + static_cast<std::uint32_t>(files.size());
  std::uint32_t total = dataAt + 8 + static_cast<std::uint32_t>(data.size());
  Bytes out;
  Append(out, std::string("MSCF"));
  Put32(out, 0);
  Put32(out, total);
  Put32(out, 0);
  Put32(out, filesAt);
  Put32(out, 0);
  out.push_back(3);
  out.push_back(1);
  Put16(out, 1);  // folders
  Put16(out, static_cast<std::uint32_t>(count));
  Put16(out, 0);  // flags
  Put16(out, 0x1234);
  Put16(out, 0);
  Put32(out, dataAt);
  Put16(out, 1);  // data blocks
  Put16(out, 0);  // no compression
  Append(out, files);
  Put32(out, 0);  // no checksum
  Put16(out, static_cast<std::uint32_t>(data.size()));
  Put16(out, static_cast<std::uint32_t>(data.size()));
  Append(out, data);
  return out;
}

// GZIP: one member under the first entry's name, in one stored deflate block.
inline Bytes StoredGzip(const std::vector<StoredEntry>& entries) {
  using namespace stored_detail;
  const StoredEntry& e = entries.front();
  Bytes out = {0x1F, 0x8B, 8, 0x08};
  Put32(out, 1700000000);
  out.push_back(0);
  out.push_back(0);  // FAT
  Append(out, e.name);
  out.push_back(0);
  out.push_back(1);  // the last block, stored
  Put16(out, static_cast<std::uint32_t>(e.data.size()));
  Put16(out, ~static_cast<std::uint32_t>(e.data.size()) & 0xFFFF);
  Append(out, e.data);
  Put32(out, Crc32(e.data));
  Put32(out, static_cast<std::uint32_t>(e.data.size()));
  return out;
}

// UU: the first entry's name on the begin line.
inline Bytes StoredUu(const std::vector<StoredEntry>& entries) {
  const StoredEntry& e = entries.front();
  std::string text = "begin 644 " + e.name + "\n";
  auto enc = [](unsigned v) { return static_cast<char>(v ? v + 32 : '`'); };
  for (std::size_t i = 0; i < e.data.size(); i += 45) {
    std::size_t n = std::min<std::size_t>(45, e.data.size() - i);
    text += enc(static_cast<unsigned>(n));
    for (std::size_t k = 0; k < n; k += 3) {
      unsigned a = e.data[i + k], b = k + 1 < n ? e.data[i + k + 1] : 0,
               c = k + 2 < n ? e.data[i + k + 2] : 0;
      text += enc(a >> 2);
      text += enc(((a << 4) | (b >> 4)) & 63);
      text += enc(((b << 2) | (c >> 6)) & 63);
      text += enc(c & 63);
    }
    text += "\n";
  }
  text += "`\nend\n";
  return Bytes(text.begin(), text.end());
}

}  // namespace zktest
