#include "pictures/PictureSource.h"

#include <utility>
#include <variant>

#include "platform/Log.h"

namespace zorvi {

PictureSource::PictureSource(NetworkService& network, GuiThread& gui, PictureToolsMaker makeTools,
                             std::uint16_t port)
    : port_(port),
      client_(network, gui, static_cast<LanClientEvents&>(*this)),
      brokenGate_(std::make_shared<EventGate>(gui)),
      worker_(
          std::move(makeTools),
          [this](std::string_view bytes, std::optional<int> waitSeconds) { return client_.send(bytes, waitSeconds); },
          [this] { brokenGate_->deliver([this] { drop("a picture could not be queued whole"); }); }) {}

PictureSource::~PictureSource() { brokenGate_->close(); }

void PictureSource::controllerConnected(const std::string& address) {
  controller_ = address;
  reader_ = PictureMessageReader(REQUEST_LIMIT);
  worker_.reset();
  client_.connect(address, port_);
}

void PictureSource::controllerLost() {
  controller_.clear();
  client_.disconnect();
  worker_.reset();
}

void PictureSource::connectFinished(bool connected) {
  if (!connected) {
    logEvent("pictures", "the controller " + controller_ + " takes no pictures (its picture port " +
                             std::to_string(port_) + " did not answer)");
    return;
  }
  client_.send(PICTURE_GREETING);
}

void PictureSource::dataArrived(const std::string& bytes) {
  for (PictureMessage& message : reader_.take(bytes)) {
    if (const auto* request = std::get_if<PictureRequest>(&message)) {
      worker_.request(*request);
    }
  }
  if (reader_.refused()) {
    drop("the controller's picture connection did not begin with the greeting");
  }
}

void PictureSource::connectionClosed() {
  logEvent("pictures", "the controller closed the picture connection");
  worker_.reset();
}

void PictureSource::drop(const std::string& reason) {
  logEvent("pictures", "picture connection to " + controller_ + " closed: " + reason);
  client_.disconnect();
  worker_.reset();
}

}  // namespace zorvi
