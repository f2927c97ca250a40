#include "AldercottKnob.h"

#include <iterator>

namespace
{
// Every film is a grid of 10 x 20 frames; a knob sweeps frames 20 to 169 from minimum to maximum.
constexpr int filmColumns = 10;
constexpr int filmRows = 20;
constexpr int firstFrameShown = 20;
constexpr int endOfFramesShown = 170;

struct Film
{
    const char* const* data;
    const int* size;
    int frameWidth;
    int frameHeight;
};

// Pointers to the members: their values are set in another unit, at load time.
const Film films[] = {
    { &AldercottKnob::knob_1_all_png, &AldercottKnob::knob_1_all_pngSize, 126, 115 },
    { &AldercottKnob::knob_2_all_png, &AldercottKnob::knob_2_all_pngSize, 120, 116 },
    { &AldercottKnob::knob_3_all_png, &AldercottKnob::knob_3_all_pngSize, 116, 113 },
    { &AldercottKnob::knob_4_all_png, &AldercottKnob::knob_4_all_pngSize, 127, 117 },
    { &AldercottKnob::knob_5_all_png, &AldercottKnob::knob_5_all_pngSize, 55, 51 },
    { &AldercottKnob::knob_6_all_png, &AldercottKnob::knob_6_all_pngSize, 54, 51 },
};
} // namespace

AldercottKnob::AldercottKnob(const juce::String& name) : juce::Slider(name)
{
    setSize(1, 1);
}

AldercottKnob::~AldercottKnob()
{
    // The skin is a member and dies before the slider base, which must not keep pointing at it.
    setLookAndFeel(nullptr);
}

void AldercottKnob::SetKnobFilm(AldercottKnobFilms film)
{
    Skin.DisabledAlpha = 0.75f;

    const auto index = static_cast<unsigned int>(film);
    if (index >= std::size(films))
        return;

    const Film& chosen = films[index];
    Skin.setRotaryKnobFilm(*chosen.data, *chosen.size, chosen.frameWidth, chosen.frameHeight,
                           filmColumns, filmRows, firstFrameShown, endOfFramesShown);
    setLookAndFeel(&Skin);
}

void AldercottKnob::paint(juce::Graphics& g)
{
    juce::Slider::paint(g);
}

void AldercottKnob::resized()
{
    juce::Slider::resized();
}
