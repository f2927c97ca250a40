#include "DeliverableConfiguration.h"

// The generic deliverable: 4 inputs (the processed pair, then the key pair) and 2 outputs.
const DeliverableConfiguration& GetDeliverableConfiguration() noexcept
{
    static constexpr ChannelPair configurations[] = {{4, 2}};
    static const DeliverableConfiguration configuration{"Unspiller", configurations, 1};
    return configuration;
}
