/*
 * Keeps the program's single sound backend and finds devices by name. Install only stores a maker;
 * the first call of Installed runs it, and the result, null included, stays until the next
 * Install.
 */
#include "audio/audio_io.h"

#include <cctype>

namespace bitloom::audio {
namespace {

struct Slot {
  std::function<std::unique_ptr<System>()> make;
  std::unique_ptr<System> system;
  bool tried = false;
};
Slot& TheSlot() {
  static Slot slot;
  return slot;
}

bool SameLetters(const std::string& a, const std::string& b, std::size_t n) {
  if (a.size() < n || b.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

System* Installed() {
  Slot& slot = TheSlot();
  // A null result also counts as tried, so a backend that cannot start is not started again on
  // each call.
  if (!slot.tried && slot.make) slot.system = slot.make();
  slot.tried = true;
  return slot.system.get();
}

void Install(std::function<std::unique_ptr<System>()> make) {
  Slot& slot = TheSlot();
  // Destroys the running backend, so pointers obtained from Installed() before this are no longer
  // valid.
  slot.system.reset();
  slot.make = std::move(make);
  slot.tried = false;
}

std::optional<std::size_t> PickDevice(const std::vector<Device>& devices, const std::string& name,
                                      bool input) {
  auto usable = [input](const Device& d) { return input ? d.inputChannels > 0 : d.outputChannels > 0; };
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (usable(devices[i]) && devices[i].name.size() == name.size() &&
        SameLetters(devices[i].name, name, name.size()))
      return i;
  // Runs only after no exact match was found: "usb" picks "USB Audio" unless a usable device is
  // called just "USB".
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (usable(devices[i]) && SameLetters(devices[i].name, name, name.size())) return i;
  return std::nullopt;
}

}  // namespace bitloom::audio
