#pragma once
// Sound input and output through the Windows wave API (waveIn, waveOut).

#include <memory>

#include "audio/audio_io.h"

namespace bitloom::audio {

std::unique_ptr<System> MakeWaveSystem();

}  // namespace bitloom::audio
