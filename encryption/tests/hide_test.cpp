// Hiding files in carriers through Custra's exports: carriers made by ImageMagick, netpbm and
// sox round-trip and still parse in those tools, only lowest bits change; capacity, headers,
// wrong passwords, refusals and injected faults; the PCX run-length coder.
#include <cstring>
#include <sstream>

#include "carriers.h"
#include "custra_lib.h"
#include "custra_test_util.h"
#include "platform/control.h"

namespace {

namespace fs = std::filesystem;
using namespace custratest;
using Bytes = std::vector<std::uint8_t>;

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

ArchiveStatus Hide(const fs::path& carrier, const fs::path& file, const char* password = "geheim") {
  Custra().SetArchiveStatus(0);
  Custra().HideFile(Win(carrier).c_str(), Win(file).c_str(), password);
  return Custra().GetArchiveStatus();
}

ArchiveStatus Unhide(const fs::path& carrier, const fs::path& out, const char* password = "geheim") {
  Custra().SetArchiveStatus(0);
  Custra().UnhideFile(Win(carrier).c_str(), Win(out).c_str(), password);
  return Custra().GetArchiveStatus();
}

Bytes Secret(std::size_t n) {
  Bytes b;
  for (std::size_t i = 0; b.size() < n; ++i) {
    std::string w = "geheime Nachricht " + std::to_string(i % 97) + "\n";
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A 24-bit BMP (40-byte header) of w x h with noise pixels and `tail` bytes behind them.
Bytes MakeBmp(int w, int h, std::size_t tail = 0, int headerSize = 40, char second = 'M') {
  std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  std::size_t offset = 14 + static_cast<std::size_t>(headerSize);
  Bytes b(offset + stride * static_cast<std::size_t>(h) + tail, 0);
  b[0] = 'B';
  b[1] = static_cast<std::uint8_t>(second);
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, static_cast<std::uint32_t>(headerSize));
  if (headerSize == 12) {
    Put16(b, 18, static_cast<std::uint32_t>(w));
    Put16(b, 20, static_cast<std::uint32_t>(h));
    Put16(b, 22, 1);
    Put16(b, 24, 24);
  } else {
    Put32(b, 18, static_cast<std::uint32_t>(w));
    Put32(b, 22, static_cast<std::uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    Put32(b, 34, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)));
    Put32(b, 38, 2835);
  }
  Bytes noise = zktest::RandomBytes(stride * static_cast<std::size_t>(h), static_cast<unsigned>(w * 7 + h));
  std::copy(noise.begin(), noise.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
  return b;
}

// A PCM WAV with the given sample bits and `samples` bytes of sample data.
Bytes MakeWav(int bits, std::size_t dataBytes) {
  Bytes b(44 + dataBytes, 0);
  std::memcpy(b.data(), "RIFF", 4);
  Put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, 1);
  Put32(b, 24, 22050);
  Put32(b, 28, 44100);
  Put16(b, 32, 2);
  Put16(b, 34, static_cast<std::uint32_t>(bits));
  std::memcpy(b.data() + 36, "data", 4);
  Put32(b, 40, static_cast<std::uint32_t>(dataBytes));
  Bytes noise = zktest::RandomBytes(dataBytes, 3);
  std::copy(noise.begin(), noise.end(), b.begin() + 44);
  return b;
}

// Positions where two carriers differ by more than their lowest bit, or in size.
int OtherThanLowestBits(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] ^ b[i]) & 0xFE) ++n;
  return n;
}

struct PeerCarrier {
  const char* name;
  const char* make;   // command line making {out} from nothing
  const char* check;  // command line whose output must not change: {in}
};

TEST(Hiding, CarriersMadeByRealToolsRoundTrip) {
  REQUIRE_CUSTRA();
  ZK_REQUIRE_TOOL("convert-im6.q16");
  ZK_REQUIRE_TOOL("identify-im6.q16");
  ZK_REQUIRE_TOOL("sox");
  ZK_REQUIRE_TOOL("soxi");
  ZK_REQUIRE_TOOL("ppmtobmp");
  ZK_REQUIRE_TOOL("pcxtoppm");
  PeerCarrier cases[] = {
      {"im24.bmp", "convert-im6.q16 -size 320x240 plasma:fractal -type truecolor -compress none BMP3:{out}",
       "identify-im6.q16 -format '%m %w %h %z' {in}"},
      {"im8.bmp", "convert-im6.q16 -size 320x240 plasma:fractal -colors 256 -type palette -compress none BMP3:{out}",
       "identify-im6.q16 -format '%m %w %h %z' {in}"},
      {"pnm24.bmp", "convert-im6.q16 -size 300x200 plasma:fractal ppm:- | ppmtobmp -bpp 24",
       "identify-im6.q16 -format '%m %w %h %z' {in}"},
      {"p1.pcx", "convert-im6.q16 -size 320x240 plasma:fractal -colors 256 -type palette PCX:{out}",
       "pcxtoppm {in} | head -c 15"},
      {"p3.pcx", "convert-im6.q16 -size 320x240 plasma:fractal -type truecolor PCX:{out}",
       "pcxtoppm {in} | head -c 15"},
      {"m8.wav", "sox -n -r 22050 -b 8 -c 1 {out} synth 3 sine 440 noise", "soxi {in} | grep -v 'File Size'"},
      {"s16.wav", "sox -n -r 22050 -b 16 -c 2 {out} synth 2 sine 440 noise", "soxi {in} | grep -v 'File Size'"},
      {"m16.wav", "sox -n -r 22050 -b 16 -c 1 {out} synth 3 pinknoise", "soxi {in} | grep -v 'File Size'"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    zktest::TempDir dir;
    fs::path carrier = dir.path() / k.name, secret = dir.path() / "secret.txt", out = dir.path() / "out.txt";
    std::string make = k.make;
    std::size_t at = make.find("{out}");
    if (at != std::string::npos)
      make.replace(at, 5, Q(carrier));
    else
      make += " > " + Q(carrier);
    ASSERT_EQ(zktest::Run(make), 0) << make;
    auto check = [&] {
      std::string c = k.check;
      c.replace(c.find("{in}"), 4, Q(carrier));
      return Capture(c, dir.path());
    };
    std::string before = check();
    Bytes original = zktest::ReadFile(carrier);
    zktest::WriteFile(secret, Secret(3000));
    ASSERT_EQ(Hide(carrier, secret), 0);
    Bytes changed = zktest::ReadFile(carrier);
    EXPECT_NE(changed, original);
    EXPECT_EQ(check(), before);
    if (std::string(k.name).find(".pcx") == std::string::npos) {
      EXPECT_EQ(OtherThanLowestBits(original, changed), 0);
    } else {
      // Re-encoded: the decoded pictures differ in lowest bits only.
      custra::PcxImage a, b;
      custra::MemoryBytes ma(original.data(), original.size()), mb(changed.data(), changed.size());
      ASSERT_EQ(custra::PcxLoad(ma, a), 0);
      ASSERT_EQ(custra::PcxLoad(mb, b), 0);
      EXPECT_EQ(OtherThanLowestBits(a.image, b.image), 0);
      if (a.palette) {
        EXPECT_TRUE(std::equal(a.paletteBlock, a.paletteBlock + 769, b.paletteBlock));
      }
    }
    ASSERT_EQ(Unhide(carrier, out), 0);
    EXPECT_EQ(zktest::ReadFile(out), Secret(3000));
  }
}

TEST(Hiding, CapacityBoundaries) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::path one = dir.path() / "one.bin";
  zktest::WriteFile(one, {0x42});
  // One byte is stored: 17 + 16 bytes of work file, so the carrier must exceed 8 x 33 + 1600.
  for (std::size_t size : {1864u, 1865u}) {
    SCOPED_TRACE(size);
    Bytes bmp = MakeBmp(20, 14);
    bmp.resize(size, 0x55);
    fs::path c = dir.path() / ("c" + std::to_string(size) + ".bmp");
    zktest::WriteFile(c, bmp);
    ArchiveStatus st = Hide(c, one);
    if (size == 1864) {
      EXPECT_EQ(st, 9954);
      EXPECT_EQ(zktest::ReadFile(c), bmp);
    } else {
      ASSERT_EQ(st, 0);
      // The stream header says 1 byte of source and 16 bytes of data.
      Bytes now = zktest::ReadFile(c);
      custra::MemoryBytes mb(now.data(), now.size());
      custra::CarrierLayout layout;
      ASSERT_EQ(custra::BmpWavLayout(mb, false, layout), 0);
      Bytes head = custra::GatherBits(mb, layout, 17);
      ASSERT_EQ(head.size(), 17u);
      EXPECT_EQ(head[4] | (head[5] << 8), 1);
      EXPECT_EQ(head[8] | (head[9] << 8), 16);
      EXPECT_EQ(std::string(head.begin() + 12, head.end()), "Vorix");
      EXPECT_EQ(head[2], 0x38);
      EXPECT_EQ(head[3], 0x08);
      ASSERT_EQ(Unhide(c, dir.path() / "one.out"), 0);
      EXPECT_EQ(zktest::ReadFile(dir.path() / "one.out"), Bytes{0x42});
    }
  }
  // Large enough a file, too few pixels: refused, not cut.
  Bytes small = MakeBmp(4, 2, 6000);
  fs::path c = dir.path() / "few.bmp";
  zktest::WriteFile(c, small);
  EXPECT_EQ(Hide(c, one), 9954);
  EXPECT_EQ(zktest::ReadFile(c), small);
  // A 16-bit WAV counts half its size.
  Bytes wav = MakeWav(16, 1900);
  fs::path w = dir.path() / "w.wav";
  zktest::WriteFile(w, wav);
  EXPECT_EQ(Hide(w, one), 9954);
  EXPECT_EQ(zktest::ReadFile(w), wav);
}

TEST(Hiding, HeadersAndKinds) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::path secret = dir.path() / "s.txt";
  zktest::WriteFile(secret, Secret(500));
  struct Case {
    const char* name;
    Bytes carrier;
    ArchiveStatus status;
  } cases[] = {
      {"h12.bmp", MakeBmp(100, 80, 0, 12), 0},
      {"h40.bmp", MakeBmp(100, 80, 0, 40), 0},
      {"h64.bmp", MakeBmp(100, 80, 0, 64), 0},
      {"ba.bmp", MakeBmp(100, 80, 0, 40, 'A'), 0},
      {"bx.bmp", MakeBmp(100, 80, 0, 40, 'X'), 9964},
      {"w8.wav", MakeWav(8, 50000), 0},
      {"w12.wav", MakeWav(12, 50000), 0},
      {"w24.wav", MakeWav(24, 50000), 9964},
      {"text.txt", Bytes(60000, 'a'), 9964},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    fs::path c = dir.path() / k.name;
    zktest::WriteFile(c, k.carrier);
    ASSERT_EQ(Hide(c, secret), k.status);
    if (k.status) {
      EXPECT_EQ(zktest::ReadFile(c), k.carrier);
      continue;
    }
    Bytes now = zktest::ReadFile(c);
    std::string n = k.name;
    if (n == "w12.wav") {
      EXPECT_EQ(now[34], 16);  // declares 16 bits afterwards
      now[34] = 12;
    }
    if (n == "h40.bmp" || n == "h64.bmp" || n == "ba.bmp") {
      // Image size (low byte not 0 here) and resolution (2835) become 0.
      for (int i = 34; i < 42; ++i) EXPECT_EQ(now[i], 0) << i;
      std::copy(k.carrier.begin() + 34, k.carrier.begin() + 42, now.begin() + 34);
    }
    EXPECT_EQ(OtherThanLowestBits(k.carrier, now), 0);
    fs::path out = dir.path() / (n + ".out");
    ASSERT_EQ(Unhide(c, out), 0);
    EXPECT_EQ(zktest::ReadFile(out), Secret(500));
  }
  // A 12-bit WAV is not unhidden from.
  fs::path w12 = dir.path() / "fresh12.wav";
  zktest::WriteFile(w12, MakeWav(12, 50000));
  EXPECT_EQ(Unhide(w12, dir.path() / "none.out"), 9964);
}

TEST(Hiding, RefusalsAndFailuresChangeNothing) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::path secret = dir.path() / "s.txt", carrier = dir.path() / "c.bmp", out = dir.path() / "out.txt";
  zktest::WriteFile(secret, Secret(2000));
#ifndef _WIN32
  // The work file goes to the temporary folder: this test's own, which must end up empty.
  fs::path temp = dir.path() / "temp";
  fs::create_directories(temp);
  std::string oldTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", temp.c_str(), 1);
  struct RestoreTemp {
    std::string old;
    ~RestoreTemp() {
      if (old.empty()) unsetenv("TMPDIR");
      else setenv("TMPDIR", old.c_str(), 1);
    }
  } restoreTemp{oldTemp};
#endif
  Bytes bmp = MakeBmp(200, 120);
  zktest::WriteFile(carrier, bmp);
  // Nothing hidden: 9955, no output.
  EXPECT_EQ(Unhide(carrier, out), 9955);
  EXPECT_FALSE(fs::exists(out));
  // Empty password, empty source.
  EXPECT_EQ(Hide(carrier, secret, ""), 9953);
  zktest::WriteFile(dir.path() / "empty", {});
  EXPECT_EQ(Hide(carrier, dir.path() / "empty"), 9956);
  EXPECT_EQ(zktest::ReadFile(carrier), bmp);
  // Injected faults while hiding leave the carrier as it was and no file behind.
  struct Case {
    platform::Fault fault;
    int nth;
  } faults[] = {{platform::Fault::Write, 1}, {platform::Fault::Write, 4}, {platform::Fault::ShortWrite, 3},
                {platform::Fault::Read, 2},  {platform::Fault::Rename, 1}, {platform::Fault::Open, 3}};
  auto listing = [&] {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto files = listing();  // the temporary folder among them, empty
  for (const auto& f : faults) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(f.fault) << " at " << f.nth);
    platform::ArmFault(f.fault, f.nth);
    ArchiveStatus st = Hide(carrier, secret);
    platform::ClearFaults();
    EXPECT_NE(st, 0);
    EXPECT_EQ(zktest::ReadFile(carrier), bmp);
    EXPECT_EQ(listing(), files);
  }
  // Hidden for real; an existing output survives a wrong password and a refused question.
  ASSERT_EQ(Hide(carrier, secret), 0);
  zktest::WriteFile(out, {'o', 'l', 'd'});
  EXPECT_EQ(Unhide(carrier, out, "falsch"), 9961);
  EXPECT_EQ(zktest::ReadFile(out), (Bytes{'o', 'l', 'd'}));
  Custra().SetOkToReplaceProc(nullptr, [](void*, win::WIN32_FIND_DATAA*, win::WIN32_FIND_DATAA*) { return 1; });
  EXPECT_EQ(Unhide(carrier, out), 2926);
  EXPECT_EQ(zktest::ReadFile(out), (Bytes{'o', 'l', 'd'}));
  Custra().SetOkToReplaceProc(nullptr, nullptr);
  platform::ArmFault(platform::Fault::Write, 1);
  EXPECT_NE(Unhide(carrier, out), 0);
  platform::ClearFaults();
  EXPECT_EQ(zktest::ReadFile(out), (Bytes{'o', 'l', 'd'}));
  ASSERT_EQ(Unhide(carrier, out), 0);
  EXPECT_EQ(zktest::ReadFile(out), Secret(2000));
  // Hiding twice in a row works both times.
  fs::path second = dir.path() / "second.txt";
  zktest::WriteFile(second, Secret(900));
  ASSERT_EQ(Hide(carrier, second), 0);
  ASSERT_EQ(Unhide(carrier, dir.path() / "second.out"), 0);
  EXPECT_EQ(zktest::ReadFile(dir.path() / "second.out"), Secret(900));
#ifndef _WIN32
  EXPECT_TRUE(fs::is_empty(temp));
#endif
}

TEST(Hiding, OnlyTheRowsOfTheStreamChange) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::path one = dir.path() / "one.bin", c = dir.path() / "rows.bmp";
  zktest::WriteFile(one, {0x42});
  // 97 stream bytes (17 + 16 + 64 padding) are 776 units: rows 0 and 1 of 300 and 176 of row 2;
  // the rest of row 2 gets random bits, rows 3 and on stay as they were.
  Bytes bmp = MakeBmp(100, 40);
  zktest::WriteFile(c, bmp);
  ASSERT_EQ(Hide(c, one), 0);
  Bytes now = zktest::ReadFile(c);
  const std::size_t pixels = 54, stride = 300;
  auto rowsSame = [&](std::size_t from, std::size_t to) {
    return std::equal(bmp.begin() + static_cast<std::ptrdiff_t>(pixels + from),
                      bmp.begin() + static_cast<std::ptrdiff_t>(pixels + to),
                      now.begin() + static_cast<std::ptrdiff_t>(pixels + from));
  };
  EXPECT_TRUE(rowsSame(3 * stride, 40 * stride));
  EXPECT_FALSE(rowsSame(2 * stride + 176, 3 * stride));
  EXPECT_FALSE(rowsSame(0, 2 * stride));
}

TEST(Hiding, CarrierKeepsItsTime) {
  REQUIRE_CUSTRA();
  zktest::TempDir dir;
  fs::path secret = dir.path() / "s.txt", carrier = dir.path() / "c.wav";
  zktest::WriteFile(secret, Secret(700));
  zktest::WriteFile(carrier, MakeWav(16, 80000));
  auto old = fs::last_write_time(carrier) - std::chrono::hours(50);
  fs::last_write_time(carrier, old);
  ASSERT_EQ(Hide(carrier, secret), 0);
  auto now = fs::last_write_time(carrier);
  // Restored to the DOS stamp: within its two seconds.
  EXPECT_LE(std::chrono::abs(now - old), std::chrono::seconds(2));
}

TEST(Hiding, PcxRunLengthCoding) {
  custra::PcxImage img;
  std::memset(img.header, 0, sizeof img.header);
  img.header[0] = 10;
  img.encoded = true;
  img.lineLength = 4;
  img.height = 2;
  // A lone 0xC5 becomes 0xC1 0xC5; runs stop at the end of a scan line.
  img.image = {0xC5, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x20};
  Bytes out = custra::PcxSave(img);
  EXPECT_EQ(Bytes(out.begin() + 128, out.end()), (Bytes{0xC1, 0xC5, 0xC3, 0x10, 0xC3, 0x10, 0x20}));
  // Runs longer than 63 are cut.
  img.lineLength = 70;
  img.height = 1;
  img.image.assign(70, 0x07);
  out = custra::PcxSave(img);
  EXPECT_EQ(Bytes(out.begin() + 128, out.end()), (Bytes{0xFF, 0x07, 0xC7, 0x07}));
}

}  // namespace
