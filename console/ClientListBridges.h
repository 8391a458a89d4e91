#pragma once
// The client list and the listener as the input broadcast and the export see them.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ExcelExport.h"
#include "input/BroadcastPorts.h"
#include "platform/GuiThread.h"
#include "session/ClientList.h"
#include "session/LanServer.h"

namespace zorvi {

// The ticked rows' connections, read from one snapshot: safe on the broadcast thread. A machine
// taken out of control has its row unticked on the GUI thread; until then it is left out of the
// ticked rows, so that once it is unticked, a tick is the operator's.
class TickedRowTargets final : public BroadcastTargets {
 public:
  // `clients` and `gui` must outlive the targets. GUI thread.
  TickedRowTargets(ClientList& clients, GuiThread& gui) : clients_(clients), gui_(gui) {}
  // GUI thread: an untick still on its way finds the list gone and does nothing.
  ~TickedRowTargets() override { *present_ = false; }

  TickedRowTargets(const TickedRowTargets&) = delete;
  TickedRowTargets& operator=(const TickedRowTargets&) = delete;

  std::vector<PeerAddress> tickedPeers() override;
  void takeOutOfControl(const PeerAddress& peer, std::string_view reason) override;

 private:
  ClientList& clients_;
  GuiThread& gui_;
  const std::shared_ptr<bool> present_ = std::make_shared<bool>(true);  // read and written on the GUI thread
  std::mutex leavingMutex_;
  std::vector<PeerAddress> leaving_;  // taken out, their rows not yet unticked
};

// Queues each Input message on the machine's connection without waiting for room: a machine that
// has stopped reading must not hold up the others. The writes of one pass start together.
class ServerInputSender final : public InputSender {
 public:
  explicit ServerInputSender(LanServer& server) : server_(server) {}
  Handover offer(const PeerAddress& peer, std::string_view message, std::size_t behindBytes) override;
  void passBegins() override;
  void passEnds() override { batch_.reset(); }

 private:
  LanServer& server_;
  std::optional<LanServer::WriteBatch> batch_;  // the sending thread's
};

// Every row, ticked or not, under the column headings. GUI thread.
class ClientListExportReader final : public ClientListReader {
 public:
  explicit ClientListExportReader(const ClientList& clients) : clients_(clients) {}
  std::size_t rowCount() const override { return clients_.rowCount(); }
  std::size_t columnCount() const override { return CLIENT_LIST_COLUMN_COUNT; }
  std::string columnHeading(std::size_t column) const override { return std::string(CLIENT_LIST_COLUMNS.at(column)); }
  std::string cellText(std::size_t row, std::size_t column) const override { return clients_.row(row).cells.at(column); }

 private:
  const ClientList& clients_;
};

}  // namespace zorvi
