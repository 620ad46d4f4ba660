// CArchive: the stored forms byte for byte, round trips, and damaged input refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/framework_core.h"

namespace {

using Bytes = std::vector<BYTE>;

// A serialisable class of the test: a number and a link to another object.
class CNode : public CObject {
  DECLARE_SERIAL(CNode)
 public:
  LONG m_value = 0;
  CNode* m_pNext = nullptr;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_value << m_pNext;
    } else {
      ar >> m_value >> m_pNext;
    }
  }
};
IMPLEMENT_SERIAL(CNode, CObject, 3)

template <class Fill>
Bytes Store(Fill fill) {
  CMemFile file(1024);
  {
    CArchive ar(&file, CArchive::store, 4096);
    fill(ar);
    ar.Close();
  }
  const auto n = static_cast<std::size_t>(file.GetLength());
  BYTE* block = file.Detach();
  Bytes out(block, block + n);
  std::free(block);
  return out;
}

// Runs the reader over the bytes; answers the cause of an archive exception (-1: none).
template <class Read>
int Load(Bytes bytes, Read read) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096);
  try {
    read(ar);
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ArchiveForm, StringLengthPrefixes) {
  struct Case {
    int length;
    Bytes prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {3, {0x03}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    const CString text(static_cast<char>('a' + c.length % 26), c.length);
    const Bytes stored = Store([&](CArchive& ar) { ar << text; });
    ASSERT_EQ(stored.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + c.prefix.size()), c.prefix) << c.length;
    CString back;
    EXPECT_EQ(Load(stored, [&](CArchive& ar) { ar >> back; }), -1);
    EXPECT_TRUE(back == text) << c.length;
  }
}

TEST(ArchiveForm, GermanTextStaysInItsCodePage) {
  const CString text("Gr\xf6\xdf" "e");
  EXPECT_EQ(Store([&](CArchive& ar) { ar << text; }), (Bytes{0x05, 'G', 'r', 0xF6, 0xDF, 'e'}));
}

TEST(ArchiveForm, WideStringsAreReadAsAnsi) {
  // 0xFF 0xFFFE marks a string of 16-bit characters.
  const Bytes stored{0xFF, 0xFE, 0xFF, 0x03, 'O', 0, 0xE4, 0, 'l', 0};
  CString back;
  ASSERT_EQ(Load(stored, [&](CArchive& ar) { ar >> back; }), -1);
  EXPECT_STREQ(static_cast<LPCSTR>(back), "O\xe4l");
}

TEST(ArchiveForm, NumbersAreLittleEndian) {
  const Bytes stored = Store([](CArchive& ar) {
    ar << static_cast<BYTE>(1) << static_cast<WORD>(0x0203) << static_cast<DWORD>(0x04050607)
       << static_cast<LONG>(-2);
  });
  EXPECT_EQ(stored, (Bytes{1, 3, 2, 7, 6, 5, 4, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(ArchiveForm, CollectionsStoreCountAndElements) {
  CStringArray strings;
  strings.Add("C:\\");
  strings.Add("");
  strings.Add("Datei");
  EXPECT_EQ(Store([&](CArchive& ar) { strings.Serialize(ar); }),
            Concat({{0x03, 0x00, 0x03}, Text("C:\\"), {0x00, 0x05}, Text("Datei")}));

  CWordArray words;
  words.Add(0x1234);
  words.Add(0xFFFF);
  EXPECT_EQ(Store([&](CArchive& ar) { words.Serialize(ar); }),
            (Bytes{0x02, 0x00, 0x34, 0x12, 0xFF, 0xFF}));

  CByteArray big;
  big.SetSize(0x10000);
  const Bytes stored = Store([&](CArchive& ar) { big.Serialize(ar); });
  ASSERT_EQ(stored.size(), 6u + 0x10000);
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 6), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}));
}

TEST(ArchiveForm, ObjectsCarryClassTagsAndBackReferences) {
  CNode a;
  CNode b;
  a.m_value = 7;
  a.m_pNext = &b;
  b.m_value = 8;
  b.m_pNext = &a;  // a cycle: the second meeting of a is a back reference
  const Bytes stored = Store([&](CArchive& ar) { ar << &a << &b; });
  // new class (index 1): 0xFFFF, schema 3, name length 5, "CNode"; a is index 2;
  // b: class met before (0x8001), index 3; then a again (2); then b at the top level (3).
  const Bytes expected = Concat({{0xFF, 0xFF, 0x03, 0x00, 0x05, 0x00},
                                 Text("CNode"),
                                 {0x07, 0, 0, 0},
                                 {0x01, 0x80},
                                 {0x08, 0, 0, 0},
                                 {0x02, 0x00},
                                 {0x03, 0x00}});
  EXPECT_EQ(stored, expected);

  CNode* ra = nullptr;
  CNode* rb = nullptr;
  ASSERT_EQ(Load(stored, [&](CArchive& ar) { ar >> ra >> rb; }), -1);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra->m_value, 7);
  EXPECT_EQ(ra->m_pNext, rb);
  EXPECT_EQ(rb->m_pNext, ra);
  delete ra;
  delete rb;
}

TEST(ArchiveForm, ObjectListRoundTrip) {
  CObList list;
  CNode n1, n2;
  n1.m_value = 1;
  n2.m_value = 2;
  list.AddTail(&n1);
  list.AddTail(static_cast<CObject*>(nullptr));
  list.AddTail(&n2);
  const Bytes stored = Store([&](CArchive& ar) { list.Serialize(ar); });
  CObList back;
  ASSERT_EQ(Load(stored, [&](CArchive& ar) { back.Serialize(ar); }), -1);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(static_cast<CNode*>(back.GetHead())->m_value, 1);
  EXPECT_EQ(back.GetAt(back.FindIndex(1)), nullptr);
  EXPECT_EQ(static_cast<CNode*>(back.GetTail())->m_value, 2);
  while (!back.IsEmpty()) delete back.RemoveHead();
}

TEST(ArchiveDamage, RefusedWithTheirCause) {
  const Bytes node = Store([](CArchive& ar) {
    CNode n;
    ar << &n;
  });
  struct Case {
    const char* what;
    Bytes bytes;
    bool isString;
    int cause;
  };
  Bytes wrongSchema = node;
  wrongSchema[2] = 4;
  Bytes unknown = node;
  unknown[6] = 'X';
  const Case cases[] = {
      {"truncated string", {0x05, 'a', 'b'}, true, CArchiveException::endOfFile},
      {"huge string length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true,
       CArchiveException::endOfFile},
      {"truncated object", Bytes(node.begin(), node.end() - 1), false, CArchiveException::endOfFile},
      {"class index never stored", {0x05, 0x80}, false, CArchiveException::badIndex},
      {"object index never stored", {0x09, 0x00}, false, CArchiveException::badIndex},
      {"big class tag out of range", {0xFF, 0x7F, 0x00, 0x01, 0x00, 0x80}, false,
       CArchiveException::badIndex},
      {"unknown class", unknown, false, CArchiveException::badClass},
      {"other schema", wrongSchema, false, CArchiveException::badSchema},
      {"class name too long", {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00}, false,
       CArchiveException::badClass},
  };
  for (const Case& c : cases) {
    if (c.isString) {
      CString s;
      EXPECT_EQ(Load(c.bytes, [&](CArchive& ar) { ar >> s; }), c.cause) << c.what;
      continue;
    }
    CObject* out = nullptr;
    EXPECT_EQ(Load(c.bytes, [&](CArchive& ar) { out = ar.ReadObject(nullptr); }), c.cause)
        << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
}

TEST(ArchiveDamage, CountsBeyondTheInputAreRefused) {
  // 0xFFFF then a count of a billion strings, and nothing behind it.
  const Bytes stored{0xFF, 0xFF, 0x00, 0xCA, 0x9A, 0x3B};
  CStringArray strings;
  EXPECT_EQ(Load(stored, [&](CArchive& ar) { strings.Serialize(ar); }), CArchiveException::endOfFile);
  EXPECT_EQ(strings.GetSize(), 0);
  CDWordArray numbers;
  EXPECT_EQ(Load({0x10, 0x00, 1, 2, 3}, [&](CArchive& ar) { numbers.Serialize(ar); }),
            CArchiveException::endOfFile);
}

TEST(ArchiveDamage, DeepNestingIsRefused) {
  // A chain of a thousand nodes, each holding the next.
  std::vector<CNode> chain(1000);
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].m_pNext = &chain[i + 1];
  int cause = -1;
  try {
    Store([&](CArchive& ar) { ar << &chain[0]; });
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::generic);
}

TEST(ArchiveText, LinesAndTheWrongDirection) {
  const Bytes stored = Store([](CArchive& ar) { ar.WriteString("eins\r\nzwei\nletzte"); });
  std::vector<std::string> lines;
  ASSERT_EQ(Load(stored, [&](CArchive& ar) {
              CString line;
              while (ar.ReadString(line)) lines.emplace_back(static_cast<LPCSTR>(line));
            }),
            -1);
  EXPECT_EQ(lines, (std::vector<std::string>{"eins", "zwei", "letzte"}));
  EXPECT_EQ(Load({1, 2}, [](CArchive& ar) { ar << static_cast<BYTE>(1); }),
            CArchiveException::readOnly);
}

}  // namespace
