#pragma once

#include "ryngstmultimedia_global.h"

namespace Ryn {
namespace GStreamer {

// Process-wide GStreamer set-up. Static operations only.
class RYNGSTMULTIMEDIA_EXPORT CGstMultimediaLibrary
{
public:
    // Initialises GStreamer; it may consume its own options from argc/argv. Always true.
    static bool initialize(int *argc, char ***argv);
    // GStreamer stays initialised until the process ends.
    static void finalize();
    // Ranks the software H.264 decoder above (true) or below (false) primary-ranked hardware
    // decoders for every pipeline built afterwards. Does nothing when the decoder is not installed.
    static void setAlwaysUseSoftwareDecoding(bool alwaysUseSoftwareDecoding);

    // Ranks applied by setAlwaysUseSoftwareDecoding.
    static constexpr int SoftwareDecoderPreferredRank = 512;
    static constexpr int SoftwareDecoderFallbackRank = 128;

    CGstMultimediaLibrary() = delete;
};

} // namespace GStreamer
} // namespace Ryn
