#pragma once
// Sound input and output for the tape deck: the devices, a capture stream and
// a playback stream, 16-bit mono. One backend a platform provides them; the
// window and the command-line tool see only this interface, and the program
// installs the backend in the one place it chooses the platform.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bitloom::audio {

struct Device {
  std::string name;
  int inputChannels = 0;
  int outputChannels = 0;
  bool defaultInput = false;
  bool defaultOutput = false;
};

// Frames are handed over in blocks of about this length: short enough for a
// level meter, long enough to keep the wake-ups few.
inline constexpr std::uint32_t kBlockMilliseconds = 50;

struct StreamOptions {
  std::string device;  // empty: the system's default; else a name or the start of one
  std::uint32_t rate = 44100;
};

// A failure the user is told about: what could not be done, and why.
struct AudioError {
  std::string text;
};

class Capture {
 public:
  virtual ~Capture() = default;
  // Waits for the next block and appends it to out. False when the stream
  // has failed (error() says why). A block lost because it was not read in
  // time counts as an overrun; reading goes on.
  virtual bool Read(std::vector<std::int16_t>& out) = 0;
  virtual std::uint32_t overruns() const = 0;
  virtual std::string error() const = 0;
  virtual std::uint32_t rate() const = 0;
  virtual std::string deviceName() const = 0;
};

class Playback {
 public:
  virtual ~Playback() = default;
  // Queues frames, waiting while the device's queue is full. False when the
  // stream has failed. A gap because the queue ran dry counts as an underrun.
  virtual bool Write(const std::int16_t* frames, std::size_t count) = 0;
  // Waits until everything written has been played.
  virtual bool Drain() = 0;
  virtual std::uint32_t underruns() const = 0;
  virtual std::string error() const = 0;
  virtual std::uint32_t rate() const = 0;
  virtual std::string deviceName() const = 0;
};

class System {
 public:
  virtual ~System() = default;
  virtual std::vector<Device> Devices() = 0;
  virtual std::unique_ptr<Capture> OpenCapture(const StreamOptions& options, AudioError& error) = 0;
  virtual std::unique_ptr<Playback> OpenPlayback(const StreamOptions& options, AudioError& error) = 0;
};

// The backend the program installed, started at its first use (a program
// that plays and records nothing never starts it); null when there is none
// or it cannot start (the tests' window has none: Record and Play say so).
System* Installed();
// The backend's maker, or null for none; a running backend is stopped.
void Install(std::function<std::unique_ptr<System>()> make);

// The device a name picks: the first whose name equals it, else the first
// that starts with it (letters compared regardless of case), among those
// with inputs (or outputs). Nothing when none does.
std::optional<std::size_t> PickDevice(const std::vector<Device>& devices, const std::string& name,
                                      bool input);

}  // namespace bitloom::audio
