#pragma once
// The open/close lifecycle the three endpoints share. An endpoint runs at most one period at a
// time: an object of its own (LanServer's Listening, LanClient's Attempt, LanDatagram's Bound) that
// holds the sockets of that period and does their work on the network thread. Each period gets a
// fresh EventGate, through which it hands its events to the GUI thread; ending the period closes
// that gate first, so none of its events runs any more, not even one already queued, and then stops
// its socket work on the network thread. Open, restart, close and destroy on the GUI thread; the
// running period may be read from any thread (the endpoints' send).
//
// A Period has start() and stop(), each called once on the network thread, and, to be opened on a
// port, bind(port), called on the GUI thread: it binds the period's socket, or returns the system's
// reason it cannot.

#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "session/EventGate.h"
#include "session/NetworkService.h"

namespace zorvi {

// What opening an endpoint came to: open, or the system's reason it is not.
struct OpenResult {
  std::error_code failure;  // none once open
  explicit operator bool() const { return !failure; }
};

template <class Period>
class EndpointLifecycle {
 public:
  // `network` and `gui` must outlive the lifecycle.
  EndpointLifecycle(NetworkService& network, GuiThread& gui) : network_(network), gui_(gui) {}
  ~EndpointLifecycle() { close(); }  // ends the running period

  EndpointLifecycle(const EndpointLifecycle&) = delete;
  EndpointLifecycle& operator=(const EndpointLifecycle&) = delete;

  // Makes a period with `make(gate)`, binds it to `port` and, once bound, starts it. A period that
  // cannot bind is dropped and the endpoint stays closed. Opening an open endpoint changes nothing.
  template <class Make>
  OpenResult open(std::uint16_t port, Make make) {
    if (running()) {
      return {};
    }
    auto gate = std::make_shared<EventGate>(gui_);
    std::shared_ptr<Period> period = make(gate);
    if (const std::error_code failure = period->bind(port)) {
      return {failure};
    }
    begin(std::move(period), std::move(gate));
    return {};
  }

  // Ends the running period, if any, and starts the one `make(gate)` makes.
  template <class Make>
  void restart(Make make) {
    close();
    auto gate = std::make_shared<EventGate>(gui_);
    std::shared_ptr<Period> period = make(gate);
    begin(std::move(period), std::move(gate));
  }

  // Ends the running period, if any. Harmless when none runs.
  void close() {
    Running ended;
    {
      const std::lock_guard lock(mutex_);
      ended = std::exchange(running_, Running{});
    }
    if (ended.period) {
      ended.gate->close();
      network_.post([period = std::move(ended.period)] { period->stop(); });
    }
  }

  // Any thread: the running period, or none.
  std::shared_ptr<Period> running() const {
    const std::lock_guard lock(mutex_);
    return running_.period;
  }

 private:
  struct Running {
    std::shared_ptr<Period> period;
    std::shared_ptr<EventGate> gate;
  };

  void begin(std::shared_ptr<Period> period, std::shared_ptr<EventGate> gate) {
    {
      const std::lock_guard lock(mutex_);
      running_ = Running{period, std::move(gate)};
    }
    network_.post([period = std::move(period)] { period->start(); });
  }

  NetworkService& network_;
  GuiThread& gui_;
  mutable std::mutex mutex_;  // senders read the running period from any thread
  Running running_;
};

}  // namespace zorvi
