/*
 * Plays and records through PortAudio's blocking calls. The maker initialises the library and
 * returns a system that terminates it when destroyed. The system opens mono streams through one
 * shared helper and hands each to a capture or playback object, which then owns the stream and
 * closes it. Overflows and underflows are only counted, while any other error is kept as text and
 * makes later calls return false at once.
 */
#include "audio/portaudio/portaudio_backend.h"

#include <portaudio.h>

#include <algorithm>
#include <string>
#include <vector>

#if defined(__linux__)
#include <alsa/asoundlib.h>
#endif
#include <fcntl.h>
#include <unistd.h>

namespace bitloom::audio {
namespace {

#if defined(__linux__)
// ALSA prints every device it probes and cannot open to stderr; what failed
// for the user is said by the stream's own error instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

std::string Why(PaError e) { return Pa_GetErrorText(e); }

constexpr double kInputLatency = 0.25;

// At 44100 Hz a block is 2205 frames; fractions are dropped, so 11025 Hz gives 551.
std::uint32_t FramesPerBlock(std::uint32_t rate) { return rate * kBlockMilliseconds / 1000; }

// Opens a mono 16-bit stream in blocking mode on the chosen device.
PaStream* OpenStream(const StreamOptions& options, bool input, std::string& deviceName, AudioError& error) {
  PaDeviceIndex index = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
  if (!options.device.empty()) {
    std::vector<Device> devices;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      // A device without info still gets an entry, with no channels so that it is never picked.
      // Skipping it would shift the later positions, which are used as PortAudio device indexes
      // below.
      devices.push_back({info ? info->name : "", info ? info->maxInputChannels : 0,
                         info ? info->maxOutputChannels : 0, false, false});
    }
    const auto picked = PickDevice(devices, options.device, input);
    if (!picked) {
      error.text =
          "No " + std::string(input ? "input" : "output") + " device named \"" + options.device + "\"";
      return nullptr;
    }
    index = static_cast<PaDeviceIndex>(*picked);
  }
  if (index == paNoDevice) {
    error.text = input ? "There is no sound input device" : "There is no sound output device";
    return nullptr;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
  deviceName = info ? info->name : "";
  PaStreamParameters p{};
  p.device = index;
  p.channelCount = 1;
  p.sampleFormat = paInt16;
  // Output: the high latency, so that a busy machine leaves no gap in what a
  // TRS-80 hears. Input: a quarter second, no more, since what still waits
  // in the device's buffer when the user stops is not part of the take.
  const double low = info ? (input ? info->defaultLowInputLatency : info->defaultLowOutputLatency) : 0.05;
  const double high = info ? (input ? info->defaultHighInputLatency : info->defaultHighOutputLatency) : 0.25;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. With low 0.01 and high 0.1 the result is 0.1; with low 0.01 and high 0.5 it is
  // 0.25.
  p.suggestedLatency = input ? std::clamp(kInputLatency, low, std::max(low, high)) : high;
  PaStream* stream = nullptr;
  PaError e = Pa_OpenStream(&stream, input ? &p : nullptr, input ? nullptr : &p, options.rate,
                            FramesPerBlock(options.rate), paNoFlag, nullptr, nullptr);
  if (e == paNoError) e = Pa_StartStream(stream);
  if (e != paNoError) {
    // The stream is set here when it opened but did not start; if opening itself failed there is
    // normally nothing to close.
    if (stream) Pa_CloseStream(stream);
    error.text = "Cannot open \"" + deviceName + "\" at " + std::to_string(options.rate) + " Hz: " + Why(e);
    return nullptr;
  }
  return stream;
}

class PaCapture final : public Capture {
 public:
  PaCapture(PaStream* stream, std::uint32_t rate, std::string name)
      : stream_(stream), rate_(rate), name_(std::move(name)), block_(FramesPerBlock(rate)) {}
  ~PaCapture() override {
    // Abort does not wait for pending buffers, so ending a capture is quick.
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
  }
  bool Read(std::vector<std::int16_t>& out) override {
    if (!error_.empty()) return false;
    const std::size_t at = out.size();
    // Grows the caller's vector first and reads straight into the new part. After an overflow the
    // block is kept, since PortAudio still delivers frames and the loss lies before them; on a
    // real error the vector is cut back to its old length, so no silent zeros are left in the
    // take.
    out.resize(at + block_);
    const PaError e = Pa_ReadStream(stream_, out.data() + at, block_);
    if (e == paInputOverflowed) {
      ++overruns_;
    } else if (e != paNoError) {
      out.resize(at);
      error_ = Why(e);
      return false;
    }
    return true;
  }
  std::uint32_t overruns() const override { return overruns_; }
  std::string error() const override { return error_; }
  std::uint32_t rate() const override { return rate_; }
  std::string deviceName() const override { return name_; }

 private:
  PaStream* stream_;
  std::uint32_t rate_;
  std::string name_;
  unsigned long block_;
  std::uint32_t overruns_ = 0;
  std::string error_;
};

class PaPlayback final : public Playback {
 public:
  PaPlayback(PaStream* stream, std::uint32_t rate, std::string name)
      : stream_(stream), rate_(rate), name_(std::move(name)) {}
  ~PaPlayback() override {
    // Drops whatever is still queued; call Drain first if everything written is to be heard.
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
  }
  bool Write(const std::int16_t* frames, std::size_t count) override {
    if (!error_.empty()) return false;
    // Blocks until all frames are accepted. An underflow reports a gap before this call, and its
    // frames are queued all the same, so it still returns true.
    const PaError e = Pa_WriteStream(stream_, frames, static_cast<unsigned long>(count));
    if (e == paOutputUnderflowed) {
      // The first write finds the queue empty by nature.
      if (written_) ++underruns_;
    } else if (e != paNoError) {
      error_ = Why(e);
      return false;
    }
    written_ = true;
    return true;
  }
  bool Drain() override {
    if (!error_.empty()) return false;
    // The stream stays stopped afterwards and nothing here restarts it, so Drain belongs after the
    // last Write.
    const PaError e = Pa_StopStream(stream_);  // returns once the queue has been played
    if (e != paNoError) error_ = Why(e);
    return e == paNoError;
  }
  std::uint32_t underruns() const override { return underruns_; }
  std::string error() const override { return error_; }
  std::uint32_t rate() const override { return rate_; }
  std::string deviceName() const override { return name_; }

 private:
  PaStream* stream_;
  std::uint32_t rate_;
  std::string name_;
  bool written_ = false;
  std::uint32_t underruns_ = 0;
  std::string error_;
};

class PaSystem final : public System {
 public:
  // Pairs with the successful Pa_Initialize in the maker. Pa_Terminate also closes streams still
  // open, so captures and playbacks must be destroyed before the system.
  ~PaSystem() override { Pa_Terminate(); }
  std::vector<Device> Devices() override {
    std::vector<Device> out;
    const PaDeviceIndex in = Pa_GetDefaultInputDevice(), outDefault = Pa_GetDefaultOutputDevice();
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      // Entries without info are left out, so positions in this list need not equal PortAudio's
      // indexes.
      if (!info) continue;
      out.push_back({info->name, info->maxInputChannels, info->maxOutputChannels, i == in, i == outDefault});
    }
    return out;
  }
  std::unique_ptr<Capture> OpenCapture(const StreamOptions& options, AudioError& error) override {
    std::string name;
    PaStream* s = OpenStream(options, true, name, error);
    if (!s) return nullptr;
    return std::make_unique<PaCapture>(s, options.rate, name);
  }
  std::unique_ptr<Playback> OpenPlayback(const StreamOptions& options, AudioError& error) override {
    std::string name;
    PaStream* s = OpenStream(options, false, name, error);
    if (!s) return nullptr;
    return std::make_unique<PaPlayback>(s, options.rate, name);
  }
};

}  // namespace

std::unique_ptr<System> MakePortAudioSystem() {
#if defined(__linux__)
  // Must come before Pa_Initialize, whose probing is what triggers the messages.
  snd_lib_error_set_handler(QuietAlsa);
#endif
  // Starting probes every host API PortAudio was built with; the JACK client
  // library says on stderr that no JACK server runs, which is nothing the
  // user asked about.
  const int err = dup(2);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Redirects stderr for the whole process, other threads included, while PortAudio starts. If
  // either descriptor could not be had, the start goes ahead with stderr as it is.
  if (err >= 0 && null >= 0) dup2(null, 2);
  const PaError started = Pa_Initialize();
  // Restored before the result is checked, so a failed start does not leave stderr silenced.
  if (err >= 0 && null >= 0) dup2(err, 2);
  if (err >= 0) close(err);
  if (null >= 0) close(null);
  // No system object is made here, so Pa_Terminate is not called for an initialisation that
  // failed.
  if (started != paNoError) return nullptr;
  return std::make_unique<PaSystem>();
}

}  // namespace bitloom::audio
