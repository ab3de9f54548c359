/*
 * Decompresses one whole in-memory Brotli stream into a string. All input is handed over at once,
 * and output is drained through a 64 KiB stack buffer until the decoder reports success or an
 * error.
 */
#include "shell/brotli_decode.h"

#include <memory>

#include <brotli/decode.h>

namespace nemba::shell {

Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  // The deleter frees the decoder on every return path. The null arguments select the library's
  // default allocator.
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return fail("brotli: out of memory");

  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  // Each pass yields at most 64 KiB, so a 200 KiB result takes four passes, the last one reporting
  // success.
  char buffer[65536];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    auto* next_out = reinterpret_cast<std::uint8_t*>(buffer);
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    // Bytes are kept before the result is checked, since the final pass may have written some.
    out.append(buffer, sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // All input was given up front, so needing more means the stream ended early.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return fail("brotli: truncated stream");
    return fail(std::string("brotli: ") + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

}  // namespace nemba::shell
