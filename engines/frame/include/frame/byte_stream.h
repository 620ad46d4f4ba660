// Byte streams the format cores read and write through: a file of the engine, or bytes in
// memory in the tests. Header only, so that the cores need no part of the frame.
#pragma once
#include <cstddef>
#include <cstdint>

namespace frame {

// Random-access input. Seeking past the end is allowed; reads there answer 0.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;  // bytes read, -1 on error
  virtual bool Seek(std::int64_t position) = 0;
  virtual std::int64_t Tell() = 0;
  virtual std::int64_t Size() = 0;
};

// Output; false when the bytes could not all be written.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* data, std::size_t count) = 0;
};

}  // namespace frame
