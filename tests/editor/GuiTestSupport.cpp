/*
 * Support routines for GUI tests that run on a thread other than JUCE's message thread.
 * OnMessageThread posts work to the message loop and blocks until it has run, and Settle uses that
 * to drain what was queued before it. Snapshot renders a component into a fresh image, and
 * SamePixels compares two images exactly. Pictures and PNG bytes from the resources directory are
 * read once, kept in locked maps, and handed out by pointer or shared image for the rest of the
 * run. ClickAt injects a press and release through a window's peer, and ShownOnDesktop puts a
 * component on the desktop for one scope.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace GuiTest
{
void OnMessageThread(const std::function<void()>& fn)
{
    // Run directly on the message thread: waiting there for a posted message would block the very
    // loop that must dispatch it.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        fn();
        return;
    }
    juce::WaitableEvent done;
    // Capturing by reference holds because the caller stays in done.wait() until the lambda has
    // signalled.
    juce::MessageManager::callAsync([&] {
        fn();
        done.signal();
    });
    done.wait();
}

void Settle()
{
    // The queue runs in order, so once this empty call has run, everything posted before it has
    // been dispatched.
    OnMessageThread([] {});
}

juce::Image Snapshot(juce::Component& component)
{
    // Starts fully transparent, so unpainted pixels have alpha 0.
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    // true ignores this component's own alpha; its children still paint with theirs, which is why
    // the GateLight test snapshots the panel.
    component.paintEntireComponent(g, true);
    return image;
}

bool SamePixels(const juce::Image& a, const juce::Image& b)
{
    // Images of different size never match; pixels must agree exactly, with no tolerance.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                return false;
    return true;
}

namespace
{
// The pictures of resources/ decoded so far. JUCE deletes it when it shuts down, before its leak
// checks at exit, which would count pictures still held by a static.
class DecodedResources : public juce::DeletedAtShutdown
{
public:
    ~DecodedResources() override { clearSingletonInstance(); }

    juce::Image get(const char* stem)
    {
        const std::lock_guard<std::mutex> held(lock);
        auto& picture = pictures[stem];
        // A failed decode leaves the entry null, so the next request tries again and reports the
        // failure again.
        if (picture.isNull())
        {
            const auto file = juce::File(UNSPILLER_RESOURCES_DIR).getChildFile(juce::String(stem) + ".png");
            juce::FileInputStream in(file);
            picture = juce::PNGImageFormat().decodeImage(in);
            if (picture.isNull())
                ADD_FAILURE() << "cannot decode " << file.getFullPathName();
        }
        return picture;
    }

    // false lets getInstance create the cache again after shutdown has deleted it.
    JUCE_DECLARE_SINGLETON(DecodedResources, false)

private:
    std::mutex lock;
    std::map<std::string, juce::Image> pictures;
};

JUCE_IMPLEMENT_SINGLETON(DecodedResources)
} // namespace

juce::Image ResourcePicture(const char* stem)
{
    return DecodedResources::getInstance()->get(stem);
}

juce::Image ResourceFrame(const char* stem, int columns, int rows, int frame)
{
    const auto film = ResourcePicture(stem);
    const int width = film.getWidth() / columns;
    const int height = film.getHeight() / rows;
    // Frames run row by row. With a 400×200 film of 4 columns and 2 rows, frame 5 is column 1, row
    // 1, so the 100×100 area at (100, 100).
    return film.getClippedImage({ (frame % columns) * width, (frame / columns) * height, width, height });
}

// Returns a null image if nothing was cached under that address.
juce::Image CachedPicture(const void* data)
{
    // The cache keys a picture decoded from memory by the data's address.
    return juce::ImageCache::getFromHashCode(static_cast<juce::int64>(reinterpret_cast<juce::pointer_sized_int>(data)));
}

PngData ResourcePng(const char* stem)
{
    static std::mutex lock;
    static std::map<std::string, std::vector<char>> files;
    const std::lock_guard<std::mutex> held(lock);
    // Entries are never erased and map nodes do not move, so the returned pointer stays valid; an
    // empty entry means unread, so a failed read is retried.
    auto& bytes = files[stem];
    if (bytes.empty())
    {
        juce::MemoryBlock file;
        if (! juce::File(UNSPILLER_RESOURCES_DIR).getChildFile(juce::String(stem) + ".png").loadFileAsData(file))
            ADD_FAILURE() << "cannot read " << stem;
        const auto* begin = static_cast<const char*>(file.getData());
        bytes.assign(begin, begin + file.getSize());
    }
    return { bytes.data(), static_cast<int>(bytes.size()) };
}

PngData KeepAsPng(const juce::Image& image)
{
    // A deque keeps its existing elements in place when one is appended, so every pointer handed
    // out stays valid; nothing is ever freed.
    static std::deque<std::vector<char>> kept;
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    const auto* bytes = static_cast<const char*>(stream.getData());
    kept.emplace_back(bytes, bytes + stream.getDataSize());
    return { kept.back().data(), static_cast<int>(kept.back().size()) };
}

void ClickAt(juce::Component& onDesktop, juce::Point<int> point)
{
    // A component that is not on the desktop has no peer to take the events.
    auto* peer = onDesktop.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "a click needs the component on the desktop";
        return;
    }
    const auto position = point.toFloat();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto when = juce::Time::currentTimeMillis();
    // Press with the left button, then release with no buttons, at the same point and time. The
    // point is taken in the peer's component coordinates.
    peer->handleMouseEvent(source, position, juce::ModifierKeys::leftButtonModifier,
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, when);
    peer->handleMouseEvent(source, position, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, when);
}

// Made visible before it is added, so the native window appears at once.
ShownOnDesktop::ShownOnDesktop(juce::Component& c) : component(c)
{
    component.setVisible(true);
    component.addToDesktop(0);
}

ShownOnDesktop::~ShownOnDesktop()
{
    component.removeFromDesktop();
}
} // namespace GuiTest
