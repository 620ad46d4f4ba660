// The collections: arrays, lists and maps of bytes, words, numbers, pointers, objects and
// strings. The serialisable ones store a count and their elements.
#pragma once
#include <algorithm>
#include <vector>

#include "framework/fw_object.h"
#include "framework/fw_string.h"

using POSITION = struct FwPosition*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

// An array of T: indices from 0; SetSize fills new places with T().
template <class T>
class CFwArray {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  void SetSize(INT_PTR size, INT_PTR growBy = -1) {
    (void)growBy;
    m_data.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }
  const T& GetAt(INT_PTR i) const { return m_data.at(static_cast<std::size_t>(i)); }
  void SetAt(INT_PTR i, const T& v) { m_data.at(static_cast<std::size_t>(i)) = v; }
  T& ElementAt(INT_PTR i) { return m_data.at(static_cast<std::size_t>(i)); }
  const T* GetData() const { return m_data.data(); }
  T* GetData() { return m_data.data(); }
  void SetAtGrow(INT_PTR i, const T& v) {
    if (i < 0) return;
    if (i >= GetSize()) SetSize(i + 1);
    m_data[static_cast<std::size_t>(i)] = v;
  }
  INT_PTR Add(const T& v) {
    m_data.push_back(v);
    return GetSize() - 1;
  }
  INT_PTR Append(const CFwArray& other) {
    const INT_PTR first = GetSize();
    m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    return first;
  }
  void Copy(const CFwArray& other) {
    if (this != &other) m_data = other.m_data;
  }
  void InsertAt(INT_PTR i, const T& v, INT_PTR count = 1) {
    if (i < 0 || count <= 0) return;
    if (i > GetSize()) SetSize(i);
    m_data.insert(m_data.begin() + i, static_cast<std::size_t>(count), v);
  }
  void InsertAt(INT_PTR i, const CFwArray* other) {
    if (i < 0 || !other) return;
    if (i > GetSize()) SetSize(i);
    const std::vector<T> copy = other->m_data;
    m_data.insert(m_data.begin() + i, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    if (i < 0 || count <= 0 || i >= GetSize()) return;
    count = std::min(count, GetSize() - i);
    m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
  }
  const T& operator[](INT_PTR i) const { return GetAt(i); }
  T& operator[](INT_PTR i) { return ElementAt(i); }

 protected:
  std::vector<T> m_data;
};

// A doubly linked list of T; a POSITION names a node.
template <class T>
class CFwList {
  struct Node {
    Node* next;
    Node* prev;
    T value;
  };
  static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
  static POSITION P(Node* n) { return reinterpret_cast<POSITION>(n); }

 public:
  CFwList() = default;
  CFwList(const CFwList&) = delete;
  CFwList& operator=(const CFwList&) = delete;
  ~CFwList() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  T& GetHead() { return m_head->value; }
  const T& GetHead() const { return m_head->value; }
  T& GetTail() { return m_tail->value; }
  const T& GetTail() const { return m_tail->value; }
  T RemoveHead() {
    T v = m_head->value;
    RemoveAt(P(m_head));
    return v;
  }
  T RemoveTail() {
    T v = m_tail->value;
    RemoveAt(P(m_tail));
    return v;
  }
  POSITION AddHead(const T& v) { return InsertBefore(P(m_head), v); }
  POSITION AddTail(const T& v) { return InsertAfter(P(m_tail), v); }
  void AddHead(const CFwList* other) {
    for (Node* n = other->m_tail; n; n = n->prev) AddHead(n->value);
  }
  void AddTail(const CFwList* other) {
    for (Node* n = other->m_head; n; n = n->next) AddTail(n->value);
  }
  void RemoveAll() {
    while (m_head) {
      Node* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
  }
  POSITION GetHeadPosition() const { return P(m_head); }
  POSITION GetTailPosition() const { return P(m_tail); }
  T& GetNext(POSITION& pos) {
    Node* n = N(pos);
    pos = P(n->next);
    return n->value;
  }
  const T& GetNext(POSITION& pos) const {
    Node* n = N(pos);
    pos = P(n->next);
    return n->value;
  }
  T& GetPrev(POSITION& pos) {
    Node* n = N(pos);
    pos = P(n->prev);
    return n->value;
  }
  const T& GetPrev(POSITION& pos) const {
    Node* n = N(pos);
    pos = P(n->prev);
    return n->value;
  }
  T& GetAt(POSITION pos) { return N(pos)->value; }
  const T& GetAt(POSITION pos) const { return N(pos)->value; }
  void SetAt(POSITION pos, const T& v) { N(pos)->value = v; }
  void RemoveAt(POSITION pos) {
    Node* n = N(pos);
    if (!n) return;
    (n->prev ? n->prev->next : m_head) = n->next;
    (n->next ? n->next->prev : m_tail) = n->prev;
    delete n;
    --m_count;
  }
  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION pos, const T& v) {
    Node* at = N(pos);
    if (!at) at = m_head;
    Node* n = new Node{at, at ? at->prev : nullptr, v};
    if (!at) {
      n->prev = m_tail;
      (m_tail ? m_tail->next : m_head) = n;
      m_tail = n;
    } else {
      (at->prev ? at->prev->next : m_head) = n;
      at->prev = n;
    }
    ++m_count;
    return P(n);
  }
  POSITION InsertAfter(POSITION pos, const T& v) {
    Node* at = N(pos);
    if (!at) at = m_tail;
    Node* n = new Node{at ? at->next : nullptr, at, v};
    if (!at) {
      n->next = m_head;
      (m_head ? m_head->prev : m_tail) = n;
      m_head = n;
    } else {
      (at->next ? at->next->prev : m_tail) = n;
      at->next = n;
    }
    ++m_count;
    return P(n);
  }
  POSITION Find(const T& v, POSITION startAfter = nullptr) const {
    for (Node* n = startAfter ? N(startAfter)->next : m_head; n; n = n->next)
      if (n->value == v) return P(n);
    return nullptr;
  }
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_count) return nullptr;
    Node* n = m_head;
    while (index--) n = n->next;
    return P(n);
  }

 private:
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
};

// A map from K to V; iteration goes in insertion order.
template <class K, class V, class KArg = const K&>
class CFwMap {
  struct Node {
    Node* next;
    Node* prev;
    K key;
    V value;
  };
  static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }

 public:
  explicit CFwMap(INT_PTR blockSize = 10) { (void)blockSize; }
  CFwMap(const CFwMap&) = delete;
  CFwMap& operator=(const CFwMap&) = delete;
  ~CFwMap() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  BOOL Lookup(KArg key, V& value) const {
    Node* n = FindNode(key);
    if (!n) return FALSE;
    value = n->value;
    return TRUE;
  }
  V& operator[](KArg key) {
    Node* n = FindNode(key);
    if (!n) {
      n = new Node{nullptr, m_tail, K(key), V()};
      (m_tail ? m_tail->next : m_head) = n;
      m_tail = n;
      ++m_count;
    }
    return n->value;
  }
  void SetAt(KArg key, const V& value) { (*this)[key] = value; }
  BOOL RemoveKey(KArg key) {
    Node* n = FindNode(key);
    if (!n) return FALSE;
    (n->prev ? n->prev->next : m_head) = n->next;
    (n->next ? n->next->prev : m_tail) = n->prev;
    delete n;
    --m_count;
    return TRUE;
  }
  void RemoveAll() {
    while (m_head) {
      Node* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
  }
  POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(m_head); }
  void GetNextAssoc(POSITION& pos, K& key, V& value) const {
    Node* n = N(pos);
    key = n->key;
    value = n->value;
    pos = reinterpret_cast<POSITION>(n->next);
  }
  void InitHashTable(UINT, BOOL = TRUE) {}
  UINT GetHashTableSize() const { return 17; }

 private:
  Node* FindNode(KArg key) const {
    for (Node* n = m_head; n; n = n->next)
      if (n->key == key) return n;
    return nullptr;
  }
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
};

class CArchive;

#define FW_DECLARE_COLLECTION(name, base) \
  class FW_API name : public CObject, public base { \
    DECLARE_SERIAL(name)                            \
   public:                                          \
    void Serialize(CArchive& ar) override;          \
  };

#define FW_DECLARE_PLAIN_COLLECTION(name, base)     \
  class FW_API name : public CObject, public base { \
    DECLARE_DYNAMIC(name)                           \
  };

FW_DECLARE_COLLECTION(CByteArray, CFwArray<BYTE>)
FW_DECLARE_COLLECTION(CWordArray, CFwArray<WORD>)
FW_DECLARE_COLLECTION(CDWordArray, CFwArray<DWORD>)
FW_DECLARE_COLLECTION(CStringArray, CFwArray<CString>)
FW_DECLARE_COLLECTION(CObArray, CFwArray<CObject*>)
FW_DECLARE_PLAIN_COLLECTION(CUIntArray, CFwArray<UINT>)
FW_DECLARE_PLAIN_COLLECTION(CPtrArray, CFwArray<void*>)
FW_DECLARE_COLLECTION(CStringList, CFwList<CString>)
FW_DECLARE_COLLECTION(CObList, CFwList<CObject*>)
FW_DECLARE_PLAIN_COLLECTION(CPtrList, CFwList<void*>)

class FW_API CMapPtrToPtr : public CObject, public CFwMap<void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(INT_PTR blockSize = 10) : CFwMap(blockSize) {}
};
class FW_API CMapWordToPtr : public CObject, public CFwMap<WORD, void*, WORD> {
  DECLARE_DYNAMIC(CMapWordToPtr)
 public:
  explicit CMapWordToPtr(INT_PTR blockSize = 10) : CFwMap(blockSize) {}
};
class FW_API CMapStringToPtr : public CObject, public CFwMap<CString, void*, LPCSTR> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(INT_PTR blockSize = 10) : CFwMap(blockSize) {}
};
class FW_API CMapStringToOb : public CObject, public CFwMap<CString, CObject*, LPCSTR> {
  DECLARE_SERIAL(CMapStringToOb)
 public:
  explicit CMapStringToOb(INT_PTR blockSize = 10) : CFwMap(blockSize) {}
  void Serialize(CArchive& ar) override;
};
class FW_API CMapStringToString : public CObject, public CFwMap<CString, CString, LPCSTR> {
  DECLARE_SERIAL(CMapStringToString)
 public:
  explicit CMapStringToString(INT_PTR blockSize = 10) : CFwMap(blockSize) {}
  void Serialize(CArchive& ar) override;
};
