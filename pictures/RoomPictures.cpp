/*
 * Runs the controller's picture traffic over the LAN server. Each accepted connection becomes a
 * PictureLink keyed by peer, and newestLink_ maps an address to its latest peer, so every lookup
 * by address reaches only that connection. Requests go out through ask, which records an id and a
 * time per purpose; answered accepts only the reply carrying that id, hands pictures to decoding_
 * and asks again. Decoding results come back through decodedGate_, which the destructor closes. A
 * collection walks its targets one at a time through collectNext and collectedOne, and tick
 * enforces each target's deadline.
 */
#include "pictures/RoomPictures.h"

#include <utility>
#include <variant>

#include "pictures/CollectedFiles.h"
#include "platform/Log.h"

namespace zorvi {

RoomPictures::RoomPictures(NetworkService& network, GuiThread& gui, ImageDecoderMaker makeDecoder,
                           CollectedFiles& files, RoomPicturesView& view, std::uint16_t port)
    : files_(files),
      view_(view),
      port_(port),
      decodedGate_(std::make_shared<EventGate>(gui)),
      decoding_(
          std::move(makeDecoder), files,
          [this](const std::string& address, PicturePurpose purpose, PixelImage picture) {
            // Checks again on delivery whether the purpose is still wanted, because the wall may
            // have closed or another machine may have been enlarged while this picture was
            // decoding; a picture no longer wanted is not shown.
            decodedGate_->deliver([this, address, purpose, picture = std::move(picture)] {
              if (purpose == PicturePurpose::Wall ? wall_.has_value() : enlarged_ == address) {
                view_.showPicture(address, purpose, picture);
              }
            });
          },
          [this](const std::string& address, PicturePurpose) {
            // Counts a picture that would not decode in the same running total that dataArrived
            // uses for oversized and malformed messages.
            decodedGate_->deliver([this, address] {
              ++droppedPictures_;
              logEvent("pictures", "a picture from " + address + " did not decode and was dropped (" +
                                       std::to_string(droppedPictures_) + " so far)");
            });
          },
          [this](const std::string& address, bool written) {
            // collectedOne ignores this report unless a collection is running and this address is
            // its current target, so a write that finishes after stopCollecting changes nothing.
            decodedGate_->deliver([this, address, written] { collectedOne(address, written); });
          }),
      server_(network, gui, static_cast<LanServerEvents&>(*this)) {}

// The gate is closed before any member is destroyed, since the deliveries queued through it
// capture this.
RoomPictures::~RoomPictures() { decodedGate_->close(); }

OpenResult RoomPictures::open() {
  const OpenResult result = server_.open(port_);
  if (!result) {
    logEvent("pictures", "cannot listen on TCP port " + std::to_string(port_) +
                             ", so the room view shows no pictures: " + result.failure.message());
  }
  return result;
}

// A request already asked is not cancelled: askWanted adds a Wall request only on links with none
// outstanding, so a new size takes effect with the next request.
void RoomPictures::showWall(std::optional<FittedSize> size) {
  wall_ = size;
  for (auto& [peer, link] : links_) {
    askWanted(link);
  }
}

// The previously enlarged machine's outstanding request is left alone; its answer is shown only if
// that machine is enlarged again, and once it answers no further request follows, because wanted
// no longer holds.
void RoomPictures::enlarge(const std::string& address) {
  enlarged_ = address;
  if (PictureLink* link = linkOf(address)) {
    askWanted(*link);
  }
}

// NoPictures also covers a machine whose latest answer was NoScreen. Waiting lasts until the first
// accepted answer; after that the age of lastAnswer picks the state, so an answer 3.5 s before now
// gives Stale and one exactly 3 s old is still Live.
PictureState RoomPictures::state(const std::string& address, PictureClock::time_point now) const {
  const PictureLink* link = linkOf(address);
  if (!link || link->screenUnreadable) {
    return PictureState::NoPictures;
  }
  if (!link->lastAnswer) {
    return PictureState::Waiting;
  }
  return now - *link->lastAnswer > PICTURE_STALE_AFTER ? PictureState::Stale : PictureState::Live;
}

// With an empty target list, collectNext finishes at once, and the view receives an empty result
// before this returns true.
bool RoomPictures::collect(const std::string& folder, std::vector<CollectionTarget> targets, char separator) {
  if (collection_) {
    return false;
  }
  if (!files_.createFolder(folder)) {
    logEvent("pictures", "the screenshot folder could not be made, so nothing was collected");
    return false;
  }
  collection_.emplace();
  collection_->folder = folder;
  collection_->separator = separator;
  collection_->targets = std::move(targets);
  collection_->result.folder = folder;
  view_.collectionProgress(0, collection_->targets.size());
  collectNext();
  return true;
}

void RoomPictures::stopCollecting() {
  if (!collection_) {
    return;
  }
  // Guards the index, because current may already equal the number of targets.
  if (collection_->current < collection_->targets.size()) {
    // Dropping the Collect request makes answered ignore a late screenshot, and the live limit
    // keeps a large one from being accepted from this link again.
    if (PictureLink* link = linkOf(collection_->targets[collection_->current].address)) {
      link->asked.erase(PicturePurpose::Collect);
      link->reader.setLimit(LIVE_PICTURE_LIMIT);
    }
  }
  logEvent("pictures", "the collection into " + collection_->folder + " was given up after " +
                           std::to_string(collection_->result.saved) + " screenshot(s)");
  collection_.reset();
}

void RoomPictures::tick(PictureClock::time_point now) {
  for (auto& [peer, link] : links_) {
    for (auto& [purpose, asked] : link.asked) {
      // Collect requests are never sent again here; only the collection deadline bounds them. A
      // Wall request asked at 0 s and unanswered at 5.1 s is sent again with a new id, so the
      // first answer, if it still comes, is ignored.
      if (purpose != PicturePurpose::Collect && now - asked.at > PICTURE_ASK_AGAIN_AFTER) {
        ask(link, purpose);
      }
    }
  }
  // The deadline is set only while an answer is awaited and is cleared by answered, so a
  // screenshot that is already being written is not timed out.
  if (collection_ && collection_->deadline && now > *collection_->deadline) {
    const std::string& address = collection_->targets[collection_->current].address;
    // 10000 ms divided by 1000 is logged as 10 s; the division truncates.
    logEvent("pictures", address + " sent no screenshot within " +
                             std::to_string(COLLECT_ANSWER_BOUND.count() / 1000) + " s");
    if (PictureLink* link = linkOf(address)) {
      link->asked.erase(PicturePurpose::Collect);
      link->reader.setLimit(LIVE_PICTURE_LIMIT);
    }
    collectedOne(address, false);
  }
}

void RoomPictures::clientEntered(const PeerAddress& client) {
  // A machine that reconnects gets a second link under its new peer, and newestLink_ then points
  // at that link; the old link stays until its own clientLeft.
  PictureLink& link = links_[client];
  link.peer = client;
  link.address = client.addressText();
  newestLink_[link.address] = client;
  server_.send(client, PICTURE_GREETING);
  askWanted(link);
}

void RoomPictures::dataArrived(const PeerAddress& client, const std::string& bytes) {
  const auto found = links_.find(client);
  if (found == links_.end()) {
    return;
  }
  PictureLink& link = found->second;
  // The reader's counters are cumulative, so the difference across take is what this call dropped:
  // 2 before and 3 after logs one message.
  const std::size_t droppedBefore = link.reader.oversized() + link.reader.malformed();
  for (PictureMessage& message : link.reader.take(bytes)) {
    // Only answers are handled; any other message the reader yields is ignored.
    if (auto* answer = std::get_if<PictureAnswer>(&message)) {
      answered(link, std::move(*answer));
    }
  }
  if (const std::size_t dropped = link.reader.oversized() + link.reader.malformed() - droppedBefore; dropped > 0) {
    droppedPictures_ += dropped;
    logEvent("pictures", std::to_string(dropped) + " oversized or malformed picture message(s) from " + link.address +
                             " dropped (" + std::to_string(droppedPictures_) + " so far)");
  }
  if (link.reader.refused()) {
    logEvent("pictures", "a connection from " + link.address + " to the picture port did not begin with the "
                         "greeting; it is closed");
    server_.disconnect(client);
  }
}

// A collection waiting on this machine is not advanced here; it is left to time out in tick.
void RoomPictures::clientLeft(const PeerAddress& client) {
  const auto found = links_.find(client);
  if (found == links_.end()) {
    return;
  }
  const auto newest = newestLink_.find(found->second.address);
  // The address entry is erased only while it still names this peer, so an older connection
  // closing after a reconnect leaves the newer one reachable.
  if (newest != newestLink_.end() && newest->second == client) {
    newestLink_.erase(newest);
  }
  links_.erase(found);
}

PictureLink* RoomPictures::linkOf(const std::string& address) {
  const auto newest = newestLink_.find(address);
  // at cannot miss, because clientLeft erases a peer's newestLink_ entry before erasing its link.
  return newest == newestLink_.end() ? nullptr : &links_.at(newest->second);
}

const PictureLink* RoomPictures::linkOf(const std::string& address) const {
  const auto newest = newestLink_.find(address);
  return newest == newestLink_.end() ? nullptr : &links_.at(newest->second);
}

void RoomPictures::answered(PictureLink& link, PictureAnswer answer) {
  const auto asked = link.asked.find(answer.purpose);
  if (asked == link.asked.end() || asked->second.id != answer.id) {
    return;  // an answer to a request asked again since, or never asked
  }
  link.asked.erase(asked);
  // lastAnswer and screenUnreadable change for every purpose, collected screenshots included.
  link.lastAnswer = PictureClock::now();
  link.screenUnreadable = answer.kind == PictureAnswer::Kind::NoScreen;
  if (answer.purpose == PicturePurpose::Collect) {
    // For Collect, the limit goes back to the live size first, whatever follows.
    link.reader.setLimit(LIVE_PICTURE_LIMIT);
    // Goes further only when a collection is running and its current target is this machine.
    if (!collection_ || collection_->targets[collection_->current].address != link.address) {
      return;
    }
    collection_->deadline.reset();
    // Any kind other than Picture ends this target as not saved.
    if (answer.kind != PictureAnswer::Kind::Picture) {
      collectedOne(link.address, false);
      return;
    }
    const CollectionTarget& target = collection_->targets[collection_->current];
    // The path is folder, separator and file name: "C:\room", '\\' and "m1" give "C:\room\m1". The
    // outcome comes back through the written callback.
    decoding_.write(link.address, std::move(answer),
                    collection_->folder + collection_->separator + target.fileName);
    return;
  }
  // Answers of other kinds decode nothing, but the next wanted request is still sent.
  if (answer.kind == PictureAnswer::Kind::Picture) {
    decoding_.decode(link.address, std::move(answer));
  }
  askWanted(link);
}

void RoomPictures::ask(PictureLink& link, PicturePurpose purpose) {
  PictureRequest request;
  // Ids start at 1 and rise by one for each request, whatever its purpose or link.
  request.id = ++lastRequestId_;
  request.purpose = purpose;
  // A Collect request carries no size or interval. The same holds for a Wall request asked again
  // by tick after the wall has closed.
  if (purpose == PicturePurpose::Wall && wall_) {
    request.maxWidth = static_cast<std::uint16_t>(wall_->width);
    request.maxHeight = static_cast<std::uint16_t>(wall_->height);
    request.intervalMs = WALL_INTERVAL_MS;
  } else if (purpose == PicturePurpose::Enlarged) {
    request.maxWidth = static_cast<std::uint16_t>(ENLARGED_MAX_SIZE.width);
    request.maxHeight = static_cast<std::uint16_t>(ENLARGED_MAX_SIZE.height);
    request.intervalMs = ENLARGED_INTERVAL_MS;
  }
  // Recorded before sending, so from now on this id is the only answer that answered accepts for
  // the purpose.
  link.asked[purpose] = {request.id, PictureClock::now()};
  server_.send(link.peer, encodePictureMessage(request));
}

void RoomPictures::askWanted(PictureLink& link) {
  // Collect is never asked here; only collectNext asks for it.
  for (const PicturePurpose purpose : {PicturePurpose::Wall, PicturePurpose::Enlarged}) {
    if (wanted(link, purpose) && !link.asked.contains(purpose)) {
      ask(link, purpose);
    }
  }
}

bool RoomPictures::wanted(const PictureLink& link, PicturePurpose purpose) const {
  return purpose == PicturePurpose::Wall ? wall_.has_value() : enlarged_ == link.address;
}

void RoomPictures::collectNext() {
  // Targets without a connection are noted as not saved at once. The first one with a link gets a
  // Collect request, the large limit and a deadline. For example, with targets A (unconnected) and
  // B, A is noted, progress goes to 1 of 2, and B is asked.
  while (collection_->current < collection_->targets.size()) {
    const std::string& address = collection_->targets[collection_->current].address;
    if (PictureLink* link = linkOf(address)) {
      link->reader.setLimit(COLLECTED_PICTURE_LIMIT);
      ask(*link, PicturePurpose::Collect);
      collection_->deadline = PictureClock::now() + COLLECT_ANSWER_BOUND;
      return;
    }
    logEvent("pictures", address + " has no picture connection, so no screenshot was collected from it");
    collection_->result.notSaved.push_back(address);
    ++collection_->current;
    view_.collectionProgress(collection_->current, collection_->targets.size());
  }
  // The result is moved out and the collection reset before the view hears of it, so collecting()
  // is false inside collectionFinished and a new collect can start from there.
  const CollectionResult result = std::move(collection_->result);
  collection_.reset();
  view_.collectionFinished(result);
}

void RoomPictures::collectedOne(const std::string& address, bool written) {
  if (!collection_ || collection_->current >= collection_->targets.size() ||
      collection_->targets[collection_->current].address != address) {
    return;
  }
  collection_->deadline.reset();
  if (written) {
    ++collection_->result.saved;
  } else {
    collection_->result.notSaved.push_back(address);
  }
  // Moving on only here and in collectNext keeps the collection to one machine at a time.
  ++collection_->current;
  view_.collectionProgress(collection_->current, collection_->targets.size());
  collectNext();
}

}  // namespace zorvi
