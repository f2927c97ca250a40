#include "EmbeddedPicture.h"

const juce::Image& EmbeddedPicture::get()
{
    // Data that does not decode is tried once only.
    if (! DecodeTried && Png != nullptr && Size > 0)
        Picture = juce::ImageCache::getFromMemory(Png, Size);
    DecodeTried = true;
    return Picture;
}
