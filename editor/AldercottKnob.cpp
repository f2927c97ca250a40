#include "AldercottKnob.h"

#include <iterator>

namespace
{
// A knob sweeps frames 20 to 169 of its film from minimum to maximum.
constexpr int firstFrameShown = 20;
constexpr int endOfFramesShown = 170;

const EmbeddedFilm* const films[] = {
    &AldercottKnob::knob_1_all_film, &AldercottKnob::knob_2_all_film, &AldercottKnob::knob_3_all_film,
    &AldercottKnob::knob_4_all_film, &AldercottKnob::knob_5_all_film, &AldercottKnob::knob_6_all_film,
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

    Skin.setRotaryKnobFilm(*films[index], firstFrameShown, endOfFramesShown);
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
