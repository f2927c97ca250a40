#include "GateLight.h"

GateLight::GateLight()
{
    LedImage = juce::ImageCache::getFromMemory(led_on_glow_png, led_on_glow_pngSize);
    setSize(53, 53);
}

GateLight::~GateLight() = default;

void GateLight::paint(juce::Graphics& g)
{
    g.beginTransparencyLayer(Opacity);
    g.drawImage(LedImage, 0, 0, 53, 53, 0, 0, LedImage.getWidth(), LedImage.getHeight(), false);
    g.endTransparencyLayer();
}

void GateLight::resized()
{
}
