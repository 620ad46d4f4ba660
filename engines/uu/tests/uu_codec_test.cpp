// Alphabets, the line codec and the begin/table/body readers over text in memory.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "uu_codec.h"
#include "zk_test.h"

namespace {

// Hands the text out in reads of at most `piece` bytes.
class TextReader : public uu::LineReader {
 public:
  explicit TextReader(std::string text, std::size_t piece = 1 << 20)
      : text_(std::move(text)), piece_(piece) {}

 protected:
  std::size_t Read(unsigned char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, piece_, text_.size() - pos_});
    std::memcpy(buffer, text_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

class Collect : public uu::DecodeSink {
 public:
  bool Write(const unsigned char* d, std::size_t n) override {
    if (fail) return false;
    bytes.insert(bytes.end(), d, d + n);
    return true;
  }
  std::vector<unsigned char> bytes;
  bool fail = false;
};

std::string Encode(const uu::Codec& c, const std::vector<unsigned char>& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 45) {
    char line[64];
    int n = static_cast<int>(std::min<std::size_t>(45, data.size() - i));
    out.append(line, uu::EncodeLine(c, data.data() + i, n, line));
    out += '\n';
  }
  out += c.alphabet[0];
  out += "\nend\n";
  return out;
}

int Decode(const std::string& text, std::vector<unsigned char>& out, std::string* name = nullptr) {
  TextReader r(text);
  uu::Codec c;
  std::string n;
  if (uu::FindUuBegin(r, c, n) != 0) return -1;
  if (name) *name = n;
  Collect sink;
  int rc = uu::DecodeBody(r, c, sink);
  out = sink.bytes;
  return rc;
}

TEST(UuCodec, LineShapes) {
  uu::Codec c;
  auto data = zktest::RandomBytes(45, 1);
  char line[64];
  std::size_t n = uu::EncodeLine(c, data.data(), 45, line);
  EXPECT_EQ(n, 61u);
  EXPECT_EQ(line[0], 'M');
  for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(line[i] > ' ' && line[i] <= '`');
  unsigned char back[64];
  EXPECT_EQ(uu::DecodeLine(c, line, n, back), 45);
  EXPECT_EQ(std::vector<unsigned char>(back, back + 45), data);
  c.UseXX();
  EXPECT_EQ(uu::EncodeLine(c, data.data(), 45, line), 61u);
  EXPECT_EQ(line[0], 'h');
  EXPECT_EQ(uu::DecodeLine(c, line, 61, back), 45);
  EXPECT_EQ(std::vector<unsigned char>(back, back + 45), data);
}

TEST(UuCodec, RoundTripsAllLengths) {
  for (std::size_t len : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 1000u}) {
    auto data = zktest::RandomBytes(len, static_cast<unsigned>(len));
    uu::Codec c;
    std::vector<unsigned char> out;
    EXPECT_EQ(Decode("begin 644 f\n" + Encode(c, data), out), 0) << len;
    EXPECT_EQ(out, data) << len;
  }
}

TEST(UuCodec, BlanksDecodeAsGraveAccent) {
  uu::Codec c;
  std::vector<unsigned char> data(6, 0);
  char line[64];
  std::string l(line, uu::EncodeLine(c, data.data(), 6, line));
  ASSERT_NE(l.find('`'), std::string::npos);
  std::string blanks = l;
  for (char& ch : blanks)
    if (ch == '`') ch = ' ';
  std::vector<unsigned char> a, b;
  EXPECT_EQ(Decode("begin 644 f\n" + l + "\nend\n", a), 0);
  EXPECT_EQ(Decode("begin 644 f\n" + blanks + "\r\nend\r\n", b), 0);
  EXPECT_EQ(a, data);
  EXPECT_EQ(b, data);
}

TEST(UuCodec, XXChosenByTheCountCharacter) {
  uu::Codec xx;
  xx.UseXX();
  auto data = zktest::RandomBytes(100, 7);
  std::vector<unsigned char> out;
  EXPECT_EQ(Decode("begin 644 x.bin\n" + Encode(xx, data), out), 0);
  EXPECT_EQ(out, data);
  // A fresh codec starts with UU again.
  uu::Codec fresh;
  EXPECT_FALSE(fresh.xx);
}

// A body line that begins with "end" is data when its length character gives bytes and the
// line holds them all: an XX line of 42 bytes begins with 'e', and the data can make "nd" follow.
TEST(UuCodec, EndLikeLinesThatAreWholeDataLines) {
  std::string alpha = uu::kXXAlphabet;
  std::string reversed(alpha.rbegin(), alpha.rend());
  uu::Codec xx, custom;
  xx.UseXX();
  ASSERT_TRUE(custom.UseCustom(reversed.data()));
  // First bytes of a line that encode as "nd" after the length character.
  auto endLike = [](std::size_t n, std::size_t at, unsigned char b0, unsigned char b1) {
    auto d = zktest::RandomBytes(n, static_cast<unsigned>(n));
    d[at] = b0;
    d[at + 1] = b1;
    return d;
  };
  struct Case {
    const char* what;
    const uu::Codec& codec;
    std::string head;  // in front of the begin line
    std::vector<unsigned char> data;
  } cases[] = {
      {"XX, 87 bytes: the second line", xx, "", endLike(87, 45, 0xCE, 0x90)},
      {"XX, 42 bytes: the only line", xx, "", endLike(42, 0, 0xCE, 0x90)},
      {"XX, 132 bytes: the third line", xx, "", endLike(132, 90, 0xCE, 0x9F)},
      {"UU with a table: 21 bytes begin with 'e'", custom,
       "table\n" + reversed.substr(0, 32) + "\n" + reversed.substr(32) + "\n", endLike(66, 45, 0x31, 0x60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = Encode(c.codec, c.data);
    std::size_t lastLine = body.rfind('\n', body.size() - 6);
    ASSERT_EQ(body.compare(body.rfind('\n', lastLine - 1) + 1, 3, "end"), 0) << body;
    std::vector<unsigned char> out;
    EXPECT_EQ(Decode(c.head + "begin 644 f\n" + body, out), 0);
    EXPECT_EQ(out, c.data);
  }
  // "end" lines that are not whole data lines end the body as before.
  std::vector<unsigned char> out;
  EXPECT_EQ(Decode("begin 644 f\nhabc" + std::string(57, '+') + "\nend of the file\n", out), 0);
  EXPECT_EQ(out.size(), 45u);
  EXPECT_EQ(Decode("begin 644 f\nhabc" + std::string(57, '+') + "\nendnd\n", out), 0);
  EXPECT_EQ(out.size(), 45u);
}

TEST(UuCodec, TableBlocks) {
  std::string alpha = uu::kXXAlphabet;
  std::string reversed(alpha.rbegin(), alpha.rend());
  uu::Codec custom;
  ASSERT_TRUE(custom.UseCustom(reversed.data()));
  auto data = zktest::RandomBytes(50, 3);
  std::string body = Encode(custom, data);
  std::string table = "table\n" + reversed.substr(0, 32) + "\n" + reversed.substr(32) + "\n";
  std::vector<unsigned char> out;
  EXPECT_EQ(Decode("header\n" + table + "begin 644 t\n" + body, out), 0);
  EXPECT_EQ(out, data);
  std::string repeated = reversed;
  repeated[5] = repeated[6];
  EXPECT_EQ(Decode("table\n" + repeated.substr(0, 32) + "\n" + repeated.substr(32) + "\nbegin 644 t\n" + body, out), -1);
  EXPECT_EQ(Decode("table\nabc\nbegin 644 t\n" + body, out), -1);
}

TEST(UuCodec, BeginLineAndBodyErrors) {
  std::vector<unsigned char> out;
  std::string name;
  // The name is the rest of the line, blanks inside it included (as uudecode takes it, and as
  // the engine writes it); never cut into another name.
  EXPECT_EQ(Decode("junk\nbegin 600 my file.txt \r\n#86)C\n`\nend\n", out, &name), 0);
  EXPECT_EQ(name, "my file.txt");
  // Begin lines longer than a line piece, and one that fills a piece exactly.
  for (std::size_t n : {300u, 244u, 245u}) {
    std::string long_(n, 'n');
    EXPECT_EQ(Decode("begin 644 " + long_ + "\n#86)C\n`\nend\n", out, &name), 0) << n;
    EXPECT_EQ(name, long_);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
  }
  EXPECT_EQ(Decode("begin 6x4 f\n#86)C\n`\nend\n", out, &name), -1);
  EXPECT_EQ(Decode("begin 644\n#86)C\n`\nend\n", out, &name), -1);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
  EXPECT_EQ(Decode("no begin here\n", out), -1);
  EXPECT_EQ(Decode("begin-base64 644 f\nYWJj\n====\n", out), -1);
  struct Case {
    std::string body;
    int status;
  } cases[] = {
      {"#86)C\nend\n", 0},       // "end" right after the first data line
      {"#86)C\n", 9964},         // no end line
      {"", 9964},                // nothing behind the begin line
      {"#86)\nend\n", 9964},     // line ends too early
      {"#86)\x81\nend\n", 9964}, // character outside the alphabet
      {"M" + std::string(59, '0') + "a\nend\n", 9964},  // ... as the last of a full line
      {"\x81" "86)C\nend\n", 9964},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(std::string("begin 644 f\n") + c.body, out), c.status) << c.body;
}

TEST(UuCodec, WriteFailureIsReported) {
  TextReader r("begin 644 f\n#86)C\n`\nend\n");
  uu::Codec c;
  std::string n;
  ASSERT_EQ(uu::FindUuBegin(r, c, n), 0);
  Collect sink;
  sink.fail = true;
  EXPECT_EQ(uu::DecodeBody(r, c, sink), 101);
}

TEST(UuCodec, LongLinesReadInPieces) {
  // Whatever pieces the stream comes in: lines of 254 characters at most, CR dropped only
  // before LF, the last line without a line end.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {std::string(600, 'a') + "\nb\r\n", {std::string(254, 'a'), std::string(254, 'a'), std::string(92, 'a'), "b"}},
      {std::string(254, 'c') + "\n", {std::string(254, 'c'), ""}},
      {std::string(253, 'c') + "\r\nx", {std::string(253, 'c'), "x"}},
      {std::string(254, 'c') + "\r\n", {std::string(254, 'c'), ""}},
      {std::string(253, 'c') + "\ry\n", {std::string(253, 'c') + "\r", "y"}},
      {"a\rb\r\r\nc\r", {"a\rb\r", "c\r"}},
      {"\n\n", {"", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << c.text.size() << " characters, pieces of " << piece);
      // Both ways of taking a piece: as a copy and where it lies in the block.
      TextReader r(c.text, piece), v(c.text, piece);
      std::string line;
      std::string_view view;
      std::vector<std::string> lines, views;
      while (r.Next(line)) lines.push_back(line);
      while (v.Next(view)) views.emplace_back(view);
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(views, c.lines);
      EXPECT_EQ(r.Consumed(), c.text.size());
      EXPECT_EQ(v.Consumed(), c.text.size());
    }
  }
}

}  // namespace
