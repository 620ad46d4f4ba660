// The status table of the engine interface.
#include "status.h"

#include <iterator>

namespace host {

namespace {

struct StatusRow {
  std::uint16_t code;
  const char* meaning;
};

constexpr StatusRow kStatusTable[] = {
    {0, "success"},
    {1, "archive sound, but its repair data do not match it"},
    {2, "a file (the archive or a source file) was not found"},
    {3, "a path was not found"},
    {4, "too many open files"},
    {5, "access denied: a file cannot be opened, read or created"},
    {6, "invalid file handle (the size of the open archive cannot be read)"},
    {8, "not enough memory"},
    {101, "disk full: fewer bytes written than asked"},
    {106, "the self-extractor head container or its GetSfxHead2 export is missing"},
    {153, "the cabinet reader failed"},
    {160, "the cabinet writer failed"},
    {2926, "cancelled"},
    {8902, "the temporary folder is not accessible"},
    {8903, "the medium of the temporary folder is full"},
    {8904, "a folder of that name exists already"},
    {8905, "this archive type holds no folders"},
    {8906, "the folder name holds invalid characters"},
    {8907, "the file name holds invalid characters"},
    {9894, "files cannot be deleted from a cabinet that was taken out of an .EXE file"},
    {9895, "files cannot be added to a cabinet that was taken out of an .EXE file"},
    {9896, "too many damaged blocks to repair"},
    {9897, "the repair data are damaged too"},
    {9898, "the repair data are of a newer version"},
    {9899, "the repair data do not match the archive"},
    {9900, "the archive holds no repair data"},
    {9901, "this archive type cannot add files"},
    {9902, "this archive type cannot delete files"},
    {9903, "this archive type cannot extract files"},
    {9904, "archives of this type cannot be encoded twice"},
    {9906, "no match in the file lists"},
    {9949, "files cannot be added to a multi-volume archive"},
    {9950, "files cannot be deleted from a multi-volume archive"},
    {9951, "the file is a later volume; the first volume is needed"},
    {9952, "the last volume was not found"},
    {9953, "a delete removed the last entry; the emptied archive file was deleted"},
    {9954, "protected archive: nothing may be added or taken out"},
    {9955, "file comment longer than 59 characters"},
    {9956, "file comment longer than 2048 characters"},
    {9957, "comment longer than 4096 characters"},
    {9958, "file comment longer than 32768 characters"},
    {9959, "files with another password cannot be added to a password-protected archive"},
    {9960, "compression method not supported"},
    {9961, "password protected, or the password is wrong"},
    {9962, "computed checksum differs from the stored one"},
    {9963, "the target file cannot be created"},
    {9964, "invalid data in the archive, or an unknown format version"},
    {9965, "not an LZH archive, or damaged"},
    {9966, "not a ZIP archive, or damaged"},
    {9967, "no data: nothing to compress"},
    {9968, "not an ARJ archive, or damaged"},
    {9969, "not a ZOO archive, or damaged"},
    {9970, "not a RAR archive, or damaged"},
    {9971, "not an ARC archive, or damaged"},
    {9972, "not a TAR archive, or damaged"},
    {9973, "not a GZIP archive, or damaged"},
    {9974, "not a UUE file, or damaged"},
    {9975, "not a CAB archive, or damaged"},
    {9976, "not an ACE archive, or damaged"},
    {9977, "a file is too large for this archive type (its size fields hold less than 4 GiB)"},
    {9978, "too many entries for this archive type (a ZIP archive holds at most 65,535)"},
    {9994, "files cannot be deleted from self-extracting archives of this type"},
    {9995, "files cannot be added to self-extracting archives of this type"},
    {32769, "function not supported"},
    {32770, "function not supported by this archive type"},
    {32771, "the head container has no head of the selected self-extractor type"},
};

}  // namespace

const char* StatusMeaning(std::uint16_t status) {
  for (const auto& row : kStatusTable)
    if (row.code == status) return row.meaning;
  return "unknown status";
}

std::string StatusText(std::uint16_t status) {
  return "status " + std::to_string(status) + ": " + StatusMeaning(status);
}

bool IsUnsupportedStatus(std::uint16_t status) {
  return status == 32769 || status == 32770 || status == 9901 || status == 9902 ||
         status == 9903;
}

}  // namespace host
