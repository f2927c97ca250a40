#include "EmbeddedPicture.h"

const juce::Image& EmbeddedPicture::get()
{
    // Data that does not decode is tried once only.
    if (! Decoded && Png != nullptr && Size > 0)
        Picture = juce::ImageCache::getFromMemory(Png, Size);
    Decoded = true;
    return Picture;
}
