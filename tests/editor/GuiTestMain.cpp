#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

// The main thread becomes JUCE's message thread and runs the message loop; the tests run on a
// thread of their own and hand GUI work to it (GuiTestSupport.h). JUCE shuts down on the main thread
// once the tests are done.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    int result = 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        auto* messages = juce::MessageManager::getInstance();

        std::thread tests([&] {
            result = RUN_ALL_TESTS();
            messages->stopDispatchLoop();
        });
        messages->runDispatchLoop();
        tests.join();
    }
    return result;
}
