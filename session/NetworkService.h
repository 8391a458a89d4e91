#pragma once
// The one network thread: it performs every socket operation of LanServer, LanClient and
// LanDatagram and hands their events to the GUI thread. In a keyed room it also carries the room's
// key, which every endpoint then uses for every datagram and connection. Construct it before the endpoints that use
// it and destroy it after them. Once an endpoint is closed or destroyed it posts nothing more, so
// its GuiThread and event handlers need only outlive the endpoint.

#include <functional>
#include <memory>

namespace asio {
class io_context;
}

namespace zorvi {

class KeyedRoom;

class NetworkService {
 public:
  // Starts the network thread. `keyedRoom` (when given) must outlive the service; without one the
  // endpoints speak the open protocol.
  explicit NetworkService(KeyedRoom* keyedRoom = nullptr);
  // Stops the thread and joins it; operations still pending are abandoned.
  ~NetworkService();

  NetworkService(const NetworkService&) = delete;
  NetworkService& operator=(const NetworkService&) = delete;

  // For the endpoints: the context whose handlers run on the network thread.
  asio::io_context& context();
  // Any thread: runs `work` on the network thread.
  void post(std::function<void()> work);

  // The room's key, or nothing in an open room.
  KeyedRoom* keyedRoom() const { return keyedRoom_; }

 private:
  KeyedRoom* const keyedRoom_;
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace zorvi
