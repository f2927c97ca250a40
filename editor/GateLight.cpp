/*
 * Draws the embedded LED picture scaled to a fixed 53 x 53 rectangle inside a transparency layer
 * at Opacity; resizing moves nothing.
 */
#include "GateLight.h"

GateLight::GateLight()
{
    LedImage = EmbeddedPicture(led_on_glow_png, led_on_glow_pngSize);
    setSize(53, 53);
}

GateLight::~GateLight() = default;

void GateLight::paint(juce::Graphics& g)
{
    g.beginTransparencyLayer(Opacity);
    const auto& led = LedImage.get();
    g.drawImage(led, 0, 0, 53, 53, 0, 0, led.getWidth(), led.getHeight(), false);
    g.endTransparencyLayer();
}

void GateLight::resized()
{
}
