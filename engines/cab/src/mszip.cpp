// MSZIP: "CK" + a deflate stream per block; a block's matches may reach into the blocks
// before it in its folder.
#include <cstring>
#include <new>

#include "cab_codecs.h"
#include "zk_inflate.h"

namespace cab {

namespace {

struct MszipState {
  zkinflate::Inflater inflater;
  bool history = false;  // blocks of the folder came before
  std::uint8_t* out = nullptr;
  std::uint32_t outPos = 0, capacity = 0;
};

struct MszipHandle {
  std::uint32_t tag;
  MszipState* state;
  FreeFn free;
  std::uint32_t maxOutput;
};

MszipHandle* Check(void* h) {
  auto* m = static_cast<MszipHandle*>(h);
  return (m && m->tag == kTagMszip) ? m : nullptr;
}

// A block's output goes to the caller's buffer; more than it holds is damage.
bool TakeOutput(void* user, const std::uint8_t* data, std::uint32_t size) {
  auto* s = static_cast<MszipState*>(user);
  if (size > s->capacity - s->outPos) return false;
  std::memcpy(s->out + s->outPos, data, size);
  s->outPos += size;
  return true;
}

}  // namespace

int MszipCreate(std::uint32_t* maxOutput, AllocFn alloc, FreeFn free, std::uint32_t* inputSize,
                void** handle) {
  if (!maxOutput || !inputSize) return kCodecBadParams;
  if (*maxOutput == 0 || *maxOutput > kMaxBlockOutput) *maxOutput = kMaxBlockOutput;
  *inputSize = *maxOutput + 12;
  if (!handle) return kCodecOk;
  auto* h = static_cast<MszipHandle*>(alloc(sizeof(MszipHandle)));
  if (!h) return kCodecNoMemory;
  void* room = alloc(sizeof(MszipState));
  if (!room) {
    free(h);
    return kCodecNoMemory;
  }
  h->tag = kTagMszip;
  h->state = new (room) MszipState;
  h->free = free;
  h->maxOutput = *maxOutput;
  *handle = h;
  return kCodecOk;
}

int MszipDecode(void* handle, const std::uint8_t* input, std::uint32_t inputLength,
                std::uint8_t* output, std::uint32_t* outputLength) {
  MszipHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  if (inputLength > h->maxOutput + 12 || !outputLength) return kCodecBadParams;
  if (inputLength < 2 || input[0] != 'C' || input[1] != 'K') return kCodecDataError;
  MszipState& s = *h->state;
  s.out = output;
  s.outPos = 0;
  s.capacity = *outputLength < h->maxOutput ? *outputLength : h->maxOutput;
  s.inflater.StartInput(nullptr, nullptr, input + 2, inputLength - 2);
  // A block ends with its last deflate block, or with the first one that fills it.
  int rc = s.inflater.Inflate(false, s.history, &TakeOutput, &s, s.capacity);
  // A damaged block leaves no history the next one could rely on.
  s.history = rc == zkinflate::Inflater::kOk && !s.inflater.stopped();
  if (!s.history) return rc == zkinflate::Inflater::kNoMemory ? kCodecNoMemory : kCodecDataError;
  *outputLength = s.outPos;
  return kCodecOk;
}

int MszipReset(void* handle) {
  MszipHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  h->state->history = false;
  return kCodecOk;
}

int MszipDestroy(void* handle) {
  MszipHandle* h = Check(handle);
  if (!h) return kCodecBadHandle;
  h->tag = 0;
  FreeFn free = h->free;
  h->state->~MszipState();
  free(h->state);
  free(h);
  return kCodecOk;
}

}  // namespace cab
