// The row filters' predictors, once for the reader and the writer: each
// filter stores a byte as its difference from the prediction made of a (the
// same byte of the pixel to the left), b (of the pixel above) and c (above
// left), 0 where the picture has no such pixel.
#pragma once

#include "bitmap/png_format.h"

namespace dravex {

constexpr int NonePredictor(int, int, int) { return 0; }
constexpr int SubPredictor(int a, int, int) { return a; }
constexpr int UpPredictor(int, int b, int) { return b; }
constexpr int AveragePredictor(int a, int b, int) { return (a + b) >> 1; }

// The Paeth filter's predictor: the nearest of a, b and c to a + b - c,
// ties to a, then b. Without branches: where 3c - (a + b) falls against the
// lower and the higher of a and b tells which is nearest.
constexpr int PaethPredictor(int a, int b, int c) {
  const int threshold = c * 3 - (a + b);
  const int low = a < b ? a : b, high = a < b ? b : a;
  const int not_low = high <= threshold ? low : c;
  return threshold <= low ? high : not_low;
}

// The prediction of filter type `filter` (at most kFilterPaeth).
constexpr int Predict(std::uint8_t filter, int a, int b, int c) {
  switch (filter) {
    case kFilterSub: return SubPredictor(a, b, c);
    case kFilterUp: return UpPredictor(a, b, c);
    case kFilterAverage: return AveragePredictor(a, b, c);
    case kFilterPaeth: return PaethPredictor(a, b, c);
    default: return NonePredictor(a, b, c);
  }
}

}  // namespace dravex
