#include "ace_test_util.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "ace_codec.h"
#include "../../../tests/support/zk_test.h"

namespace acetest {

int MemFile::Read(void* buffer, int count) {
  if (pos_ >= data_.size() || count <= 0) return 0;
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return static_cast<int>(n);
}

std::uint32_t ZipCrc(const Bytes& data) {
  return ~ace::Crc32Update(0xFFFFFFFFu, data.data(), data.size());
}

namespace {

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// CRC and size in front of a header body (from the type byte on).
Bytes Seal(const Bytes& body) {
  Bytes h;
  Put16(h, ace::Crc32Update(0xFFFFFFFFu, body.data(), body.size()) & 0xFFFF);
  Put16(h, static_cast<std::uint32_t>(body.size()));
  h.insert(h.end(), body.begin(), body.end());
  return h;
}

}  // namespace

Bytes StoredArchive(const std::vector<Item>& items, std::uint16_t mainFlags) {
  Bytes body;
  body.push_back(0);
  Put16(body, mainFlags);
  for (char c : std::string("**ACE**")) body.push_back(static_cast<std::uint8_t>(c));
  body.push_back(10);
  body.push_back(0);
  body.push_back(2);
  body.push_back(0);
  Put32(body, 0x5A8C6B21);
  for (int i = 0; i < 8; i++) body.push_back(0);
  body.push_back(0);  // text length
  Bytes out = Seal(body);
  for (const Item& it : items) {
    Bytes h;
    h.push_back(1);
    Put16(h, it.flags);
    Put32(h, static_cast<std::uint32_t>(it.data.size()));
    Put32(h, static_cast<std::uint32_t>(it.data.size()));
    Put32(h, it.dosStamp);
    Put32(h, it.directory ? 0x10 : it.attributes);
    Put32(h, ace::Crc32Update(0xFFFFFFFFu, it.data.data(), it.data.size()));
    h.push_back(0);  // stored
    h.push_back(0);
    Put16(h, 6);
    Put16(h, 0);
    Put16(h, static_cast<std::uint32_t>(it.name.size()));
    for (char c : it.name) h.push_back(static_cast<std::uint8_t>(c));
    Put16(h, 0);
    Bytes sealed = Seal(h);
    out.insert(out.end(), sealed.begin(), sealed.end());
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  return out;
}

namespace {
class MemSource : public ace::ByteSource {
 public:
  explicit MemSource(MemFile& f) : f_(f) {}
  int Read(void* b, int n) override { return f_.Read(b, n); }

 private:
  MemFile& f_;
};
}  // namespace

std::vector<Walked> WalkAll(const Bytes& archive, std::uint16_t& status, std::uint32_t maxOut) {
  std::vector<Walked> out;
  status = 0;
  MemFile f(archive);
  ace::MainHeader mh;
  if (!ace::FindMainHeader(f, mh, status)) return out;
  std::uint32_t first = 0;
  std::uint8_t dict = 0;
  if (!ace::FindFirstFileHeader(f, mh.offset + mh.totalSize, first, dict)) return out;
  bool solid = (mh.flags & ace::kMainSolid) != 0;
  auto dec = std::make_unique<ace::Decoder>();
  std::uint64_t offset = first;
  int ordinal = 1;
  std::vector<std::uint8_t> chunk(ace::Decoder::kChunk);
  while (offset < archive.size() && out.size() < 100000) {
    Walked w;
    ace::BlockResult r = ace::ReadBlock(f, static_cast<std::uint32_t>(offset), true, w.block,
                                        status);
    if (r != ace::BlockResult::kOk) break;
    offset = w.block.next;
    w.name = w.block.name;
    if (w.block.type == ace::kBlockFile && !w.block.IsDirectory()) {
      f.Seek(w.block.DataOffset());
      MemSource src(f);
      dec->InitEntry(&src, w.block.size, w.block.packedSize, solid, ordinal++, w.block.method);
      std::uint32_t done = 0;
      while (!dec->Done() && done < maxOut) {
        int n = dec->DecodeChunk(chunk.data());
        if (n <= 0) break;
        w.data.insert(w.data.end(), chunk.begin(), chunk.begin() + n);
        done += static_cast<std::uint32_t>(n);
      }
      w.status = dec->status();
      w.crcOk = dec->status() == 0 && dec->crc() == w.block.crc32 && done == w.block.size;
    } else {
      w.crcOk = true;
    }
    out.push_back(std::move(w));
  }
  return out;
}

std::map<std::string, std::vector<Expected>> Manifest() {
  std::map<std::string, std::vector<Expected>> out;
  std::ifstream in(zktest::FixturesDir() / "ace" / "MANIFEST.md");
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("### `", 0) == 0) {
      current = line.substr(5, line.find('`', 5) - 5);
      continue;
    }
    if (current.empty() || line.rfind("| ", 0) != 0 || line.rfind("| Entry", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line.substr(1));
    std::string cell;
    while (std::getline(ss, cell, '|')) {
      std::size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    if (cells.size() < 4) continue;
    Expected e;
    e.name = cells[0];
    for (char& c : e.name)
      if (c == '/') c = '\\';
    e.dir = cells[1] == "dir";
    if (!e.dir) {
      e.size = static_cast<std::uint32_t>(std::stoul(cells[2]));
      e.crc = static_cast<std::uint32_t>(std::stoul(cells[3], nullptr, 16));
    }
    out[current].push_back(e);
  }
  return out;
}

}  // namespace acetest
