// The VST 2.4 plug-ins' entry points. The plug-in itself is JUCE's VST wrapper, whose own entry
// points are renamed when the deliverables are built (see Vst2Interface.cmake); this layer sits
// between the host and that wrapper and passes every call through, with one change:
//
// A sample rate the host sets while the plug-in is resumed. The VST 2.4 rules say hosts set the
// rate while the plug-in is suspended, and JUCE's wrapper only stores a rate for the next resume.
// Some hosts resume at one rate and then send the real one without ever suspending again (Audacity
// does), which would leave the plug-in running at the first rate: a wrong latency, every corner and
// time constant off. So such a rate is held back, and just before the next processed block, on the
// audio thread, the layer suspends the wrapper, hands it the rate and resumes it: exactly what the
// host should have done, and nothing runs concurrently with the audio because the audio thread does
// it itself. A rate set while suspended passes straight through.

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <atomic>
#include <memory>

// JUCE's entry point under the name the build gives it.
extern "C" Vst2::AEffect* JuceVSTPluginMain(Vst2::audioMasterCallback host);

namespace
{
// One per plug-in instance. The host keeps the wrapper's own AEffect record (JUCE calls the host
// with it and updates its latency there); only its callbacks and its object pointer lead here, and
// the layer calls the wrapper through a copy of the record as the wrapper filled it in.
class Vst2EntryLayer
{
public:
    explicit Vst2EntryLayer(Vst2::AEffect& effect) noexcept
        : Wrapper(effect)
    {
        effect.object = this;
        effect.dispatcher = &Dispatcher;
        effect.setParameter = &SetParameter;
        effect.getParameter = &GetParameter;
        effect.processReplacing = &ProcessReplacing;
        effect.processDoubleReplacing = &ProcessDoubleReplacing;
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

    static Vst2::VstIntPtr Dispatcher(Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value, void* ptr,
                                      float opt)
    {
        Vst2EntryLayer& layer = Of(effect);
        switch (opcode)
        {
            case Vst2::effSetSampleRate:
                if (layer.Resumed.load(std::memory_order_relaxed))
                {
                    layer.PendingRate.store(opt, std::memory_order_relaxed);
                    layer.RatePending.store(true, std::memory_order_release);
                    return 0;
                }
                layer.SetRate(opt);
                return 0;

            case Vst2::effMainsChanged:
                if (value != 0)
                {
                    const auto result = layer.Forward(opcode, index, value, ptr, opt);
                    layer.Resumed.store(true, std::memory_order_relaxed);
                    return result;
                }
                else
                {
                    layer.Resumed.store(false, std::memory_order_relaxed);
                    const auto result = layer.Forward(opcode, index, value, ptr, opt);
                    // Suspended now: a rate still held back is set the ordinary way.
                    if (layer.RatePending.exchange(false, std::memory_order_acquire))
                        layer.SetRate(layer.PendingRate.load(std::memory_order_relaxed));
                    return result;
                }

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

    // On the audio thread, before the block: what the host should have done when it set the rate.
    // A resume allocates what it always does; a rate equal to the running one changes nothing.
    void ApplyPendingRate()
    {
        if (!RatePending.load(std::memory_order_relaxed) || !RatePending.exchange(false, std::memory_order_acquire))
            return;
        const float rate = PendingRate.load(std::memory_order_relaxed);
        if (rate == WrapperRate.load(std::memory_order_relaxed))
            return;
        Forward(Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
        SetRate(rate);
        Forward(Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    }

    static void ProcessReplacing(Vst2::AEffect* effect, float** inputs, float** outputs, int numSamples)
    {
        Vst2EntryLayer& layer = Of(effect);
        layer.ApplyPendingRate();
        layer.Wrapper.processReplacing(&layer.Wrapper, inputs, outputs, numSamples);
    }

    static void ProcessDoubleReplacing(Vst2::AEffect* effect, double** inputs, double** outputs, int numSamples)
    {
        Vst2EntryLayer& layer = Of(effect);
        layer.ApplyPendingRate();
        layer.Wrapper.processDoubleReplacing(&layer.Wrapper, inputs, outputs, numSamples);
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

    // The wrapper's record as it filled it in; its callbacks find the wrapper through its object.
    Vst2::AEffect Wrapper;

    // Written by the host's threads, read by the audio thread.
    std::atomic<bool> Resumed{false};
    std::atomic<bool> RatePending{false};
    std::atomic<float> PendingRate{0.0f};
    // The rate the wrapper holds; JUCE's wrapper starts with 44100 Hz.
    std::atomic<float> WrapperRate{44100.0f};

    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                  "the audio thread must not lock");
};

Vst2::AEffect* CreateEffect(Vst2::audioMasterCallback host)
{
    Vst2::AEffect* effect = JuceVSTPluginMain(host);
    if (effect != nullptr)
        new Vst2EntryLayer(*effect); // deleted by effClose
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
