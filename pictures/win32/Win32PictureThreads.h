#pragma once
// What the room view's two threads use on Windows, each made on its own thread inside a
// multithreaded COM apartment of that thread's: the controlled side's screen (GDI) and encoder
// (WIC), and the controller's decoder (WIC).

#include <memory>

#include "pictures/ImageCodec.h"
#include "pictures/PictureTools.h"

namespace zorvi {

// For PictureSource: nothing when WIC cannot be had (the machine then answers "no screen").
std::unique_ptr<PictureTools> makeWin32PictureTools();

// For RoomPictures: nothing when WIC cannot be had (every picture then counts as undecodable).
std::unique_ptr<ImageDecoder> makeWin32PictureDecoder();

}  // namespace zorvi
