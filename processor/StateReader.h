#pragma once

#include "ParameterHelpers.h"

#include <array>
#include <optional>
#include <vector>

// One saved list of values: Count is how many the list held (11; the older list's 9; any other
// count; -1 for more than 11) and Values the first of them.
struct SavedValueList
{
    int Count = 0;
    std::array<float, NumUnspillerParameters> Values{};
};

// Reads a state block as StateWriter and every earlier build wrote it: JUCE's binary XML layout
// (the magic number "VC2!", the text's length as a 32-bit little-endian int, the UTF-8 text, which
// ends at the length or at a zero byte) holding a document StateDocumentReader takes. Linear in the
// block's size, which is bounded; never reads outside the block.
class StateReader
{
public:
    // Far beyond any state of ours (about 120 bytes) and any document made by hand from one, small
    // enough that reading the largest block takes a millisecond or two.
    static constexpr int MaxBlockBytes = 1 << 20;

    // The value lists of the root's AllUserParam children in document order, or nothing when the
    // block is to be ignored as a whole: it is not a document of that form, too large, or one of
    // its lists holds a number whose reading was undefined in earlier builds.
    static std::optional<std::vector<SavedValueList>> Read(const void* data, int sizeInBytes);
};
