// CString, the collections, CMemFile and the run-time classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/framework_core.h"

namespace {

std::string S(const CString& s) { return std::string(static_cast<LPCSTR>(s), s.GetLength()); }

// True when the call throws a framework exception of the kind E (which is then deleted).
template <class E, class F>
bool Throws(F call) {
  try {
    call();
  } catch (E* e) {
    e->Delete();
    return true;
  } catch (CException* e) {
    e->Delete();
  }
  return false;
}

TEST(CStringTest, CopiesShareUntilOneChanges) {
  CString a("Ordner");
  CString b(a);
  EXPECT_EQ(static_cast<LPCSTR>(a), static_cast<LPCSTR>(b));
  b.SetAt(0, 'o');
  EXPECT_EQ(S(a), "Ordner");
  EXPECT_EQ(S(b), "ordner");
  CString c = a;
  c += "\\Datei";
  EXPECT_EQ(S(a), "Ordner");
  EXPECT_EQ(S(c), "Ordner\\Datei");
}

TEST(CStringTest, EmptyStringsAreOneSharedValue) {
  CString a;
  CString b("");
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(static_cast<LPCSTR>(a), static_cast<LPCSTR>(b));
  a = b;
  b.Empty();
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_STREQ(static_cast<LPCSTR>(CString(static_cast<LPCSTR>(nullptr))), "");
}

TEST(CStringTest, SubstringsClampTheirRanges) {
  const CString s("abcdef");
  EXPECT_EQ(S(s.Mid(2)), "cdef");
  EXPECT_EQ(S(s.Mid(2, 2)), "cd");
  EXPECT_EQ(S(s.Mid(-3, 2)), "ab");
  EXPECT_EQ(S(s.Mid(4, 10)), "ef");
  EXPECT_EQ(S(s.Mid(9)), "");
  EXPECT_EQ(S(s.Left(10)), "abcdef");
  EXPECT_EQ(S(s.Left(-1)), "");
  EXPECT_EQ(S(s.Right(2)), "ef");
  EXPECT_EQ(s.GetAt(6), '\0');
}

TEST(CStringTest, SearchesAndEdits) {
  CString s("a;b;;c");
  EXPECT_EQ(s.Find(';'), 1);
  EXPECT_EQ(s.Find(';', 2), 3);
  EXPECT_EQ(s.Find(";;"), 3);
  EXPECT_EQ(s.ReverseFind(';'), 4);
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(s.Find(';', 99), -1);
  EXPECT_EQ(s.Replace(";", ", "), 3);
  EXPECT_EQ(S(s), "a, b, , c");
  EXPECT_EQ(s.Remove(' '), 3);
  EXPECT_EQ(S(s), "a,b,,c");
  s.Insert(1, "XY");
  EXPECT_EQ(S(s), "aXY,b,,c");
  s.Delete(1, 2);
  EXPECT_EQ(S(s), "a,b,,c");
  CString t("  x y \t");
  t.TrimLeft();
  t.TrimRight();
  EXPECT_EQ(S(t), "x y");
  CString u("\"quoted\"");
  u.TrimLeft('"');
  u.TrimRight("\"");
  EXPECT_EQ(S(u), "quoted");
}

TEST(CStringTest, CaseOfGermanLettersInCp1252) {
  CString s("\xe4rger \xd6l");
  s.MakeUpper();
  EXPECT_EQ(S(s), "\xc4RGER \xd6L");
  s.MakeLower();
  EXPECT_EQ(S(s), "\xe4rger \xf6l");
  EXPECT_EQ(CString("\xc4RGER").CompareNoCase("\xe4rger"), 0);
}

TEST(CStringTest, FormatGrowsAsNeeded) {
  CString s;
  s.Format("%s-%05d", std::string(300, 'x').c_str(), 42);
  EXPECT_EQ(s.GetLength(), 306);
  EXPECT_EQ(S(s.Right(6)), "-00042");
}

TEST(CStringTest, BufferAccess) {
  CString s("abc");
  CString shared(s);
  LPSTR p = s.GetBuffer(10);
  std::strcpy(p, "abcdefgh");
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), "abcdefgh");
  EXPECT_EQ(S(shared), "abc");
  p = s.GetBuffer(0);
  p[2] = '\0';
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 2);
  s.GetBufferSetLength(4);
  EXPECT_EQ(s.GetLength(), 4);
}

TEST(CStringTest, ExtractSubString) {
  CString part;
  EXPECT_TRUE(AfxExtractSubString(part, "Neu\nNeue Datei anlegen", 1));
  EXPECT_EQ(S(part), "Neue Datei anlegen");
  EXPECT_TRUE(AfxExtractSubString(part, "a|b|", 2, '|'));
  EXPECT_EQ(S(part), "");
  EXPECT_FALSE(AfxExtractSubString(part, "a|b", 2, '|'));
}

TEST(Collections, ArraysInsertRemoveAndGrow) {
  CStringArray a;
  a.Add("b");
  a.InsertAt(0, "a");
  a.SetAtGrow(3, "d");
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_EQ(S(a[2]), "");
  a.RemoveAt(1, 2);
  ASSERT_EQ(a.GetSize(), 2);
  EXPECT_EQ(S(a[1]), "d");
  a.RemoveAt(5);
  EXPECT_EQ(a.GetUpperBound(), 1);
  CDWordArray d;
  d.SetSize(3);
  EXPECT_EQ(d[2], 0u);
}

TEST(Collections, ListsWalkBothWays) {
  CStringList l;
  l.AddTail("2");
  l.AddHead("1");
  POSITION three = l.AddTail("3");
  l.InsertBefore(three, "2b");
  CString order;
  for (POSITION p = l.GetHeadPosition(); p;) order += l.GetNext(p);
  EXPECT_EQ(S(order), "122b3");
  order.Empty();
  for (POSITION p = l.GetTailPosition(); p;) order += l.GetPrev(p);
  EXPECT_EQ(S(order), "32b21");
  EXPECT_EQ(l.Find("2b"), l.FindIndex(2));
  l.RemoveAt(l.Find("2b"));
  EXPECT_EQ(S(l.RemoveHead()), "1");
  EXPECT_EQ(S(l.RemoveTail()), "3");
  EXPECT_EQ(l.GetCount(), 1);
}

TEST(Collections, MapsLookUpAndRemove) {
  CMapPtrToPtr map(10);
  int a = 0, b = 0;
  map[&a] = &b;
  map.SetAt(&b, &a);
  void* out = nullptr;
  ASSERT_TRUE(map.Lookup(&a, out));
  EXPECT_EQ(out, &b);
  EXPECT_TRUE(map.RemoveKey(&a));
  EXPECT_FALSE(map.Lookup(&a, out));
  EXPECT_EQ(map.GetCount(), 1);
  CMapStringToString names;
  names["eins"] = "1";
  names["zwei"] = "2";
  int seen = 0;
  CString k, v;
  for (POSITION p = names.GetStartPosition(); p; ++seen) names.GetNextAssoc(p, k, v);
  EXPECT_EQ(seen, 2);
}

TEST(RuntimeClasses, KindsAndCreation) {
  CStringArray a;
  EXPECT_TRUE(a.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_TRUE(a.IsKindOf(RUNTIME_CLASS(CStringArray)));
  EXPECT_FALSE(a.IsKindOf(RUNTIME_CLASS(CObList)));
  EXPECT_TRUE(a.IsSerializable());
  CPtrArray p;
  EXPECT_FALSE(p.IsSerializable());
  EXPECT_EQ(CRuntimeClass::FromName("CStringList"), RUNTIME_CLASS(CStringList));
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  CObject* made = RUNTIME_CLASS(CWordArray)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CWordArray));
  delete made;
  EXPECT_EQ(RUNTIME_CLASS(CPtrArray)->CreateObject(), nullptr);
}

TEST(MemFile, GrowsReadsSeeksAndDetaches) {
  CMemFile f(16);
  f.Write("0123456789", 10);
  f.Write("abcdefghij", 10);
  EXPECT_EQ(f.GetLength(), 20u);
  f.SeekToBegin();
  char buf[32] = {};
  EXPECT_EQ(f.Read(buf, 32), 20u);
  EXPECT_EQ(std::string(buf, 20), "0123456789abcdefghij");
  EXPECT_EQ(f.Seek(-5, CFile::end), 15u);
  EXPECT_EQ(f.Read(buf, 2), 2u);
  EXPECT_TRUE(Throws<CFileException>([&] { f.Seek(-100, CFile::current); }));
  f.SetLength(4);
  EXPECT_EQ(f.GetPosition(), 4u);
  BYTE* block = f.Detach();
  EXPECT_EQ(std::memcmp(block, "0123", 4), 0);
  std::free(block);
  EXPECT_EQ(f.GetLength(), 0u);
}

TEST(MemFile, AFixedBlockDoesNotGrow) {
  BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CMemFile f(block, sizeof block);
  EXPECT_EQ(f.GetLength(), 8u);
  f.Seek(6, CFile::begin);
  EXPECT_TRUE(Throws<CMemoryException>([&] { f.Write("xyz", 3); }));
}

}  // namespace
