#pragma once

// Audio through a VST3 plug-in with no hosting library in between: the component's audio
// processor given its own bus arrangement, set up, activated and called with process data of our
// own. Parameter changes travel in fixed storage, so the host's side of a block never touches the
// heap and whatever a block allocates is the plug-in's.

#include "RawVst3Plugin.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <array>
#include <vector>

// An interface object the host keeps for the whole run: no reference counting, and only its own
// interface to offer.
template <typename Interface>
class HostOwned : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        const bool known = iidEqual(iid, Steinberg::FUnknown::iid) || iidEqual(iid, Interface::iid);
        *object = known ? this : nullptr;
        return known ? Steinberg::kResultOk : Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The points of one parameter within a block.
class FixedParamValueQueue : public HostOwned<Steinberg::Vst::IParamValueQueue>
{
public:
    void Reset(Steinberg::Vst::ParamID id) noexcept
    {
        parameter = id;
        count = 0;
    }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return parameter; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count; }

    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return Steinberg::kInvalidArgument;
        offset = points[static_cast<size_t>(index)].Offset;
        value = points[static_cast<size_t>(index)].Value;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        if (count == MaxPoints)
            return Steinberg::kResultFalse;
        points[static_cast<size_t>(count)] = {offset, value};
        index = count++;
        return Steinberg::kResultOk;
    }

private:
    static constexpr Steinberg::int32 MaxPoints = 16;

    struct Point
    {
        Steinberg::int32 Offset;
        Steinberg::Vst::ParamValue Value;
    };

    Steinberg::Vst::ParamID parameter = 0;
    Steinberg::int32 count = 0;
    std::array<Point, MaxPoints> points{};
};

// The parameter changes of one block, in either direction.
class FixedParameterChanges : public HostOwned<Steinberg::Vst::IParameterChanges>
{
public:
    void Clear() noexcept { count = 0; }

    // A change at the start of the block.
    void Add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) noexcept
    {
        Steinberg::int32 index = 0;
        if (auto* queue = addParameterData(id, index))
            queue->addPoint(0, value, index);
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        return index >= 0 && index < count ? &queues[static_cast<size_t>(index)] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override
    {
        for (index = 0; index < count; ++index)
            if (queues[static_cast<size_t>(index)].getParameterId() == id)
                return &queues[static_cast<size_t>(index)];
        if (count == MaxParameters)
            return nullptr;
        index = count++;
        queues[static_cast<size_t>(index)].Reset(id);
        return &queues[static_cast<size_t>(index)];
    }

private:
    static constexpr Steinberg::int32 MaxParameters = 32;

    Steinberg::int32 count = 0;
    std::array<FixedParamValueQueue, MaxParameters> queues{};
};

class RawVst3Audio
{
public:
    // The plug-in's parameters in the controller's order, and the host bypass parameter.
    explicit RawVst3Audio(RawVst3Plugin& plugin)
        : component(*plugin.Component()), controller(*plugin.Controller())
    {
        using namespace Steinberg;
        if (component.queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk)
            return;
        processor->getBusArrangement(Vst::kInput, 0, inputArrangement);
        processor->getBusArrangement(Vst::kOutput, 0, outputArrangement);
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            controller.getParameterInfo(i, info);
            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            {
                bypassParameter = info.id;
                hasBypassParameter = true;
            }
            else
                parameters.push_back(info);
        }
    }

    ~RawVst3Audio()
    {
        Stop();
        if (processor != nullptr)
            processor->release();
    }

    RawVst3Audio(const RawVst3Audio&) = delete;
    RawVst3Audio& operator=(const RawVst3Audio&) = delete;

    bool IsReady() const noexcept { return processor != nullptr; }
    int NumInputs() const noexcept { return Steinberg::Vst::SpeakerArr::getChannelCount(inputArrangement); }
    int NumOutputs() const noexcept { return Steinberg::Vst::SpeakerArr::getChannelCount(outputArrangement); }
    const std::vector<Steinberg::Vst::ParameterInfo>& Parameters() const noexcept { return parameters; }
    bool HasBypassParameter() const noexcept { return hasBypassParameter; }
    Steinberg::Vst::ParamID BypassParameter() const noexcept { return bypassParameter; }

    // What a host does before it processes: the buses, the rate and the longest block, activate.
    bool Start(double sampleRate, int maxBlockSize)
    {
        using namespace Steinberg;
        Stop();
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate};
        if (processor->setBusArrangements(&inputArrangement, 1, &outputArrangement, 1) != kResultOk
            || processor->setupProcessing(setup) != kResultOk || component.setActive(true) != kResultOk)
            return false;
        processor->setProcessing(true);
        running = true;
        return true;
    }

    void Stop()
    {
        if (!running)
            return;
        processor->setProcessing(false);
        component.setActive(false);
        running = false;
    }

    // A change the next block carries, at its start.
    void SetParameter(Steinberg::Vst::ParamID id, double value) noexcept { inputChanges.Add(id, value); }

    // One block, in place or not; the pending changes travel with it.
    Steinberg::tresult Process(float** inputs, float** outputs, int numSamples) noexcept
    {
        using namespace Steinberg;
        Vst::AudioBusBuffers in{};
        in.numChannels = NumInputs();
        in.channelBuffers32 = inputs;
        Vst::AudioBusBuffers out{};
        out.numChannels = NumOutputs();
        out.channelBuffers32 = outputs;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        outputChanges.Clear();
        const tresult result = processor->process(data);
        inputChanges.Clear();
        return result;
    }

    // What the plug-in reported during the last block.
    FixedParameterChanges& OutputChanges() noexcept { return outputChanges; }

private:
    Steinberg::Vst::IComponent& component;
    Steinberg::Vst::IEditController& controller;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::SpeakerArrangement inputArrangement = 0;
    Steinberg::Vst::SpeakerArrangement outputArrangement = 0;
    std::vector<Steinberg::Vst::ParameterInfo> parameters;
    Steinberg::Vst::ParamID bypassParameter = 0;
    bool hasBypassParameter = false;
    bool running = false;
    FixedParameterChanges inputChanges;
    FixedParameterChanges outputChanges;
};
