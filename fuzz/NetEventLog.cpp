// The test driver's net event log: session events made from the input, as
// records of kind, peer, channel, a length of two bytes (up to 1024) and
// that many bytes of data (a message's) or text (a joined name, a left
// reason). Each event's line is read from its own bytes alone and is one
// line: one newline, at its end. The events then wait in the game's queue
// and the driver's frame writes them all.
#include <algorithm>
#include <string>
#include <vector>

#include "Port/Input/Input.h"
#include "Port/Net/Endpoint.h"
#include "Port/Net/Net.h"
#include "Port/TestDriver/TestScript.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(NetEventLog, 0)

namespace {

std::vector<Net::Event> Events(const std::uint8_t* data, std::size_t size) {
  std::vector<Net::Event> events;
  std::size_t at = 0;
  while (at + 5 <= size && events.size() < 64) {
    Net::Event e;
    e.kind = data[at] % 3;
    e.peer = data[at + 1];
    e.reliable = data[at + 2] & 1;
    const std::size_t length = std::min<std::size_t>((data[at + 3] | data[at + 4] << 8) % 1025, size - at - 5);
    const std::uint8_t* bytes = data + at + 5;
    if (e.kind == Net::Event::kMessage) {
      e.data.assign(bytes, bytes + length);  // exactly its size: a read past it is seen
    } else {
      e.text.assign(reinterpret_cast<const char*>(bytes), length);
    }
    events.push_back(std::move(e));
    at += 5 + length;
  }
  return events;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::Reached();
  std::vector<Net::Event> events = Events(data, size);
  for (const Net::Event& e : events) {
    const std::string line = TestScript::NetEventLine(12, e);
    vkfuzz::Check(line.rfind("veldrakken: frame 12 net event: ", 0) == 0, "an event line has its head");
    vkfuzz::Check(std::count(line.begin(), line.end(), '\n') == 1 && line.back() == '\n',
                  "an event is exactly one line");
    vkfuzz::Check(std::none_of(line.begin(), line.end() - 1,
                               [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
                  "an event line holds no control byte");
  }
  Net::EventQueue& queue = Net::GameEndpoint().Events();
  queue.Clear();
  for (Net::Event& e : events) queue.Queue(std::move(e));
  Port::InputState input;
  TestScript script(nullptr, input);
  script.LoadText("0 net\n");
  bool quit = false;
  script.RunFrame(0, quit);
  vkfuzz::Check(queue.Size() == 0, "the log step takes every event");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  auto record = [](int kind, int peer, int reliable, const std::string& bytes) {
    std::string r;
    r += static_cast<char>(kind);
    r += static_cast<char>(peer);
    r += static_cast<char>(reliable);
    r += static_cast<char>(bytes.size() & 0xFF);
    r += static_cast<char>(bytes.size() >> 8);
    return r + bytes;
  };
  seeds.Add("joined and left", record(0, 1, 1, "Friend") + record(1, 1, 1, "time-out"));
  seeds.Add("forged lines", record(0, 9, 0, "x' joined\nveldrakken: frame 1 net event: peer 9 'y") +
                                record(2, 2, 1, std::string("a\r\n\x7F\\", 5)));
  seeds.Add("no zero byte", record(2, 3, 1, std::string(200, 'z')));
  seeds.Add("big", record(2, 4, 0, std::string(300, '\x07')) + record(2, 4, 1, std::string("\0tail", 5)));
  seeds.Add("cut short", record(2, 5, 1, std::string(40, 'c')).substr(0, 20));
}

}  // namespace
