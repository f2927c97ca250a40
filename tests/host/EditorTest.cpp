#include "AudioHealth.h"
#include "EditorOnDesktop.h"
#include "HostedPluginTest.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <malloc.h>
#include <thread>

namespace
{
// Audio processed on a thread of its own for as long as the object lives, as a host plays while
// the user works in the plug-in's window.
class BackgroundAudio
{
public:
    explicit BackgroundAudio(juce::AudioPluginInstance& plugin)
        : thread([this, &plugin] {
              BlockRunner runner(plugin, 256);
              DrumLikeSignal drum(plugin.getSampleRate());

              while (! stop.load())
                  if (auto f = runner.Process(drum, 256); f.isNotEmpty() && fault.isEmpty())
                      fault = f;
          })
    {
    }

    // The first unhealthy output, once the audio thread has stopped.
    juce::String Stop()
    {
        stop.store(true);
        thread.join();
        return fault;
    }

    ~BackgroundAudio()
    {
        if (thread.joinable())
            Stop();
    }

private:
    std::atomic<bool> stop{ false };
    juce::String fault;
    std::thread thread;
};

// Bytes in use in the main heap arena, where this thread (the message thread, on which editors are
// built and destroyed) allocates.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Opens the editor, lets its timer and the plug-in's window run, closes it; returns how much the
// heap held more while the window was open.
long OpenRunAndClose(juce::AudioPluginInstance& plugin, int milliseconds)
{
    const auto before = HeapInUse();
    EditorOnDesktop editor(plugin);
    EXPECT_NE(editor.Get(), nullptr);
    DispatchMessagesForMilliseconds(milliseconds);
    return (long) HeapInUse() - (long) before;
}
} // namespace

using Editor = HostedPluginTest;

// Opening and closing the window while the host plays must neither crash nor leave the window
// behind: after a warm-up (first-time caches of fonts, images and windows) twenty more cycles may
// not keep half of what an open window holds, per cycle, on the heap. (JUCE's own wrappers and Xlib
// keep a little per window, more on a loaded machine where timers and repaints pile up; a leaked
// editor keeps all of it.)
TEST_P(Editor, OpensAndClosesTwentyTimesWhileProcessingWithoutLeaking)
{
    auto plugin = LoadPrepared(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    BackgroundAudio audio(*plugin);

    long windowFootprint = 0;
    for (int i = 0; i < 3; ++i)
        windowFootprint = std::max(windowFootprint, OpenRunAndClose(*plugin, 60));

    DispatchMessagesForMilliseconds(50);
    const auto before = HeapInUse();

    for (int i = 0; i < 20; ++i)
        OpenRunAndClose(*plugin, 60);

    DispatchMessagesForMilliseconds(50);
    const auto growth = (long) HeapInUse() - (long) before;

    std::cout << GetParam().testName << ": an open window holds " << windowFootprint
              << " bytes; 20 open-close cycles left " << growth << " bytes" << std::endl;
    EXPECT_GT(windowFootprint, 0);
    EXPECT_LT(growth, 20 * windowFootprint / 2);
    EXPECT_EQ(audio.Stop(), "");
}

// Hosts open editors before they ever start audio, and after they stopped it.
TEST_P(Editor, OpensBeforeTheFirstStartAndAfterRelease)
{
    struct Situation
    {
        const char* name;
        std::function<void(juce::AudioPluginInstance&)> apply;
    };

    const Situation situations[] = {
        { "never prepared", [](auto&) {} },
        { "prepared at 0 Hz and 0 samples", [](auto& p) { p.prepareToPlay(0.0, 0); } },
        { "prepared, then released", [](auto& p) { p.prepareToPlay(48000.0, 512); p.releaseResources(); } },
    };

    for (const auto& situation : situations)
    {
        SCOPED_TRACE(situation.name);
        juce::String error;
        auto plugin = host.Load(GetParam(), 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;

        situation.apply(*plugin);
        OpenRunAndClose(*plugin, 100);

        // The host then starts: the plug-in must come out of that situation sound.
        plugin->prepareToPlay(48000.0, 512);
        BlockRunner runner(*plugin, 512);
        DrumLikeSignal drum(48000.0);
        EXPECT_EQ(runner.ProcessBlocks(drum, 20, 512), "");
    }
}

// The window follows host automation through its timer while the host plays.
TEST_P(Editor, FollowsAThousandAutomatedChangesWhileOpen)
{
    auto plugin = LoadPrepared(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    BackgroundAudio audio(*plugin);
    EditorOnDesktop editor(*plugin);
    ASSERT_NE(editor.Get(), nullptr);

    const auto& parameters = plugin->getParameters();
    juce::Random random(11);

    for (int change = 0; change < 1000; ++change)
    {
        const auto index = 1 + random.nextInt(numProductParameters - 1);
        parameters[index]->setValue(random.nextFloat());

        if (change % 20 == 0)
            DispatchMessagesForMilliseconds(5);
    }

    DispatchMessagesForMilliseconds(100);
    EXPECT_EQ(audio.Stop(), "");
}

namespace
{
// True when the picture holds more than one colour.
bool ShowsSomething(const juce::Image& shot)
{
    if (! shot.isValid())
        return false;

    const auto corner = shot.getPixelAt(0, 0);

    for (int y = 0; y < shot.getHeight(); y += 3)
        for (int x = 0; x < shot.getWidth(); x += 3)
            if (shot.getPixelAt(x, y) != corner)
                return true;

    return false;
}
} // namespace

// The window is the product's fixed-size bitmap panel, and it draws on screen. The picture is
// kept in the build folder for people to look at.
TEST_P(Editor, ShowsItsFixedSizePanelOnScreen)
{
    auto plugin = LoadPrepared(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    BackgroundAudio audio(*plugin);
    EditorOnDesktop editor(*plugin);
    ASSERT_NE(editor.Get(), nullptr);

    EXPECT_EQ(editor.Get()->getWidth(), 1258);
    EXPECT_EQ(editor.Get()->getHeight(), 232);

    // The plug-in paints from its own event handling, later on a busy machine: the screen is
    // read again until the panel shows, for a few seconds at most.
    const auto png = juce::File(UNSPILLER_HOST_TEST_OUTPUT_DIR)
                         .getChildFile("host-editor-" + GetParam().testName + ".png");
    bool drawn = false;

    for (int attempt = 0; attempt < 20 && ! drawn; ++attempt)
    {
        DispatchMessagesForMilliseconds(250);
        ASSERT_TRUE(editor.SaveScreenshot(png)) << png.getFullPathName();
        drawn = ShowsSomething(juce::ImageFileFormat::loadFrom(png));
    }

    EXPECT_TRUE(drawn) << "the editor's area stays one flat colour: " << png.getFullPathName();
    EXPECT_EQ(audio.Stop(), "");
}

INSTANTIATE_FOR_EVERY_BUILT_PLUGIN(Editor);
