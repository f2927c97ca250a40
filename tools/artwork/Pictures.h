#pragma once

#include "ArtworkFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Every picture the editor embeds, by its stem, and the preview of the editor assembled from them.
struct Picture
{
    juce::String stem;
    std::function<juce::Image (const ArtworkFonts&)> draw;
};

const std::vector<Picture>& allPictures();

// The editor as it opens: the background with each knob at frame 94, the buttons and the lit
// gate light at their editor positions. `pictures` holds the decoded pictures by stem.
juce::Image composePreview (const std::function<juce::Image (const juce::String&)>& pictures);
