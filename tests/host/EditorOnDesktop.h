#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A plug-in's editor shown as a host shows it: created through the hosting classes, placed on
// the desktop in a window of its own, destroyed (closing the plug-in's view) with this object.
// Message thread only.
class EditorOnDesktop
{
public:
    explicit EditorOnDesktop(juce::AudioProcessor& plugin);
    ~EditorOnDesktop();

    // Null when the plug-in gave no editor.
    juce::AudioProcessorEditor* Get() const noexcept { return editor.get(); }

    // Writes what the screen shows inside the editor's bounds to a PNG file (the plug-in draws
    // into a window of its own, which a component snapshot would not see).
    bool SaveScreenshot(const juce::File& png) const;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
