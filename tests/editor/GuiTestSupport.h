#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Support for the GUI tests. The tests run on a thread of their own while the main thread runs
// JUCE's message loop, so that what JUCE posts (clicks, modal clean-ups) is delivered as in a host.
// Every piece of test code that touches components must run on the message thread.
namespace GuiTest
{
// Runs fn on the message thread and returns once it has run. Messages posted before it (by
// earlier calls) have been handled by then. Called on the message thread, it runs fn at once.
// JUCE's timers keep firing between two calls.
void OnMessageThread(const std::function<void()>& fn);

// Returns once every message posted so far has been handled. Call it from the test thread.
void Settle();

// What the component paints, children included, on a transparent ground.
juce::Image Snapshot(juce::Component& component);

// True when both images have the same size and the same pixels.
bool SamePixels(const juce::Image& a, const juce::Image& b);

// A picture of resources/ as the PNG decoder gives it, read from the file and decoded directly, not
// through the image cache nor the copy compiled into the editor. Each is decoded once.
juce::Image ResourcePicture(const char* stem);

// Frame n (row by row from the top left) of a film of resources/ cut into columns x rows frames.
juce::Image ResourceFrame(const char* stem, int columns, int rows, int frame);

// The picture JUCE's image cache holds decoded for the encoded data at this address; a null image
// when it holds none (never decoded, or released since).
juce::Image CachedPicture(const void* data);

// Encoded PNG data for the image, kept alive (at one address) until the program ends, so that
// JUCE's image cache, which keys on the data's address, never confuses two stand-in pictures.
struct PngData
{
    const char* data;
    int size;
};
PngData KeepAsPng(const juce::Image& image);

// The bytes of a picture of resources/, read once and kept until the program ends.
PngData ResourcePng(const char* stem);

// A left click at a point of a component shown on the desktop, delivered through its window as the
// mouse would deliver it: JUCE finds the component under the point and sends it down and up.
void ClickAt(juce::Component& onDesktop, juce::Point<int> point);

// Shows a component in a window of its own for as long as it lives.
class ShownOnDesktop
{
public:
    explicit ShownOnDesktop(juce::Component& c);
    ~ShownOnDesktop();

private:
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE(ShownOnDesktop)
};
} // namespace GuiTest
