#pragma once

#include "DeliverableConfiguration.h"

// The fuzz targets build the processor of every deliverable variant in one program: each input
// picks the variant before it builds a processor.
enum class FuzzVariant : int
{
    Generic, // 4 in / 2 out; its Audio Unit form also offers 2/2 and 1/1
    Mono,    // 1/1
    Stereo,  // 2/2
};
constexpr int NumFuzzVariants = 3;

void SelectFuzzVariant(FuzzVariant variant) noexcept;
