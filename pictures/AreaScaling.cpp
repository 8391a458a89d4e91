#include "pictures/AreaScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorvi {

namespace {

// Weights of one result pixel over the source pixels it covers; they add up to exactly WEIGHT_ONE,
// so a flat area keeps its value to the bit.
constexpr int WEIGHT_BITS = 14;
constexpr std::uint32_t WEIGHT_ONE = 1u << WEIGHT_BITS;
// The first pass keeps 8 fractional bits of each channel for the second.
constexpr int FIRST_PASS_SHIFT = WEIGHT_BITS - 8;

struct Contribution {
  int first = 0;                       // first source index covered
  std::vector<std::uint32_t> weights;  // one per source index from `first`
};

// For each of `to` result indices, the source indices of `from` it covers and how much.
std::vector<Contribution> contributions(int from, int to) {
  std::vector<Contribution> result(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int index = 0; index < to; ++index) {
    const double start = index * scale;
    const double end = (index + 1) * scale;
    Contribution& contribution = result[static_cast<std::size_t>(index)];
    contribution.first = static_cast<int>(std::floor(start));
    const int last = std::min(from, static_cast<int>(std::ceil(end))) - 1;
    // Weights from the rounded running total, so that their sum is exact whatever the rounding.
    std::uint32_t given = 0;
    for (int source = contribution.first; source <= last; ++source) {
      const double coveredEnd = std::min(end, source + 1.0) - start;
      const auto total = static_cast<std::uint32_t>(std::lround(coveredEnd / scale * WEIGHT_ONE));
      contribution.weights.push_back(total - given);
      given = total;
    }
    contribution.weights.back() += WEIGHT_ONE - given;
  }
  return result;
}

}  // namespace

FittedSize fitWithin(int width, int height, int maxWidth, int maxHeight) {
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) {
    return {};
  }
  if (width <= maxWidth && height <= maxHeight) {
    return {width, height};
  }
  // Whichever side limits decides the scale; the other is rounded to the nearest pixel.
  if (static_cast<long long>(width) * maxHeight >= static_cast<long long>(height) * maxWidth) {
    const auto scaled = (static_cast<long long>(height) * maxWidth + width / 2) / width;
    return {maxWidth, static_cast<int>(std::clamp<long long>(scaled, 1, maxHeight))};
  }
  const auto scaled = (static_cast<long long>(width) * maxHeight + height / 2) / height;
  return {static_cast<int>(std::clamp<long long>(scaled, 1, maxWidth)), maxHeight};
}

PixelImage scaleByArea(const PixelImage& source, FittedSize size) {
  if (source.empty() || size.width <= 0 || size.height <= 0) {
    return {};
  }
  const int width = std::min(size.width, source.width);
  const int height = std::min(size.height, source.height);
  const std::vector<Contribution> columns = contributions(source.width, width);
  const std::vector<Contribution> rows = contributions(source.height, height);

  // First pass: every source row narrowed to `width`, three channels of 8.8 fixed point.
  const std::size_t narrowStride = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint16_t> narrowed(narrowStride * static_cast<std::size_t>(source.height));
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* in = source.row(y);
    std::uint16_t* out = narrowed.data() + narrowStride * static_cast<std::size_t>(y);
    for (const Contribution& column : columns) {
      std::uint32_t sums[3] = {0, 0, 0};
      const std::uint8_t* pixel = in + static_cast<std::size_t>(column.first) * PIXEL_BYTES;
      for (const std::uint32_t weight : column.weights) {
        for (int channel = 0; channel < 3; ++channel) {
          sums[channel] += weight * pixel[channel];
        }
        pixel += PIXEL_BYTES;
      }
      for (int channel = 0; channel < 3; ++channel) {
        *out++ = static_cast<std::uint16_t>((sums[channel] + (1u << (FIRST_PASS_SHIFT - 1))) >> FIRST_PASS_SHIFT);
      }
    }
  }

  // Second pass: the narrowed rows merged down to `height`, rounded back to 8 bits.
  constexpr int SECOND_PASS_SHIFT = WEIGHT_BITS + 8;
  PixelImage result = blankImage(width, height);
  std::vector<std::uint32_t> sums(narrowStride);
  for (int y = 0; y < height; ++y) {
    const Contribution& row = rows[static_cast<std::size_t>(y)];
    std::fill(sums.begin(), sums.end(), 0u);
    for (std::size_t offset = 0; offset < row.weights.size(); ++offset) {
      const std::uint32_t weight = row.weights[offset];
      const std::uint16_t* in = narrowed.data() + narrowStride * (static_cast<std::size_t>(row.first) + offset);
      for (std::size_t index = 0; index < narrowStride; ++index) {
        sums[index] += weight * in[index];
      }
    }
    std::uint8_t* out = result.row(y);
    for (std::size_t index = 0; index < narrowStride; index += 3) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        out[channel] = static_cast<std::uint8_t>((sums[index + channel] + (1u << (SECOND_PASS_SHIFT - 1))) >> SECOND_PASS_SHIFT);
      }
      out += PIXEL_BYTES;
    }
  }
  return result;
}

}  // namespace zorvi
