#include "ProcessorTestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

// Saved states come from hosts, files and other machines: whatever the bytes, loading them must not
// crash, read outside the block or leave the processor making anything but finite audio. Each input
// sits in a heap allocation of exactly its size, so AddressSanitizer sees any read past its end.
namespace
{
using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return Bytes(data, data + block.getSize());
}

Bytes StateOf(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (const std::unique_ptr<juce::XmlElement> xml = juce::parseXML(xmlText))
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return BytesOf(block);
}

// The header of a state block with the text after it, the length field as given.
Bytes RawState(const std::string& text, uint32_t lengthField)
{
    juce::MemoryBlock reference;
    AldercottUnspillerAudioProcessor().getStateInformation(reference);
    Bytes bytes = BytesOf(reference);
    bytes.resize(8);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(lengthField >> (8 * i));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

void Load(AldercottUnspillerAudioProcessor& processor, const Bytes& bytes)
{
    // A fresh allocation of exactly the input's size; an empty input is still a valid pointer.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    processor.setStateInformation(copy.get(), static_cast<int>(bytes.size()));
}

// The processor still makes finite audio after whatever it loaded (bypass off, so the core runs).
void ExpectFiniteAudio(AldercottUnspillerAudioProcessor& processor, juce::int64 seed)
{
    processor.setParameter(MasterBypassIndex, 0.0f);
    juce::AudioBuffer<float> buffer(4, 128);
    for (int channel = 0; channel < 4; ++channel)
        FillNoise(buffer, channel, 0.5f, seed + channel);
    ProcessBlock(processor, buffer);
    ASSERT_TRUE(AllFinite(buffer));
}

TEST(ProcessorStateFuzz, HostileBlocks)
{
    const Bytes valid = [] {
        juce::MemoryBlock block;
        AldercottUnspillerAudioProcessor().getStateInformation(block);
        return BytesOf(block);
    }();

    std::vector<std::pair<std::string, Bytes>> cases = {
        {"huge numbers", StateOf("<Root><AllUserParam>1e39,-1e39,1e308,-1e308,1e999,-1e999,"
                                 "99999999999999999999999999999999999999999999,3.4e38,1,1,1</AllUserParam></Root>")},
        {"not a number", StateOf("<Root><AllUserParam>nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan</AllUserParam></Root>")},
        {"infinities", StateOf("<Root><AllUserParam>inf,-inf,inf,-inf,inf,-inf,inf,-inf,inf,-inf,inf</AllUserParam></Root>")},
        {"nine non-numbers", StateOf("<Root><AllUserParam>nan,inf,-inf,nan,inf,-inf,nan,inf,-inf</AllUserParam></Root>")},
        {"length beyond the block", RawState("<Root><AllUserParam>1,1,1</AllUserParam>", 0x7fffffffu)},
        {"negative length", RawState("<Root/>", 0x80000000u)},
        {"zero length", RawState("<Root/>", 0u)},
        {"multi-byte character cut at the end", RawState("<Root><AllUserParam>\xf0", 1000u)},
        {"lone lead byte at the end", RawState("<Root>\xc3", 7u)},
        {"deep nesting", [] {
             std::string nested;
             for (int i = 0; i < 100000; ++i)
                 nested += "<a>";
             return RawState(nested, static_cast<uint32_t>(nested.size()));
         }()},
        {"oversized", [&] {
             Bytes b = valid;
             b.insert(b.end(), 100000, 'x');
             return b;
         }()},
    };
    for (size_t size = 0; size < valid.size(); ++size)
        cases.push_back({"truncated to " + std::to_string(size), Bytes(valid.begin(), valid.begin() + static_cast<long>(size))});

    int seed = 0;
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        AldercottUnspillerAudioProcessor processor;
        PlayWith(processor, 4, 2, 48000.0, 128);
        Load(processor, bytes);
        ExpectFiniteAudio(processor, ++seed);
    }

    AldercottUnspillerAudioProcessor processor;
    processor.setStateInformation(nullptr, 64);
    processor.setStateInformation(nullptr, 0);
    processor.setStateInformation(valid.data(), -1);
    processor.setStateInformation(valid.data(), std::numeric_limits<int>::min());
    for (int index = 0; index < 11; ++index)
        EXPECT_EQ(processor.getParameter(index), processor.getParameterDefaultValue(index));
}

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A block around the text exactly as given, with a terminating zero byte.
Bytes BlockAround(const std::string& text)
{
    Bytes bytes = RawState(text, static_cast<uint32_t>(text.size()));
    bytes.push_back(0);
    return bytes;
}

std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Loads the block into a fresh processor in a child process that may take at most the given
// time, so that a load that never returns fails the test instead of hanging it, and a crash or a
// sanitizer's report ends only the child.
bool LoadsWithin(const Bytes& bytes, unsigned seconds)
{
    const pid_t child = fork();
    if (child == 0)
    {
        alarm(seconds);
        AldercottUnspillerAudioProcessor processor;
        Load(processor, bytes);
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Blocks that made earlier builds hang, read past their input, run into undefined behaviour, or
// spend seconds and gigabytes. Each must be ignored as a whole, at once: no value changes and the
// editor is not told to refresh.
TEST(ProcessorStateFuzz, BlocksThatBrokeTheReaderAreIgnored)
{
    const std::string elevenOnes = "1,1,1,1,1,1,1,1,1,1";
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"processing instruction then text inside an element (endless loop)",
         FromHex("564332210e0000003c523e3c3f783f3e793c2f523e00")},
        {"the same, the instruction's '<' written as an overlong UTF-8 form",
         BlockAround("<Root><AllUserParam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam>\xc0\xbc?x?>y</Root>")},
        {"hex character reference cut off by the end (read past the end)", FromHex("56433221060000003c523e262378")},
        {"hex character reference with digits up to the end", BlockAround("<R>&#x41")},
        {"the same through a declared entity", BlockAround("<!DOCTYPE r [<!ENTITY e \"<a>&#x\">]><R>&e;</R>")},
        {"exponent overflowing an int", BlockAround("<R><AllUserParam>1e2147483650</AllUserParam></R>")},
        {"exponent that wraps to 1 in a release build",
         BlockAround("<Root><AllUserParam>1e4294967296," + elevenOnes + "</AllUserParam></Root>")},
        {"exponent plus uncounted digits overflowing an int",
         BlockAround("<Root><AllUserParam>1234567890123456789e2147483647," + elevenOnes + "</AllUserParam></Root>")},
        {"a million commas", BlockAround("<Root><AllUserParam>" + std::string(1u << 20, ',') + "</AllUserParam></Root>")},
        {"30 MB of commas", BlockAround("<Root><AllUserParam>" + std::string(30u << 20, ',') + "</AllUserParam></Root>")},
        {"30 MB of values", BlockAround("<Root><AllUserParam>" + Repeated("0.5,", 7u << 20) + "</AllUserParam></Root>")},
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        if (!LoadsWithin(bytes, 30))
        {
            ADD_FAILURE() << "the load did not return within 30 s, or crashed";
            continue;
        }

        AldercottUnspillerAudioProcessor processor;
        LowerFlags(processor);
        Load(processor, bytes);
        for (int index = 0; index < 11; ++index)
            EXPECT_EQ(processor.getParameter(index), processor.getParameterDefaultValue(index)) << "index " << index;
        EXPECT_FALSE(processor.ParamChanged);
        EXPECT_FALSE(processor.UIUpdateFlag);
    }
}

// The number reader of every build adds up exponent digits in an int: the values it reads are
// read the same, the ones on which it would overflow are reported, never read.
TEST(ProcessorStateFuzz, NumbersReadAsJuceReadsThemOrNotAtAll)
{
    const char* const readable[] = {
        "1e2147483647", "-1e2147483647", "1e-2147483647", "1e0000000000002147483647",
        "123456789012345678e2147483647", "1234567890123456789e2147483646", "0.1234567890123456789e2147483647",
        "x1e99999999999", "1x1e99999999999", "nan1e99999999999", "inf", "-nan", "  +.5e-3", ".e99999999999",
    };
    for (const char* text : readable)
    {
        SCOPED_TRACE(text);
        const std::optional<float> value = ReadFloatValue(text);
        ASSERT_TRUE(value.has_value());
        const float expected = juce::String(text).getFloatValue();
        EXPECT_EQ(std::memcmp(&*value, &expected, sizeof expected), 0) << *value << " " << expected;
    }

    const char* const unreadable[] = {
        "1e2147483648", "1e-2147483648", "1e99999999999", "-1e+4294967296", "0.5E2147483650",
        "1234567890123456789e2147483647", "12345678901234567890123e2147483643", " 1e2147483648",
    };
    for (const char* text : unreadable)
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ReadFloatValue(text).has_value());
    }

    float values[3] = {};
    EXPECT_EQ(StringToFloatArray("1,1e2147483648", values, 3), UnreadableFloatList);
    EXPECT_EQ(StringToFloatArray("1,2,3,1e2147483648", values, 3), -1) << "a fourth value is never read";
}

// Random blocks, and valid ones with bytes flipped, inserted, dropped or cut off, with the header
// kept or not. Seeded, so a failure repeats.
TEST(ProcessorStateFuzz, RandomAndMutatedBlocks)
{
    constexpr int Iterations = 100000;
    const char* const seeds[] = {
        "<Root><AllUserParam>0,0.427085,0.55,0.760186,0.6,0.7,0.19858,0.400795,0,0,1</AllUserParam></Root>",
        "<Root><AllUserParam>0,0.5,0.5,0.5,0.5,0.5,0.5,0,0</AllUserParam></Root>",
        "<X><AllUserParam>1,1,1,1,0,1,1,1,1,1,1</AllUserParam><AllUserParam>nan,inf</AllUserParam></X>",
    };
    std::vector<Bytes> corpus;
    for (const char* text : seeds)
        corpus.push_back(StateOf(text));

    juce::Random random(20261214);
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 4, 2, 48000.0, 128);
    processor.setParameter(ExternalIndex, 1.0f);

    for (int iteration = 0; iteration < Iterations; ++iteration)
    {
        Bytes bytes;
        if (random.nextInt(8) == 0)
        {
            bytes.resize(static_cast<size_t>(random.nextInt(300)));
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(random.nextInt(256));
            if (bytes.size() >= 8 && random.nextBool())
                std::copy(corpus[0].begin(), corpus[0].begin() + 8, bytes.begin());
        }
        else
        {
            bytes = corpus[static_cast<size_t>(random.nextInt(static_cast<int>(corpus.size())))];
            const int mutations = 1 + random.nextInt(4);
            for (int m = 0; m < mutations && !bytes.empty(); ++m)
            {
                const auto at = static_cast<size_t>(random.nextInt(static_cast<int>(bytes.size())));
                switch (random.nextInt(5))
                {
                    case 0: bytes[at] = static_cast<uint8_t>(bytes[at] ^ (1u << random.nextInt(8))); break;
                    case 1: bytes[at] = static_cast<uint8_t>(random.nextInt(256)); break;
                    case 2: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random.nextInt(256))); break;
                    case 3: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
                    default: bytes.resize(at); break;
                }
            }
        }

        Load(processor, bytes);
        ASSERT_TRUE(AllValid(processor)) << "iteration " << iteration;
        if (iteration % 500 == 0)
        {
            SCOPED_TRACE(iteration);
            ExpectFiniteAudio(processor, iteration);
        }
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
