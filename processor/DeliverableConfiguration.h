#pragma once

// What sets one deliverable apart from another at run time: the plug-in name the processor reports
// and the channel configurations its wrapper declares. The processor is compiled once for every
// deliverable, so each plug-in target links its own definition of GetDeliverableConfiguration(),
// generated from the deliverables table; test programs link one of their own.

struct ChannelPair
{
    short inputs;
    short outputs;
};

struct DeliverableConfiguration
{
    const char* pluginName;                   // e.g. "Unspiller_x64_Stereo"
    const ChannelPair* channelConfigurations; // in declaration order; the first holds the maxima
    int numChannelConfigurations;
};

const DeliverableConfiguration& GetDeliverableConfiguration() noexcept;
