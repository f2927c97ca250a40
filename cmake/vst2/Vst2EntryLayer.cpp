// The VST 2.4 plug-ins' entry points. The plug-in itself is JUCE's VST wrapper, whose own entry
// points are renamed when the deliverables are built (see Vst2Interface.cmake); this layer sits
// between the host and that wrapper and passes every call through, with one change:
//
// A sample rate the host sets while the plug-in is resumed. The VST 2.4 rules say hosts set the
// rate while the plug-in is suspended, and JUCE's wrapper only stores a rate for the next resume.
// Some hosts resume at one rate and then send the real one without ever suspending again (Audacity
// does), and read the latency at once. So the layer does, on the host's thread and before the call
// returns, what the host should have done: suspend the wrapper, hand it the rate, resume it, and
// tell the host of a new latency. Meanwhile the audio thread is kept out of the wrapper without
// ever waiting: the call waits for a block in progress to end, and a block that arrives during the
// change is skipped with silent outputs, as JUCE's wrapper does while suspended.

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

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
            return true;
        Leave();
        return false;
    }

    void Leave() noexcept { State.fetch_and(~InBlock, std::memory_order_release); }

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
        Forward(Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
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
                if (layer.Resumed.load(std::memory_order_relaxed))
                    layer.SetRateWhileResumed(*effect, opt);
                else
                    layer.SetRate(opt);
                return 0;

            case Vst2::effMainsChanged:
                layer.Resumed.store(value != 0, std::memory_order_relaxed);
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
        (layer.Wrapper.*WrapperProcess)(&layer.Wrapper, inputs, outputs, numSamples);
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
