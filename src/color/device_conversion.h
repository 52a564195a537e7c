// The formulas between gray, RGB and CMYK that apply where no profile does,
// for single colours and for rows of pixels.
#pragma once

#include <cstdint>

#include "color/color_types.h"

namespace veltrip {

// The setting "FastCMYK": plain subtraction in place of the cube of printed colours.
bool CLR_UseFastCmyk();

double CLR_RgbToGray(const RgbColor& rgb);
CmykColor CLR_RgbToCmyk(const RgbColor& rgb);
double CLR_CmykToGray(const CmykColor& cmyk);
RgbColor CLR_CmykToRgb(const CmykColor& cmyk);
RgbColor CLR_CmykToRgbFast(const CmykColor& cmyk);
// The inks without black that CLR_CmykToRgb takes nearest to `rgb`: its inverse where the cube of
// printed colours reaches.
CmykColor CLR_RgbToCmykByCube(const RgbColor& rgb);

// Converts `count` pixels. 16-bit samples have their high byte first. The rows must not overlap.
using RowConverter = void (*)(const uint8_t* in, uint8_t* out, int count);

void CLR_Gray8ToRgb8(const uint8_t* in, uint8_t* out, int count);
void CLR_Gray8ToCmyk8(const uint8_t* in, uint8_t* out, int count);
void CLR_Rgb8ToGray8(const uint8_t* in, uint8_t* out, int count);
void CLR_Rgb8ToCmyk8(const uint8_t* in, uint8_t* out, int count);
void CLR_Cmyk8ToGray8(const uint8_t* in, uint8_t* out, int count);
void CLR_Cmyk8ToRgb8(const uint8_t* in, uint8_t* out, int count);
void CLR_Cmyk8ToRgb8Fast(const uint8_t* in, uint8_t* out, int count);

void CLR_Gray16ToRgb16(const uint8_t* in, uint8_t* out, int count);
void CLR_Gray16ToCmyk16(const uint8_t* in, uint8_t* out, int count);
void CLR_Rgb16ToGray16(const uint8_t* in, uint8_t* out, int count);
void CLR_Rgb16ToCmyk16(const uint8_t* in, uint8_t* out, int count);
void CLR_Cmyk16ToGray16(const uint8_t* in, uint8_t* out, int count);
void CLR_Cmyk16ToRgb16(const uint8_t* in, uint8_t* out, int count);
void CLR_Cmyk16ToRgb16Fast(const uint8_t* in, uint8_t* out, int count);

// The converter between two different counts out of 1, 3 and 4, at 8 or 16 bits; null otherwise.
RowConverter CLR_FindRowConverter(int n_in, int n_out, int bits, bool fast_cmyk);

}  // namespace veltrip
