#include "session/ControllerSession.h"

#include "protocol/MessageCodec.h"
#include "protocol/MessageKinds.h"
#include "protocol/Payloads.h"

namespace zorvi {
namespace {

// The row a profile makes: address and port, then the fields in column order (the system
// version, fifth on the wire, is the last column).
ClientRow rowFor(const PeerAddress& client, const MachineProfile& profile) {
  ClientRow row;
  row.peer = client;
  row.cells = {client.addressText(), client.portText(), profile.userName,  profile.serialNumber,
               profile.cpu,          profile.memory,    profile.gpuName,   profile.bios,
               profile.gpuDriver,    profile.vbios,     profile.osVersion};
  return row;
}

}  // namespace

ControllerSession::ControllerSession(LanServer& server, SessionView& view, ClientList& clients,
                                     ControlledSession& controlled)
    : server_(server), view_(view), clients_(clients), controlled_(controlled) {}

void ControllerSession::clientEntered(const PeerAddress& client) {
  streams_[client] = ReceiveStream();
  server_.send(client, MessageCodec::wrap(profileRequestBody()));
  view_.setConnectionStatus(TEXT_THIS_IS_SERVER);
}

void ControllerSession::dataArrived(const PeerAddress& client, std::string_view bytes) {
  const auto stream = streams_.find(client);
  if (stream == streams_.end()) {
    return;
  }
  // Every message is handled, in order: first as a controlled machine would, then as a profile.
  for (const TextMessage& message : stream->second.feed(bytes)) {
    controlled_.dispatchBody(message.body);
    if (!streams_.contains(client)) {
      return;  // the connection closed while that message was handled (a nested event)
    }
    const KindedBody kinded = recogniseOnController(message.body);
    if (kinded.kind == MessageKind::Profile) {
      listProfile(client, kinded.payload);
    }
  }
}

void ControllerSession::listProfile(const PeerAddress& client, std::string_view payload) {
  if (const auto row = clients_.findAddress(client.address)) {
    // The same machine through a newer connection: later sends go to it; the row keeps its values.
    clients_.setPeer(*row, client);
    return;
  }
  clients_.appendRow(rowFor(client, readProfilePayload(payload)));
}

void ControllerSession::clientLeft(const PeerAddress& client) {
  streams_.erase(client);
  // Only the row of this very connection goes: after a re-scan the machine's older connection may
  // close after its newer one has been listed, and the machine is still there.
  for (std::size_t i = 0; i < clients_.rowCount(); ++i) {
    if (clients_.row(i).peer == client) {
      clients_.removeRow(i);
      break;
    }
  }
  if (clients_.rowCount() == 0) {
    view_.setConnectionStatus(TEXT_NO_CONNECTION);
  }
}

void ControllerSession::sendOperatorText() {
  const std::string message = MessageCodec::wrap(operatorTextBody(view_.messageText()));
  const ClientList::Snapshot rows = clients_.snapshot();  // a temporary would go before the loop runs
  for (const ClientRow& row : *rows) {
    if (row.ticked) {
      server_.send(row.peer, message);
    }
  }
}

}  // namespace zorvi
