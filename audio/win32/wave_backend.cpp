/*
 * Records and plays mono 16-bit sound over a ring of blocks shared with the wave driver. The
 * system object resolves a device name to a number, opens the device with an event, and hands both
 * handles to a capture or playback stream, which closes them. Capture queues every block up front,
 * then each read takes the oldest filled block and queues it again; playback fills blocks as they
 * come free. The driver signals the event, but the done flag in a block's header decides whose
 * turn it is. The first failure is kept as text, and later reads or writes then return false.
 */
#include "audio/win32/wave_backend.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <string>
#include <vector>

namespace bitloom::audio {
namespace {

// Enough blocks queued that a busy second of the machine loses nothing.
constexpr int kBlocks = 20;

std::string Utf8(const wchar_t* text) {
  // The length counts the terminator, so "Mic" gives 4 and a string of 3. A result of 0 (failure)
  // or 1 (empty text) becomes an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::string InError(MMRESULT r) {
  wchar_t text[MAXERRORLENGTH] = {};
  waveInGetErrorTextW(r, text, MAXERRORLENGTH);
  return Utf8(text);
}

std::string OutError(MMRESULT r) {
  wchar_t text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextW(r, text, MAXERRORLENGTH);
  return Utf8(text);
}

// The derived fields must agree with the rest: one channel of 16 bits is 2 bytes a frame, so 8000
// Hz gives 16000 bytes a second.
WAVEFORMATEX Mono16(std::uint32_t rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = rate * 2;
  return f;
}

std::vector<std::string> InputNames() {
  std::vector<std::string> names;
  for (UINT i = 0; i < waveInGetNumDevs(); ++i) {
    WAVEINCAPSW caps{};
    // A device that cannot be queried still takes a place, with an empty name, because the index
    // in this list serves as the device number.
    names.push_back(waveInGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? Utf8(caps.szPname) : "");
  }
  return names;
}

std::vector<std::string> OutputNames() {
  std::vector<std::string> names;
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPSW caps{};
    names.push_back(waveOutGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? Utf8(caps.szPname) : "");
  }
  return names;
}

// The device number for a name among the devices of one direction; WAVE_MAPPER
// (the system's choice) for no name.
bool DeviceNumber(const StreamOptions& options, bool input, UINT& id, std::string& name, AudioError& error) {
  if (options.device.empty()) {
    id = WAVE_MAPPER;
    name = input ? "Default input" : "Default output";
    return true;
  }
  std::vector<Device> devices;
  for (const std::string& n : input ? InputNames() : OutputNames())
    devices.push_back({n, input ? 1 : 0, input ? 0 : 1, false, false});
  // The list holds one direction only, in device order, so the picked index is the number the open
  // call expects.
  const auto picked = PickDevice(devices, options.device, input);
  if (!picked) {
    error.text = "No " + std::string(input ? "input" : "output") + " device named \"" + options.device + "\"";
    return false;
  }
  id = static_cast<UINT>(*picked);
  name = devices[*picked].name;
  return true;
}

// The header points into the samples beside it, so neither may move or be resized while the driver
// holds the block. The rings get their full size in the constructor and never grow.
struct Block {
  WAVEHDR header{};
  std::vector<std::int16_t> frames;
};

class WaveCapture final : public Capture {
 public:
  WaveCapture(HWAVEIN in, HANDLE event, std::uint32_t rate, std::string name)
      : in_(in), event_(event), rate_(rate), name_(std::move(name)), blocks_(kBlocks) {}
  ~WaveCapture() override {
    // Reset makes the driver give back every queued block. Until then the headers cannot be
    // unprepared, nor the device closed.
    waveInReset(in_);
    for (Block& b : blocks_)
      if (b.header.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(in_, &b.header, sizeof b.header);
    waveInClose(in_);
    CloseHandle(event_);
  }
  bool Start() {
    const DWORD frames = rate_ * kBlockMilliseconds / 1000;
    for (Block& b : blocks_) {
      b.frames.assign(frames, 0);
      b.header.lpData = reinterpret_cast<LPSTR>(b.frames.data());
      b.header.dwBufferLength = frames * 2;
      MMRESULT r = waveInPrepareHeader(in_, &b.header, sizeof b.header);
      if (r == MMSYSERR_NOERROR) r = waveInAddBuffer(in_, &b.header, sizeof b.header);
      if (r != MMSYSERR_NOERROR) return Fail(r);
    }
    // Recording starts only once all blocks are queued, so the first frames have somewhere to go.
    const MMRESULT r = waveInStart(in_);
    return r == MMSYSERR_NOERROR || Fail(r);
  }
  bool Read(std::vector<std::int16_t>& out) override {
    if (!error_.empty()) return false;
    Block& b = blocks_[next_];
    while (!(b.header.dwFlags & WHDR_DONE)) {
      // One signal may stand for several finished blocks, or for one already read, so the flag is
      // tested again after every wait. It is also tested after a timeout, in case the block
      // finished at the last moment.
      if (WaitForSingleObject(event_, 2000) == WAIT_TIMEOUT && !(b.header.dwFlags & WHDR_DONE)) {
        error_ = "The sound input stopped delivering";
        return false;
      }
    }
    // Every block filled while this one waited: the device had nowhere to
    // put what came next.
    bool allDone = true;
    // This must run before the flag of the current block is cleared below, or the test could never
    // succeed.
    for (const Block& other : blocks_) allDone = allDone && (other.header.dwFlags & WHDR_DONE);
    if (allDone) ++overruns_;
    const std::size_t n = b.header.dwBytesRecorded / 2;
    // Appends to what the caller already holds, and only the frames recorded, since a block may
    // come back partly filled.
    out.insert(out.end(), b.frames.begin(), b.frames.begin() + static_cast<std::ptrdiff_t>(n));
    // Cleared before queueing, or the next pass round the ring would take the old flag for fresh
    // sound.
    b.header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    const MMRESULT r = waveInAddBuffer(in_, &b.header, sizeof b.header);
    if (r != MMSYSERR_NOERROR) return Fail(r);
    next_ = (next_ + 1) % blocks_.size();
    return true;
  }
  std::uint32_t overruns() const override { return overruns_; }
  std::string error() const override { return error_; }
  std::uint32_t rate() const override { return rate_; }
  std::string deviceName() const override { return name_; }

 private:
  bool Fail(MMRESULT r) {
    error_ = InError(r);
    return false;
  }
  HWAVEIN in_;
  HANDLE event_;
  std::uint32_t rate_;
  std::string name_;
  std::vector<Block> blocks_;
  std::size_t next_ = 0;
  std::uint32_t overruns_ = 0;
  std::string error_;
};

class WavePlayback final : public Playback {
 public:
  WavePlayback(HWAVEOUT out, HANDLE event, std::uint32_t rate, std::string name)
      : out_(out), event_(event), rate_(rate), name_(std::move(name)), blocks_(kBlocks) {}
  ~WavePlayback() override {
    // Reset drops whatever has not been played yet; call Drain first to hear the end.
    waveOutReset(out_);
    for (Block& b : blocks_)
      if (b.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_, &b.header, sizeof b.header);
    waveOutClose(out_);
    CloseHandle(event_);
  }
  bool Write(const std::int16_t* frames, std::size_t count) override {
    if (!error_.empty()) return false;
    const std::size_t perBlock = rate_ * kBlockMilliseconds / 1000;
    while (count > 0) {
      Block& b = blocks_[next_];
      if (!WaitFree(b)) return false;
      // The samples may be reallocated and the header is rebuilt below, so the driver must let go
      // of the block first.
      if (b.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_, &b.header, sizeof b.header);
      // The queue ran dry before this block: the machine heard a gap.
      bool allDone = queued_ > 0;
      // Blocks not prepared, including the current one, count as done: only a block still waiting
      // to play shows that the queue is alive.
      for (const Block& other : blocks_)
        allDone = allDone && (!(other.header.dwFlags & WHDR_PREPARED) || (other.header.dwFlags & WHDR_DONE));
      if (allDone) ++underruns_;
      // With 160 frames to a block, 400 frames go out as 160, 160 and 80; the short last block is
      // queued as it is, not padded.
      const std::size_t n = std::min(count, perBlock);
      b.frames.assign(frames, frames + n);
      b.header = WAVEHDR{};
      b.header.lpData = reinterpret_cast<LPSTR>(b.frames.data());
      b.header.dwBufferLength = static_cast<DWORD>(n * 2);
      MMRESULT r = waveOutPrepareHeader(out_, &b.header, sizeof b.header);
      if (r == MMSYSERR_NOERROR) r = waveOutWrite(out_, &b.header, sizeof b.header);
      if (r != MMSYSERR_NOERROR) {
        error_ = OutError(r);
        return false;
      }
      ++queued_;
      next_ = (next_ + 1) % blocks_.size();
      frames += n;
      count -= n;
    }
    return true;
  }
  // Waits for the blocks in index order, not play order, which is enough because all of them must
  // finish.
  bool Drain() override {
    for (Block& b : blocks_)
      if (!WaitFree(b)) return false;
    return true;
  }
  std::uint32_t underruns() const override { return underruns_; }
  std::string error() const override { return error_; }
  std::uint32_t rate() const override { return rate_; }
  std::string deviceName() const override { return name_; }

 private:
  // A block never written is not prepared and so is free at once. The five seconds apply to each
  // wait, and any signal starts them again.
  bool WaitFree(Block& b) {
    while ((b.header.dwFlags & WHDR_PREPARED) && !(b.header.dwFlags & WHDR_DONE)) {
      if (WaitForSingleObject(event_, 5000) == WAIT_TIMEOUT && !(b.header.dwFlags & WHDR_DONE)) {
        error_ = "The sound output stopped playing";
        return false;
      }
    }
    return true;
  }
  HWAVEOUT out_;
  HANDLE event_;
  std::uint32_t rate_;
  std::string name_;
  std::vector<Block> blocks_;
  std::size_t next_ = 0;
  // Only compared with zero, so that the very first block is not counted as a gap.
  std::size_t queued_ = 0;
  std::uint32_t underruns_ = 0;
  std::string error_;
};

class WaveSystem final : public System {
 public:
  std::vector<Device> Devices() override {
    std::vector<Device> out;
    const std::vector<std::string> ins = InputNames(), outs = OutputNames();
    for (std::size_t i = 0; i < ins.size(); ++i) out.push_back({ins[i], 1, 0, i == 0, false});
    for (std::size_t i = 0; i < outs.size(); ++i) out.push_back({outs[i], 0, 1, false, i == 0});
    return out;
  }
  std::unique_ptr<Capture> OpenCapture(const StreamOptions& options, AudioError& error) override {
    UINT id = 0;
    std::string name;
    if (!DeviceNumber(options, true, id, name, error)) return nullptr;
    const WAVEFORMATEX format = Mono16(options.rate);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HWAVEIN in = nullptr;
    const MMRESULT r = waveInOpen(&in, id, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
      CloseHandle(event);
      error.text = "Cannot open \"" + name + "\" at " + std::to_string(options.rate) + " Hz: " + InError(r);
      return nullptr;
    }
    // From here the stream owns both handles, so a failed start needs no cleanup beyond letting it
    // go out of scope.
    auto capture = std::make_unique<WaveCapture>(in, event, options.rate, name);
    if (!capture->Start()) {
      error.text = "Cannot start \"" + name + "\": " + capture->error();
      return nullptr;
    }
    return capture;
  }
  std::unique_ptr<Playback> OpenPlayback(const StreamOptions& options, AudioError& error) override {
    UINT id = 0;
    std::string name;
    if (!DeviceNumber(options, false, id, name, error)) return nullptr;
    const WAVEFORMATEX format = Mono16(options.rate);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT out = nullptr;
    const MMRESULT r = waveOutOpen(&out, id, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
      CloseHandle(event);
      error.text = "Cannot open \"" + name + "\" at " + std::to_string(options.rate) + " Hz: " + OutError(r);
      return nullptr;
    }
    return std::make_unique<WavePlayback>(out, event, options.rate, name);
  }
};

}  // namespace

std::unique_ptr<System> MakeWaveSystem() { return std::make_unique<WaveSystem>(); }

}  // namespace bitloom::audio
