// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#pragma once

#include <memory>

namespace reference
{

// Circular delay line of a whole number of samples. With no length it passes the signal through.
// Its buffer only ever grows, so returning to a shorter or an earlier length never allocates.
class HybridDelay
{
public:
    HybridDelay() noexcept = default;

    // May allocate when the new length exceeds the buffer; a failure propagates after the old
    // buffer is gone, leaving a pass-through line.
    void SetParam(long samples);
    void SetParam(float sampleRate, float ms);

    float ClockProcess(float x) noexcept
    {
        if (Buffer == nullptr || Length == 0)
            return x;
        const float y = Buffer[Position];
        Buffer[Position] = x;
        Position = Position + 1 == Length ? 0 : Position + 1;
        return y;
    }

    void Flush() noexcept;

    long GetLength() const noexcept { return Length; }
    long GetCapacity() const noexcept { return Capacity; }

private:
    std::unique_ptr<float[]> Buffer;
    long Capacity = 0;
    long Length = 0;
    long Position = 0;
};
} // namespace reference
