#include "rar_pack.h"

namespace rar {

struct Rar15Packer::Impl {};

Rar15Packer::Rar15Packer() = default;
Rar15Packer::~Rar15Packer() = default;
bool Rar15Packer::Init(int) { return false; }
void Rar15Packer::StartFile(PackedSink*, bool) {}
bool Rar15Packer::Write(const std::uint8_t*, std::size_t) { return false; }
bool Rar15Packer::FinishFile() { return false; }
void Rar15Packer::SaveState() {}
void Rar15Packer::RestoreState() {}

}  // namespace rar
