#pragma once
// Sound input and output through PortAudio (on Linux through ALSA, which
// reaches PulseAudio or PipeWire through their plugins).

#include <memory>

#include "audio/audio_io.h"

namespace bitloom::audio {

// Null when PortAudio cannot start; then the program has no sound.
std::unique_ptr<System> MakePortAudioSystem();

}  // namespace bitloom::audio
