/*
 * Maps each fuzz variant to its deliverable configuration; SelectFuzzVariant sets the variant,
 * starting from Generic, that later GetDeliverableConfiguration calls return.
 */
#include "FuzzConfiguration.h"

namespace
{
constexpr ChannelPair GenericPairs[] = {{4, 2}, {2, 2}, {1, 1}};
constexpr ChannelPair MonoPairs[] = {{1, 1}};
constexpr ChannelPair StereoPairs[] = {{2, 2}};

// Entries follow the enum's order, which the index cast in GetDeliverableConfiguration relies on.
constexpr DeliverableConfiguration Configurations[NumFuzzVariants] = {
    {"Unspiller", GenericPairs, 3},
    {"Unspiller_Mono", MonoPairs, 1},
    {"Unspiller_Stereo", StereoPairs, 1},
};

FuzzVariant Selected = FuzzVariant::Generic;
} // namespace

void SelectFuzzVariant(FuzzVariant variant) noexcept
{
    Selected = variant;
}

const DeliverableConfiguration& GetDeliverableConfiguration() noexcept
{
    return Configurations[static_cast<int>(Selected)];
}
