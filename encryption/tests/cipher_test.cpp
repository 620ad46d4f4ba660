// Known answers of MD5, DES and IDEA, the cipher layer's stream forms, and agreement with
// openssl (DES, two-key triple DES) and python3-botan (IDEA) on random keys and blocks.
#include <cstring>
#include <random>

#include "cipher.h"
#include "custra_test_util.h"

namespace {

using namespace custra;
using custratest::Hex;
using custratest::Unhex;

std::string Md5Hex(const std::string& text) {
  Md5Context c;
  Md5Init(c);
  Md5Update(c, text.data(), text.size());
  std::uint8_t d[16];
  Md5Final(d, c);
  return Hex(d, 16);
}

TEST(CipherPrimitives, Md5Rfc1321Suite) {
  struct Case {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& k : cases) EXPECT_EQ(Md5Hex(k.text), k.digest) << k.text;
}

TEST(CipherPrimitives, Md5PaddingBoundariesAgreeWithOpenssl) {
  ZK_REQUIRE_TOOL("openssl");
  zktest::TempDir dir;
  for (std::size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    auto data = zktest::RandomBytes(n, static_cast<unsigned>(n));
    zktest::WriteFile(dir.path() / "in", data);
    std::string out = custratest::Capture("openssl dgst -md5 -r '" + (dir.path() / "in").string() + "'", dir.path());
    Md5Context c;
    Md5Init(c);
    // In two pieces, so that the buffering is exercised too.
    Md5Update(c, data.data(), n / 3);
    Md5Update(c, data.data() + n / 3, n - n / 3);
    std::uint8_t d[16];
    Md5Final(d, c);
    EXPECT_EQ(Hex(d, 16), out.substr(0, 32)) << n << " bytes";
  }
}

TEST(CipherPrimitives, PasswordDigestTakesAtMost255Characters) {
  std::uint8_t a[16], b[16];
  std::string longer(300, 'x');
  PasswordDigest(longer.c_str(), a);
  EXPECT_EQ(Hex(a, 16), Md5Hex(std::string(255, 'x')));
  PasswordDigest("", b);
  EXPECT_EQ(Hex(b, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CipherPrimitives, DesStandardExample) {
  auto key = Unhex("133457799bbcdff1");
  auto block = Unhex("0123456789abcdef");
  DesSchedule enc, dec;
  DesMakeSchedule(key.data(), enc, false);
  DesMakeSchedule(key.data(), dec, true);
  std::uint8_t out[8], back[8];
  DesBlock(block.data(), out, enc);
  EXPECT_EQ(Hex(out, 8), "85e813540f0ab405");
  DesBlock(out, back, dec);
  EXPECT_EQ(Hex(back, 8), "0123456789abcdef");
}

TEST(CipherPrimitives, IdeaStandardVectorInLittleEndianWords) {
  // Key words 1..8 and block words 0..3, each word stored low byte first.
  std::uint8_t key[16], block[8];
  for (int i = 0; i < 8; ++i) {
    key[2 * i] = static_cast<std::uint8_t>(i + 1);
    key[2 * i + 1] = 0;
  }
  for (int i = 0; i < 4; ++i) {
    block[2 * i] = static_cast<std::uint8_t>(i);
    block[2 * i + 1] = 0;
  }
  std::uint16_t sub[52], inv[52];
  IdeaExpandKey(key, sub);
  IdeaInvertKey(sub, inv);
  std::uint8_t out[8], back[8];
  IdeaBlock(block, out, sub);
  EXPECT_EQ(Hex(out, 8), "fb112bed9801e56d");  // words 11FB ED2B 0198 6DE5
  IdeaBlock(out, back, inv);
  EXPECT_EQ(Hex(back, 8), Hex(block, 8));
  // The same bytes read as big-endian words give another cipher text.
  std::uint8_t keyBe[16] = {}, blockBe[8] = {};
  for (int i = 0; i < 8; ++i) keyBe[2 * i + 1] = static_cast<std::uint8_t>(i + 1);
  for (int i = 0; i < 4; ++i) blockBe[2 * i + 1] = static_cast<std::uint8_t>(i);
  IdeaExpandKey(keyBe, sub);
  IdeaBlock(blockBe, out, sub);
  EXPECT_NE(Hex(out, 8), "11fbed2b01986de5");
}

TEST(CipherPrimitives, IdeaMultiplication) {
  EXPECT_EQ(IdeaMul(0, 0), 1);
  EXPECT_EQ(IdeaMul(0, 1), 0);      // 65536 * 1 = 65536
  EXPECT_EQ(IdeaMul(2, 32769), 1);  // 65538 mod 65537
  for (std::uint32_t x : {1u, 2u, 3u, 65535u, 12345u, 0u})
    EXPECT_EQ(IdeaMul(static_cast<std::uint16_t>(x), IdeaMulInverse(static_cast<std::uint16_t>(x))), 1)
        << x;
}

// Random keys and blocks: the cipher layer's transforms against the peers.
struct PeerCase {
  std::string password;
  std::vector<std::uint8_t> data;  // a few blocks
  std::vector<std::uint8_t> iv;
};

std::vector<PeerCase> RandomCases(unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<PeerCase> out;
  for (int i = 0; i < 12; ++i) {
    PeerCase c;
    int len = 1 + static_cast<int>(gen() % 40);
    for (int k = 0; k < len; ++k) c.password += static_cast<char>(33 + gen() % 94);
    c.data = zktest::RandomBytes(8 * (1 + gen() % 6), gen());
    c.iv = zktest::RandomBytes(8, gen());
    out.push_back(c);
  }
  return out;
}

TEST(CipherLayer, DesAndTripleDesAgreeWithOpenssl) {
  ZK_REQUIRE_TOOL("openssl");
  zktest::TempDir dir;
  auto in = dir.path() / "in";
  for (const PeerCase& c : RandomCases(11)) {
    std::uint8_t digest[16];
    PasswordDigest(c.password.c_str(), digest);
    zktest::WriteFile(in, c.data);
    CipherState s{};
    // Kind 0: every block alone.
    auto mine = c.data;
    CipherSetEncryptKey(s, c.password.c_str(), kCipherDes);
    CipherEncryptBuffer(s, mine.data(), mine.size(), kCipherDes);
    std::string des = custratest::Capture(
        "openssl enc -des-ecb -provider legacy -provider default -nopad -K " + Hex(digest, 8) +
            " -in '" + in.string() + "' | od -An -v -tx1 | tr -d ' \\n'",
        dir.path());
    EXPECT_EQ(Hex(mine), des) << c.password;
    CipherSetDecryptKey(s, c.password.c_str(), kCipherDes);
    CipherDecryptBuffer(s, mine.data(), mine.size(), kCipherDes);
    EXPECT_EQ(mine, c.data);
    // Kind 1: encrypt-decrypt-encrypt in CBC from the initial value.
    mine = c.data;
    CipherSetEncryptKey(s, c.password.c_str(), kCipherTripleDes);
    CipherSetIv(s, c.iv.data());
    CipherEncryptBuffer(s, mine.data(), mine.size(), kCipherTripleDes);
    std::string ede = custratest::Capture(
        "openssl enc -des-ede-cbc -provider legacy -provider default -nopad -K " + Hex(digest, 16) +
            " -iv " + Hex(c.iv) + " -in '" + in.string() + "' | od -An -v -tx1 | tr -d ' \\n'",
        dir.path());
    EXPECT_EQ(Hex(mine), ede) << c.password;
    CipherSetDecryptKey(s, c.password.c_str(), kCipherTripleDes);
    CipherSetIv(s, c.iv.data());
    CipherDecryptBuffer(s, mine.data(), mine.size(), kCipherTripleDes);
    EXPECT_EQ(mine, c.data);
  }
}

// Botan's IDEA takes big-endian words: swap the bytes of every word on the way in and out.
std::vector<std::uint8_t> SwapWords(std::vector<std::uint8_t> v) {
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

TEST(CipherLayer, IdeaAgreesWithBotan) {
  ZK_REQUIRE_TOOL("/usr/bin/python3");
  zktest::TempDir dir;
  std::string script;
  std::vector<std::vector<std::uint8_t>> expected;
  for (const PeerCase& c : RandomCases(12)) {
    std::uint8_t digest[16];
    PasswordDigest(c.password.c_str(), digest);
    std::vector<std::uint8_t> key(digest, digest + 16);
    // CBC by hand around botan's block function, in the layout of our words.
    script += "k=bytes.fromhex('" + Hex(SwapWords(key)) + "'); c.set_key(k); prev=bytes.fromhex('" +
              Hex(c.iv) + "'); d=bytes.fromhex('" + Hex(c.data) + "'); out=b''\n"
              "for i in range(0,len(d),8):\n"
              " x=bytes(a^b for a,b in zip(d[i:i+8],prev)); x=sw(bytes(c.encrypt(sw(x)))); out+=x; prev=x\n"
              "print(out.hex())\n";
    CipherState s{};
    auto mine = c.data;
    CipherSetEncryptKey(s, c.password.c_str(), kCipherIdea);
    CipherSetIv(s, c.iv.data());
    CipherEncryptBuffer(s, mine.data(), mine.size(), kCipherIdea);
    expected.push_back(mine);
    CipherSetDecryptKey(s, c.password.c_str(), kCipherIdea);
    CipherSetIv(s, c.iv.data());
    CipherDecryptBuffer(s, mine.data(), mine.size(), kCipherIdea);
    EXPECT_EQ(mine, c.data);
  }
  std::string prologue =
      "import botan2\nc=botan2.BlockCipher('IDEA')\n"
      "def sw(b): return bytes(b[i^1] for i in range(len(b)))\n";
  zktest::WriteFile(dir.path() / "idea.py", custratest::Bytes(prologue + script));
  std::string out = custratest::Capture("/usr/bin/python3 '" + (dir.path() / "idea.py").string() + "'", dir.path());
  std::string want;
  for (const auto& e : expected) want += Hex(e) + "\n";
  EXPECT_EQ(out, want);
}

TEST(CipherLayer, StreamShapes) {
  CipherState s{};
  std::vector<std::uint8_t> plain(24, 0x41);
  // Kind 0: the same text gives the same cipher text, block by block.
  auto a = plain;
  CipherSetEncryptKey(s, "pw", kCipherDes);
  CipherEncryptBuffer(s, a.data(), a.size(), kCipherDes);
  EXPECT_EQ(std::vector<std::uint8_t>(a.begin(), a.begin() + 8), std::vector<std::uint8_t>(a.begin() + 8, a.begin() + 16));
  // Kinds 1, 2: chained, and whatever the first block, decipherment from it restores the text.
  for (std::int32_t kind : {kCipherTripleDes, kCipherIdea}) {
    std::uint8_t iv[8];
    CipherSetEncryptKey(s, "pw", kind);
    CipherMakeIvBlock(s, iv, kind);
    auto b = plain;
    CipherEncryptBuffer(s, b.data(), b.size(), kind);
    EXPECT_NE(std::vector<std::uint8_t>(b.begin(), b.begin() + 8), std::vector<std::uint8_t>(b.begin() + 8, b.begin() + 16));
    CipherSetDecryptKey(s, "pw", kind);
    CipherSetIv(s, iv);
    CipherDecryptBuffer(s, b.data(), b.size(), kind);
    EXPECT_EQ(b, plain) << kind;
  }
  // A header enciphered with kind 0 and deciphered again is byte for byte what it was.
  auto header = zktest::RandomBytes(432, 5);
  auto h = header;
  CipherSetEncryptKey(s, "head", kCipherDes);
  CipherEncryptBuffer(s, h.data(), h.size(), kCipherDes);
  CipherSetDecryptKey(s, "head", kCipherDes);
  CipherDecryptBuffer(s, h.data(), h.size(), kCipherDes);
  EXPECT_EQ(h, header);
  // Other kinds leave the buffer unchanged.
  auto c = plain;
  CipherEncryptBuffer(s, c.data(), c.size(), 7);
  EXPECT_EQ(c, plain);
}

}  // namespace
