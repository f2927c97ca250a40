#pragma once

#include <memory>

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
    // The length in samples that SetParam(sampleRate, ms) gives.
    static long LengthFor(float sampleRate, float ms) noexcept;
    // Grows the buffer to at least this many samples, keeping the delayed samples where they are.
    void Reserve(long samples);

    float ClockProcess(float x) noexcept
    {
        if (Buffer == nullptr || Length == 0)
            return x;
        const float y = Buffer[Position];
        Buffer[Position] = x;
        Position = Position + 1 == Length ? 0 : Position + 1;
        return y;
    }

    // For an owner that runs several lines inline: their samples, the slot the next sample reads
    // and writes, and that slot moved on after a run of ClockProcess calls.
    float* Samples() noexcept { return Buffer.get(); }
    long GetPosition() const noexcept { return Position; }
    void SetPosition(long position) noexcept { Position = position; }

    void Flush() noexcept;

    long GetLength() const noexcept { return Length; }
    long GetCapacity() const noexcept { return Capacity; }

private:
    std::unique_ptr<float[]> Buffer;
    long Capacity = 0;
    long Length = 0;
    long Position = 0;
};
