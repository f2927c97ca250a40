// The VST 2.4 interface the plug-ins are built against: no value JUCE uses may still be one of
// fst-dev's made-up numbers, and the records hosts exchange with the plug-ins have their published
// layouts.

#include "JuceVst2Identifiers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
#include "pluginterfaces/vst2.x/vstfxstore.h"
} // namespace Vst2

namespace
{
struct Identifier
{
    const char* name;
    long long value;
    bool isFlag;
};

// Every identifier of the interface that JUCE's VST wrapper and VST host name (found in JUCE's
// sources at configure time).
#define UNSPILLER_VST2_IDENTIFIER(name, isFlag) { #name, static_cast<long long>(Vst2::name), isFlag },
const Identifier juceIdentifiers[] { UNSPILLER_JUCE_VST2_IDENTIFIERS };
#undef UNSPILLER_VST2_IDENTIFIER

TEST(Vst2Interface, NoValueJuceUsesIsMadeUp)
{
    ASSERT_GT(std::size(juceIdentifiers), 100u);
    for (const auto& identifier : juceIdentifiers)
    {
        // fst-dev numbers an unidentified value 100000 + its line in fst.h, and an unidentified
        // bit flag 0.
        EXPECT_LT(identifier.value, 100000) << identifier.name;
        if (identifier.isFlag)
        {
            EXPECT_TRUE(identifier.value > 0 && (identifier.value & (identifier.value - 1)) == 0)
                << identifier.name << " = " << identifier.value << " is not a single bit";
        }
    }
}

TEST(Vst2Interface, ValuesThatHostsActOn)
{
    const struct
    {
        const char* name;
        long long value;
        long long published;
    } cases[] {
        { "effSetBypass", Vst2::effSetBypass, 44 },
        { "effGetTailSize", Vst2::effGetTailSize, 52 },
        { "effKeysRequired", Vst2::effKeysRequired, 57 },
        { "effGetNumMidiInputChannels", Vst2::effGetNumMidiInputChannels, 78 },
        { "effGetNumMidiOutputChannels", Vst2::effGetNumMidiOutputChannels, 79 },
        { "audioMasterIOChanged", Vst2::audioMasterIOChanged, 13 },
        { "audioMasterUpdateDisplay", Vst2::audioMasterUpdateDisplay, 42 },
        { "audioMasterVendorSpecific", Vst2::audioMasterVendorSpecific, 35 },
        { "kSpeakerArr31Cine", Vst2::kSpeakerArr31Cine, 8 },
        { "kSpeakerArr40Music", Vst2::kSpeakerArr40Music, 11 },
        { "kSpeakerC", Vst2::kSpeakerC, 3 },
        { "kSpeakerLfe", Vst2::kSpeakerLfe, 4 },
        { "kVstPinIsActive", Vst2::kVstPinIsActive, 1 },
        { "kVstPinIsStereo", Vst2::kVstPinIsStereo, 2 },
        { "kVstPinUseSpeaker", Vst2::kVstPinUseSpeaker, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.published) << c.name;
}

TEST(Vst2Interface, RecordsHaveTheirPublishedLayout)
{
    // The SMPTE pair follows the time signature; the record a host hands over is 88 bytes.
    EXPECT_EQ(offsetof(Vst2::VstTimeInfo, smpteOffset), 72u);
    EXPECT_EQ(offsetof(Vst2::VstTimeInfo, smpteFrameRate), 76u);
    EXPECT_EQ(offsetof(Vst2::VstTimeInfo, samplesToNextClock), 80u);
    EXPECT_EQ(offsetof(Vst2::VstTimeInfo, flags), 84u);
    EXPECT_EQ(sizeof(Vst2::VstTimeInfo), 88u);
    // A host's pin record has room for 48 reserved bytes after the short label.
    EXPECT_EQ(sizeof(Vst2::VstPinProperties), 128u);
    // A speaker arrangement carries eight 112-byte speaker records; hosts copy it at that size.
    EXPECT_EQ(sizeof(Vst2::VstSpeakerProperties), 112u);
    EXPECT_EQ(sizeof(Vst2::VstSpeakerArrangement), 8u + 8u * 112u);
    EXPECT_EQ(offsetof(Vst2::AEffect, uniqueID), 112u);
    // Preset and bank files: the opaque chunk starts 60 bytes into a program and 160 into a bank.
    EXPECT_EQ(offsetof(Vst2::fxProgram, content.data.chunk), 60u);
    EXPECT_EQ(offsetof(Vst2::fxBank, content.data.size), 156u);
    EXPECT_EQ(offsetof(Vst2::fxBank, content.data.chunk), 160u);
    EXPECT_EQ(Vst2::chunkBankMagic, 0x46424368); // 'FBCh'
}

} // namespace
