// The VST 2.4 plug-ins' entry points. The plug-in itself is JUCE's VST wrapper, whose own entry
// points are renamed when the deliverables are built (see Vst2Interface.cmake); this layer sits
// between the host and that wrapper and passes every call through, with two changes.
//
// A sample rate the host sets while the plug-in is resumed. The VST 2.4 rules say hosts set the
// rate while the plug-in is suspended, and JUCE's wrapper only stores a rate for the next resume.
// Some hosts resume at one rate and then send the real one without ever suspending again (Audacity
// does), and read the latency at once. So the layer does, on the host's thread and before the call
// returns, what the host should have done: suspend the wrapper, hand it the rate, resume it, and
// tell the host of a new latency. Meanwhile the audio thread is kept out of the wrapper without
// ever waiting: the call waits for a block in progress to end, and a block that arrives during the
// change is skipped with silent outputs, as JUCE's wrapper does while suspended.
//
// Outputs the host leaves out or hands to several channels at once. JUCE's wrapper would allocate
// buffers of its own for them in the block; the layer lends it buffers allocated at resume instead.

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

// JUCE's entry point under the name the build gives it.
extern "C" Vst2::AEffect* JuceVSTPluginMain(Vst2::audioMasterCallback host);

namespace
{
// Lets a host's thread take the wrapper from the audio thread for a moment. The audio thread only
// ever tries to enter, and gives up at once while the wrapper is taken; the host's thread waits for
// a block in progress to leave.
class AudioGate
{
public:
    bool TryEnter() noexcept
    {
        if ((State.fetch_or(InBlock, std::memory_order_acquire) & Taken) == 0)
        {
            BlockThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
            return true;
        }
        State.fetch_and(~InBlock, std::memory_order_release);
        return false;
    }

    void Leave() noexcept
    {
        BlockThread.store(std::thread::id(), std::memory_order_relaxed);
        State.fetch_and(~InBlock, std::memory_order_release);
    }

    // A call from inside a block, on the block's own thread (a host answering a call the wrapper
    // makes while it processes), must not wait for that block to end.
    bool CalledFromInsideABlock() const noexcept
    {
        return BlockThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    void Take() noexcept
    {
        State.fetch_or(Taken, std::memory_order_acq_rel);
        while ((State.load(std::memory_order_acquire) & InBlock) != 0)
            std::this_thread::yield();
    }

    void Give() noexcept { State.fetch_and(~Taken, std::memory_order_release); }

private:
    static constexpr unsigned InBlock = 1u;
    static constexpr unsigned Taken = 2u;

    std::atomic<unsigned> State{0};
    static_assert(std::atomic<unsigned>::is_always_lock_free, "the audio thread must not lock");
    // The thread of the block in progress. Not a thread_local flag: its first use on a thread would
    // allocate, in a plug-in that a host loads.
    std::atomic<std::thread::id> BlockThread{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread must not lock");
};

// Buffers of our own for the outputs a host leaves out (null) or shares between channels, so that
// the wrapper sees one buffer per channel, as it must. A shared output receives the last of its
// channels after the block, as the wrapper itself would give it. A block longer than the buffers
// runs through the wrapper in parts.
template <typename Sample>
class DistinctOutputs
{
public:
    static constexpr int MaxChannels = 8;

    // On the host's thread while no block runs: buffers for blocks of blockSize.
    void Prepare(int numInputs, int numOutputs, int blockSize)
    {
        const bool fits = numInputs >= 0 && numInputs <= MaxChannels && numOutputs >= 0 && numOutputs <= MaxChannels;
        inputs = fits ? numInputs : 0;
        outputs = fits ? numOutputs : 0;
        length = std::max(blockSize, 1);
        const std::size_t needed = static_cast<std::size_t>(outputs) * static_cast<std::size_t>(length);
        if (storage.size() < needed)
            storage.assign(needed, Sample{});
    }

    // Calls process(inputs, outputs, numSamples), with our buffers wherever the host gave none of
    // its own.
    template <typename Process>
    void Run(Sample** in, Sample** out, int numSamples, Process&& process)
    {
        if (outputs == 0 || !AnyLent(out))
        {
            process(in, out, numSamples);
            return;
        }
        for (int done = 0; done < numSamples; done += length)
        {
            const int count = std::min(length, numSamples - done);
            std::array<Sample*, MaxChannels> partIn{};
            std::array<Sample*, MaxChannels> partOut{};
            for (int c = 0; c < inputs; ++c)
                partIn[Index(c)] = in[c] != nullptr ? in[c] + done : nullptr;
            for (int c = 0; c < outputs; ++c)
                partOut[Index(c)] = IsLent(out, c) ? Lent(c) : out[c] + done;
            process(partIn.data(), partOut.data(), count);
            for (int c = 0; c < outputs; ++c)
                if (IsLent(out, c) && out[c] != nullptr)
                    std::copy_n(Lent(c), count, out[c] + done);
        }
    }

private:
    static std::size_t Index(int c) noexcept { return static_cast<std::size_t>(c); }

    static bool IsLent(Sample* const* out, int c) noexcept
    {
        return out[c] == nullptr || std::find(out, out + c, out[c]) != out + c;
    }

    bool AnyLent(Sample* const* out) const noexcept
    {
        for (int c = 0; c < outputs; ++c)
            if (IsLent(out, c))
                return true;
        return false;
    }

    Sample* Lent(int c) noexcept { return storage.data() + Index(c) * static_cast<std::size_t>(length); }

    int inputs = 0;
    int outputs = 0; // 0 until prepared: blocks then pass as they come
    int length = 1;
    std::vector<Sample> storage;
};

// One per plug-in instance. The host keeps the wrapper's own AEffect record (JUCE calls the host
// with it and updates its latency there); only its callbacks and its object pointer lead here, and
// the layer calls the wrapper through a copy of the record as the wrapper filled it in.
class Vst2EntryLayer
{
public:
    Vst2EntryLayer(Vst2::AEffect& effect, Vst2::audioMasterCallback host) noexcept
        : Host(host), Wrapper(effect)
    {
        effect.object = this;
        effect.dispatcher = &Dispatcher;
        effect.setParameter = &SetParameter;
        effect.getParameter = &GetParameter;
        effect.processReplacing = &Process<float, &Vst2::AEffect::processReplacing>;
        effect.processDoubleReplacing = &Process<double, &Vst2::AEffect::processDoubleReplacing>;
    }

private:
    static Vst2EntryLayer& Of(Vst2::AEffect* effect) noexcept { return *static_cast<Vst2EntryLayer*>(effect->object); }

    Vst2::VstIntPtr Forward(int opcode, int index, Vst2::VstIntPtr value, void* ptr, float opt)
    {
        return Wrapper.dispatcher(&Wrapper, opcode, index, value, ptr, opt);
    }

    template <typename Sample>
    DistinctOutputs<Sample>& OutputsFor() noexcept
    {
        if constexpr (std::is_same_v<Sample, float>)
            return FloatOutputs;
        else
            return DoubleOutputs;
    }

    // With no block running.
    Vst2::VstIntPtr Resume(const Vst2::AEffect& record)
    {
        const int blockSize = BlockSize.load(std::memory_order_relaxed);
        FloatOutputs.Prepare(record.numInputs, record.numOutputs, blockSize);
        DoubleOutputs.Prepare(record.numInputs, record.numOutputs, blockSize);
        return Forward(Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    }

    void SetRate(float rate)
    {
        Forward(Vst2::effSetSampleRate, 0, 0, nullptr, rate);
        WrapperRate.store(rate, std::memory_order_relaxed);
    }

    // On the host's thread, with the audio kept out of the wrapper while it restarts.
    void SetRateWhileResumed(Vst2::AEffect& record, float rate)
    {
        if (rate == WrapperRate.load(std::memory_order_relaxed))
            return;
        const auto latency = record.initialDelay;
        Audio.Take();
        Forward(Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
        SetRate(rate);
        Resume(record);
        Audio.Give();
        // The wrapper has set the new latency in the record; a host that re-reads it now, or
        // restarts the plug-in in its reply, finds the audio free again.
        if (record.initialDelay != latency && Host != nullptr)
            Host(&record, Vst2::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }

    static Vst2::VstIntPtr Dispatcher(Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value, void* ptr,
                                      float opt)
    {
        Vst2EntryLayer& layer = Of(effect);
        switch (opcode)
        {
            case Vst2::effSetSampleRate:
                // From inside a block the wrapper only stores the rate, for its next resume.
                if (layer.Resumed.load(std::memory_order_relaxed) && !layer.Audio.CalledFromInsideABlock())
                    layer.SetRateWhileResumed(*effect, opt);
                else
                    layer.SetRate(opt);
                return 0;

            case Vst2::effMainsChanged:
                layer.Resumed.store(value != 0, std::memory_order_relaxed);
                if (value != 0)
                    return layer.Resume(*effect);
                return layer.Forward(opcode, index, value, ptr, opt);

            case Vst2::effSetBlockSize:
                layer.BlockSize.store(static_cast<int>(value), std::memory_order_relaxed);
                return layer.Forward(opcode, index, value, ptr, opt);

            case Vst2::effClose:
            {
                // The wrapper deletes itself, and with it the record the host holds.
                const std::unique_ptr<Vst2EntryLayer> owned(&layer);
                return layer.Forward(opcode, index, value, ptr, opt);
            }

            default:
                return layer.Forward(opcode, index, value, ptr, opt);
        }
    }

    template <typename Sample, auto WrapperProcess>
    static void Process(Vst2::AEffect* effect, Sample** inputs, Sample** outputs, int numSamples)
    {
        Vst2EntryLayer& layer = Of(effect);
        if (!layer.Audio.TryEnter())
        {
            for (int channel = 0; channel < effect->numOutputs; ++channel)
                if (outputs[channel] != nullptr)
                    std::fill_n(outputs[channel], std::max(numSamples, 0), Sample{});
            return;
        }
        layer.OutputsFor<Sample>().Run(inputs, outputs, numSamples, [&layer](Sample** in, Sample** out, int count) {
            (layer.Wrapper.*WrapperProcess)(&layer.Wrapper, in, out, count);
        });
        layer.Audio.Leave();
    }

    static void SetParameter(Vst2::AEffect* effect, int index, float value)
    {
        Vst2EntryLayer& layer = Of(effect);
        layer.Wrapper.setParameter(&layer.Wrapper, index, value);
    }

    static float GetParameter(Vst2::AEffect* effect, int index)
    {
        Vst2EntryLayer& layer = Of(effect);
        return layer.Wrapper.getParameter(&layer.Wrapper, index);
    }

    const Vst2::audioMasterCallback Host;

    // The wrapper's record as it filled it in; its callbacks find the wrapper through its object.
    Vst2::AEffect Wrapper;

    AudioGate Audio;
    DistinctOutputs<float> FloatOutputs;
    DistinctOutputs<double> DoubleOutputs;
    // As set by the host; JUCE's wrapper starts with 1024.
    std::atomic<int> BlockSize{1024};

    // The host's threads only.
    std::atomic<bool> Resumed{false};
    // The rate the wrapper holds; JUCE's wrapper starts with 44100 Hz.
    std::atomic<float> WrapperRate{44100.0f};
};

Vst2::AEffect* CreateEffect(Vst2::audioMasterCallback host)
{
    Vst2::AEffect* effect = JuceVSTPluginMain(host);
    if (effect != nullptr)
        new Vst2EntryLayer(*effect, host); // deleted by effClose
    return effect;
}
} // namespace

extern "C" __attribute__((visibility("default"))) Vst2::AEffect* VSTPluginMain(Vst2::audioMasterCallback host)
{
    return CreateEffect(host);
}

// The older name some hosts look for. A C++ function cannot be called main, so the symbol is named.
extern "C" __attribute__((visibility("default"))) Vst2::AEffect* UnspillerVstMain(Vst2::audioMasterCallback host)
    asm("main");
extern "C" Vst2::AEffect* UnspillerVstMain(Vst2::audioMasterCallback host)
{
    return CreateEffect(host);
}
