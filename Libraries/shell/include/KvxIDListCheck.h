// The shape of a stored item-ID list: items of two or more bytes each (a 16-bit size first)
// ending exactly with the 2-byte zero terminator.
#pragma once
#include <cstddef>

bool KvxIsWellFormedIDList(const unsigned char* bytes, std::size_t size);
