#include "pictures/win32/WicImageCodec.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <utility>

#include "platform/Log.h"
#include "platform/win32/LastError.h"

namespace zorvi {
namespace {

using Marker = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 3> JPEG_START{0xFF, 0xD8, 0xFF};  // start of image, then a marker
constexpr std::array<std::uint8_t, 2> JPEG_END{0xFF, 0xD9};            // end of image
constexpr std::array<std::uint8_t, 8> PNG_START{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The IEND chunk, the same in every PNG: no data, its type, its CRC.
constexpr std::array<std::uint8_t, 12> PNG_END{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

bool startsWith(std::string_view bytes, Marker marker) {
  return bytes.size() >= marker.size() && std::memcmp(bytes.data(), marker.data(), marker.size()) == 0;
}

bool endsWith(std::string_view bytes, Marker marker) {
  return bytes.size() >= marker.size() &&
         std::memcmp(bytes.data() + bytes.size() - marker.size(), marker.data(), marker.size()) == 0;
}

// A JPEG or PNG file from its first to its last byte. A cut-off JPEG is one that libjpeg's way of
// decoding finishes in grey instead of refusing: a file that lost its end is refused here, whatever
// the system's decoder would make of it.
bool wholeJpegOrPng(std::string_view bytes) {
  const bool jpeg = bytes.size() >= JPEG_START.size() + JPEG_END.size() && startsWith(bytes, JPEG_START) &&
                    endsWith(bytes, JPEG_END);
  const bool png = bytes.size() >= PNG_START.size() + PNG_END.size() && startsWith(bytes, PNG_START) &&
                   endsWith(bytes, PNG_END);
  return jpeg || png;
}

// The pixels match the size, and the size is one WIC takes (its strides and sizes are UINTs).
bool wholeImage(const PixelImage& image) {
  if (image.empty()) {
    return false;
  }
  const auto pixelCount = static_cast<unsigned long long>(image.width) * static_cast<unsigned long long>(image.height);
  return pixelCount * PIXEL_BYTES <= std::numeric_limits<UINT>::max() &&
         image.pixels.size() == pixelCount * PIXEL_BYTES;
}

// Runs a call that makes a COM object through its out pointer; what it made is owned at once.
template <class Interface, class Call>
HRESULT make(ComPointer<Interface>& owner, Call call) {
  Interface* made = nullptr;
  const HRESULT result = call(&made);
  owner.reset(made);
  return result;
}

ComPointer<IWICImagingFactory> makeFactory() {
  ComPointer<IWICImagingFactory> factory;
  const HRESULT made = make(factory, [](IWICImagingFactory** out) {
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(out));
  });
  if (FAILED(made)) {
    logComFailure("CoCreateInstance(WICImagingFactory)", made);
    factory.reset();
  }
  return factory;
}

}  // namespace

std::unique_ptr<WicImageEncoder> WicImageEncoder::create() {
  ComPointer<IWICImagingFactory> factory = makeFactory();
  if (!factory) {
    return nullptr;
  }
  return std::unique_ptr<WicImageEncoder>(new WicImageEncoder(std::move(factory)));
}

WicImageEncoder::WicImageEncoder(ComPointer<IWICImagingFactory> factory) : factory_(std::move(factory)) {}

bool WicImageEncoder::succeeded(HRESULT result, std::string_view call) {
  if (FAILED(result) && failures_.failed()) {
    logComFailure(call, result);
  }
  return SUCCEEDED(result);
}

std::string WicImageEncoder::encode(const PixelImage& image, ImageFormat format, int jpegQuality) {
  if (!wholeImage(image)) {
    return {};
  }
  std::string bytes;
  if (format == ImageFormat::Jpeg) {
    const int quality = std::clamp(jpegQuality, 1, 100);
    bytes = encodeWith(GUID_ContainerFormatJpeg, image, static_cast<float>(quality) / 100.0f);
  } else {
    bytes = encodeWith(GUID_ContainerFormatPng, image, std::nullopt);
  }
  if (!bytes.empty()) {
    failures_.succeeded();
  }
  return bytes;
}

std::string WicImageEncoder::encodeWith(const GUID& container, const PixelImage& image,
                                        std::optional<float> jpegQuality) {
  const ComPointer<IStream> stream(SHCreateMemStream(nullptr, 0));
  if (!stream) {
    succeeded(E_OUTOFMEMORY, "SHCreateMemStream");
    return {};
  }
  ComPointer<IWICBitmapEncoder> encoder;
  if (!succeeded(make(encoder, [&](IWICBitmapEncoder** out) { return factory_->CreateEncoder(container, nullptr, out); }),
                 "IWICImagingFactory::CreateEncoder") ||
      !succeeded(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "IWICBitmapEncoder::Initialize")) {
    return {};
  }

  IWICBitmapFrameEncode* madeFrame = nullptr;
  IPropertyBag2* madeOptions = nullptr;
  const HRESULT created = encoder->CreateNewFrame(&madeFrame, &madeOptions);
  const ComPointer<IWICBitmapFrameEncode> frame(madeFrame);
  const ComPointer<IPropertyBag2> options(madeOptions);
  if (!succeeded(created, "IWICBitmapEncoder::CreateNewFrame")) {
    return {};
  }
  if (jpegQuality) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value{};
    V_VT(&value) = VT_R4;
    V_R4(&value) = *jpegQuality;
    if (!succeeded(options->Write(1, &option, &value), "IPropertyBag2::Write(ImageQuality)")) {
      return {};
    }
  }
  const auto width = static_cast<UINT>(image.width);
  const auto height = static_cast<UINT>(image.height);
  // Asked for 24-bit blue-green-red; the encoder says what it takes instead, if anything else.
  WICPixelFormatGUID written = GUID_WICPixelFormat24bppBGR;
  if (!succeeded(frame->Initialize(options.get()), "IWICBitmapFrameEncode::Initialize") ||
      !succeeded(frame->SetSize(width, height), "IWICBitmapFrameEncode::SetSize") ||
      !succeeded(frame->SetPixelFormat(&written), "IWICBitmapFrameEncode::SetPixelFormat")) {
    return {};
  }

  // WIC copies the pixels into the bitmap; they are only read.
  ComPointer<IWICBitmap> source;
  ComPointer<IWICFormatConverter> converter;
  if (!succeeded(make(source,
                      [&](IWICBitmap** out) {
                        return factory_->CreateBitmapFromMemory(
                            width, height, GUID_WICPixelFormat32bppBGR, static_cast<UINT>(image.stride()),
                            static_cast<UINT>(image.pixels.size()), const_cast<BYTE*>(image.pixels.data()), out);
                      }),
                 "IWICImagingFactory::CreateBitmapFromMemory") ||
      !succeeded(make(converter, [&](IWICFormatConverter** out) { return factory_->CreateFormatConverter(out); }),
                 "IWICImagingFactory::CreateFormatConverter") ||
      !succeeded(converter->Initialize(source.get(), written, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom),
                 "IWICFormatConverter::Initialize") ||
      !succeeded(frame->WriteSource(converter.get(), nullptr), "IWICBitmapFrameEncode::WriteSource") ||
      !succeeded(frame->Commit(), "IWICBitmapFrameEncode::Commit") ||
      !succeeded(encoder->Commit(), "IWICBitmapEncoder::Commit")) {
    return {};
  }

  ULARGE_INTEGER end{};
  if (!succeeded(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end), "IStream::Seek(end)") ||
      !succeeded(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), "IStream::Seek(start)")) {
    return {};
  }
  if (end.QuadPart > std::numeric_limits<ULONG>::max()) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(end.QuadPart), '\0');
  ULONG read = 0;
  if (!succeeded(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), "IStream::Read") ||
      read != bytes.size()) {
    return {};
  }
  return bytes;
}

std::unique_ptr<WicImageDecoder> WicImageDecoder::create() {
  ComPointer<IWICImagingFactory> factory = makeFactory();
  if (!factory) {
    return nullptr;
  }
  return std::unique_ptr<WicImageDecoder>(new WicImageDecoder(std::move(factory)));
}

WicImageDecoder::WicImageDecoder(ComPointer<IWICImagingFactory> factory) : factory_(std::move(factory)) {}

bool WicImageDecoder::succeeded(HRESULT result, std::string_view call) {
  if (FAILED(result) && failures_.failed()) {
    logComFailure(call, result);
  }
  return SUCCEEDED(result);
}

std::optional<PixelImage> WicImageDecoder::decode(std::string_view bytes, long long maxPixels) {
  if (!wholeJpegOrPng(bytes) || bytes.size() > std::numeric_limits<DWORD>::max()) {
    return std::nullopt;
  }
  // The stream reads the caller's bytes where they are, and never writes them.
  ComPointer<IWICStream> stream;
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  UINT width = 0;
  UINT height = 0;
  if (!succeeded(make(stream, [&](IWICStream** out) { return factory_->CreateStream(out); }),
                 "IWICImagingFactory::CreateStream") ||
      !succeeded(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                              static_cast<DWORD>(bytes.size())),
                 "IWICStream::InitializeFromMemory") ||
      !succeeded(make(decoder,
                      [&](IWICBitmapDecoder** out) {
                        return factory_->CreateDecoderFromStream(stream.get(), nullptr,
                                                                 WICDecodeMetadataCacheOnDemand, out);
                      }),
                 "IWICImagingFactory::CreateDecoderFromStream") ||
      !succeeded(make(frame, [&](IWICBitmapFrameDecode** out) { return decoder->GetFrame(0, out); }),
                 "IWICBitmapDecoder::GetFrame") ||
      !succeeded(frame->GetSize(&width, &height), "IWICBitmapFrameDecode::GetSize")) {
    return std::nullopt;
  }
  const auto pixelCount = static_cast<unsigned long long>(width) * height;
  if (width == 0 || height == 0 || maxPixels <= 0 || pixelCount > static_cast<unsigned long long>(maxPixels) ||
      width > static_cast<UINT>(std::numeric_limits<int>::max()) ||
      height > static_cast<UINT>(std::numeric_limits<int>::max()) ||
      pixelCount * PIXEL_BYTES > std::numeric_limits<UINT>::max()) {
    return std::nullopt;
  }

  ComPointer<IWICFormatConverter> converter;
  if (!succeeded(make(converter, [&](IWICFormatConverter** out) { return factory_->CreateFormatConverter(out); }),
                 "IWICImagingFactory::CreateFormatConverter") ||
      !succeeded(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr,
                                       0.0, WICBitmapPaletteTypeCustom),
                 "IWICFormatConverter::Initialize")) {
    return std::nullopt;
  }
  PixelImage image;
  try {
    image = blankImage(static_cast<int>(width), static_cast<int>(height));
  } catch (const std::bad_alloc&) {
    // A large collected screenshot in a 32-bit process whose address space is fragmented.
    if (failures_.failed()) {
      logEvent("pictures", "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels does not fit in memory");
    }
    return std::nullopt;
  }
  if (!succeeded(converter->CopyPixels(nullptr, static_cast<UINT>(image.stride()),
                                       static_cast<UINT>(image.pixels.size()), image.pixels.data()),
                 "IWICFormatConverter::CopyPixels")) {
    return std::nullopt;
  }
  failures_.succeeded();
  return image;
}

}  // namespace zorvi
