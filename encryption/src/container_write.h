// The container writer's pieces, for the writers built on it (new containers, updates, the
// self-extractor writer, the hiding engine).
#pragma once
#include <cstdint>
#include <string>

#include "custra/custra_api.h"
#include "platform/win_types.h"

namespace custra {

class Packer;

// Packs the source (size bytes, read from its start) into out at out's position as the cipher
// stream of the kind under the password, or stores it when packing does not make it smaller;
// cuts out behind the data. False on a status.
bool WriteCipherStream(win::HANDLE source, std::uint32_t size, win::HANDLE out, const char* password,
                       std::int32_t kind, Packer& packer, std::uint32_t* packedSize,
                       std::uint32_t* crc);

// The name an entry is stored under (OEM, at most 255 characters); false when nothing fits.
bool StoredEntryName(const char* nameToStore, char* out);
// Completes and writes one entry header (enciphered when the run's headers are).
bool WriteEntryHeader(win::HANDLE out, VeilorEntryHeader header, const char* storedName);
// Writes one file as an entry at out's position. True also when the skip callback passed it
// over.
bool WriteEntry(win::HANDLE out, const char* sourcePath, const char* nameToStore, Packer& packer);
bool WriteMainHeader(win::HANDLE out);

// The files that the masks name (wildcards add nothing); status 9967 when none.
bool BuildAddList(const FileMaskList* masks, FileMaskList* addList);
// Source path and name to store of an add-list node; false when too long.
bool AddListPaths(const FileMaskNode* node, std::string& source, std::string& nameToStore);
// Writes every add-list node not named in keep; counts the nodes handled.
bool WriteAddListEntries(win::HANDLE out, const FileMaskList& addList, const FileMaskList* keep,
                         Packer& packer, int* handled);
// The run has the passwords that writing needs; status 9953 otherwise.
bool CheckWritePasswords();

}  // namespace custra
