// ZKRar32 writing: new archives, update and delete, folders and comments.
#pragma once
#include "frame/frame.h"

namespace rarw {

// Reader services the writer uses (rar_engine.cpp).
void ListEntries(ArcFileList* list, FileMaskList* masks);
void ExtractEntries(FileMaskList* masks);

// Hooks.
void Compress(FileMaskList* masks);
// A new archive at the archive path (behind a waiting self-extractor head).
void WriteSfxArchive(FileMaskList* masks);
void DeleteFiles(FileMaskList* masks);
void CreateDirectory(const char* name);
void SetMainComment(const ArcComment* comment);
void SetFileComments(FileMaskList* masks, const ArcComment* comment);

}  // namespace rarw
