// Fuzzes the self-extractor launcher's decoder: any input as the packed stub behind the
// launcher (it must end with its input), and an input starting with 'P' packed by the test
// side's packer and unpacked again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "launcher_codec.h"
#include "launcher_packer.h"

namespace {

struct Source {
  const std::uint8_t* data;
  std::size_t size, at;
  bool Next(std::uint8_t& b) {
    if (at >= size) return false;
    b = data[at++];
    return true;
  }
};

struct Sink {
  std::size_t total = 0;
  bool Write(const std::uint8_t*, std::uint32_t n) {
    total += n;
    return total <= (1u << 22);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 'P') {
    std::vector<std::uint8_t> in(data + 1, data + size);
    std::vector<std::uint8_t> out;
    if (!launcher::Unpack(launcher::Pack(in), out) || out != in) std::abort();
    return 0;
  }
  if (size < 4) return 0;
  std::uint32_t stated = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  Source src{data + 4, size - 4, 0};
  Sink sink;
  auto trees = std::make_unique<launcher::Trees>();
  auto window = std::make_unique<std::uint8_t[]>(launcher::kWindow);
  launcher::UnpackStub(*trees, src, stated, sink, window.get());
  return 0;
}
