#pragma once

#include <cstdint>
#include <string_view>

// What a host must see of each Linux plug-in configuration: the names, codes, channel pairs and
// VST3 class identifiers the product is published with. Kept apart from the build's own table so
// that a slip there shows up here.
struct DeliverableIdentity
{
    const char* name;
    const char* code;            // plug-in code, also the VST 2.4 unique ID
    int inputs;
    int outputs;
    const char* componentClass;  // VST3 class identifiers, in the SDK's string form
    const char* controllerClass;
};

inline constexpr DeliverableIdentity deliverableIdentities[] {
    { "Unspiller_x64_Mono",   "QS61", 1, 1, "56535451533631756E7370696C6C6572", "56534551533631756E7370696C6C6572" },
    { "Unspiller_x64",        "QA6S", 4, 2, "56535451413653756E7370696C6C6572", "56534551413653756E7370696C6C6572" },
    { "Unspiller_x64_Stereo", "QS62", 2, 2, "56535451533632756E7370696C6C6572", "56534551533632756E7370696C6C6572" },
    { "Unspiller_Stereo",     "QAS2", 2, 2, "56535451415332756E7370696C6C6572", "56534551415332756E7370696C6C6572" },
    { "Unspiller",            "QASB", 4, 2, "56535451415342756E7370696C6C6572", "56534551415342756E7370696C6C6572" },
    { "Unspiller_Mono",       "QAS1", 1, 1, "56535451415331756E7370696C6C6572", "56534551415331756E7370696C6C6572" },
};

inline const DeliverableIdentity* FindDeliverableIdentity(std::string_view name)
{
    for (const auto& identity : deliverableIdentities)
        if (name == identity.name)
            return &identity;
    return nullptr;
}

// A four-character code as the big-endian integer hosts file it under ('QASB' -> 0x51415342).
inline int32_t FourCharCode(const char* code)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(code[i]);
    return static_cast<int32_t>(value);
}

// The state text of a freshly built processor: the 11 default values.
inline constexpr std::string_view defaultStateText = "0,0.427085,0.55,0.760186,0.6,0.7,0.19858,0.400795,0,0,1";
