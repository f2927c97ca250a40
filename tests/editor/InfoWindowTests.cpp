// The info key and the info window it opens: showing, hiding, the key catching up, ownership.

#include "EditorTestHelpers.h"

#include "AboutAldercottUnspiller.h"
#include "AboutButton.h"
#include "AboutDialog.h"
#include "AldercottUnspillerAdvCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using namespace editor_test;

// The info key on a window of its own, as the editor would hold it.
class InfoWindowTest : public ::testing::Test
{
protected:
    // Builds the key on the message thread, where every component access must happen. It goes on
    // the desktop as a temporary window so that clicks reach it through a real peer, and it gets
    // the fixture's processor last.
    void SetUp() override
    {
        GuiTest::OnMessageThread([this] {
            key = std::make_unique<AboutButton>();
            key->setVisible(true);
            key->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            key->setProcessor(&processor);
        });
    }
    // Destroys the key on the message thread. The last fixture test shows this also removes an
    // open info window, so tests need not close it themselves.
    void TearDown() override
    {
        GuiTest::OnMessageThread([this] { key.reset(); });
    }

    // Each access checks that exactly one info window exists for the fixture's key, so a stray or
    // missing window fails at its first use.
    AboutDialog& window()
    {
        auto windows = infoWindows();
        EXPECT_EQ(windows.size(), 1u);
        return *windows.front();
    }

    // The key's first child is taken as the toggle that receives clicks; the first test checks its
    // bounds. The cast yields null if that child is of another type.
    juce::ToggleButton& hitArea() { return *dynamic_cast<juce::ToggleButton*>(key->getChildComponent(0)); }

    // The key is judged by its painted pixels against the pressed picture it embeds, not by its
    // toggle state, so a key whose state and look disagree fails.
    bool keyShownPressed()
    {
        return showsPicture(*key, AboutButton::info_button_in_png, AboutButton::info_button_in_pngSize);
    }
    bool keyShownRaised()
    {
        return showsPicture(*key, AboutButton::info_button_out_png, AboutButton::info_button_out_pngSize);
    }

    // A click through the key's own window, so that JUCE routes it to the hit area as a host
    // would.
    void clickKey() { clickWithMouse(*key); }

    // Declared before key, so it is destroyed after the key, which holds a pointer to it from
    // SetUp.
    AldercottUnspillerAudioProcessor processor;
    std::unique_ptr<AboutButton> key;
};

TEST_F(InfoWindowTest, IsBuiltHiddenCentredAlwaysOnTopFixedInSizeWithACloseButtonOnly)
{
    // A fresh key builds its window hidden. Its name, frame buttons and panel size are checked
    // before anything is clicked.
    GuiTest::OnMessageThread([&] {
        auto& w = window();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.getName(), "Aldercott Audio Unspiller Info");
        EXPECT_TRUE(w.isAlwaysOnTop());
        EXPECT_FALSE(w.isResizable());
        EXPECT_NE(w.getCloseButton(), nullptr);
        EXPECT_EQ(w.getMinimiseButton(), nullptr);
        EXPECT_EQ(w.getMaximiseButton(), nullptr);

        // The panel is shown but stays owned by the window's own field.
        ASSERT_NE(w.Panel, nullptr);
        EXPECT_EQ(w.getContentComponent(), w.Panel.get());
        EXPECT_EQ(w.Panel->getWidth(), 650);
        EXPECT_EQ(w.Panel->getHeight(), 260);

        // Centred on the primary display's user area. The one-pixel tolerance allows for an odd
        // size difference being halved.
        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_LE(w.getBounds().getCentre().getDistanceFrom(display.getCentre()), 1);

        // The key's own size and the hit area inside it, which is where the click helper aims.
        EXPECT_EQ(key->getWidth(), 125);
        EXPECT_EQ(key->getHeight(), 92);
        EXPECT_EQ(hitArea().getBounds(), juce::Rectangle<int>(40, 24, 48, 40));
        EXPECT_TRUE(keyShownRaised());
    });
}

// The window gets its native window when the key first shows it, with everything it was built
// with, and keeps it (and so its place) while hidden.
TEST_F(InfoWindowTest, JoinsTheDesktopOnlyWhenFirstShownAndStaysOnItWhileHidden)
{
    GuiTest::OnMessageThread([&] {
        auto& w = window();
        auto& desktop = juce::Desktop::getInstance();
        EXPECT_FALSE(w.isOnDesktop());
        EXPECT_EQ(w.getPeer(), nullptr);
        const auto builtAt = w.getBounds();
        const int windowsBefore = desktop.getNumComponents();

        // The first click creates the window's peer: exactly one more desktop component, with
        // bounds unchanged from construction.
        clickKey();
        ASSERT_TRUE(w.isOnDesktop());
        EXPECT_TRUE(w.isShowing());
        EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 1);
        auto* peer = w.getPeer();
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(w.getBounds(), builtAt); // centred as built
        EXPECT_TRUE(w.isAlwaysOnTop());
        EXPECT_FALSE(w.isResizable());
        EXPECT_EQ(w.getName(), "Aldercott Audio Unspiller Info");
        // The native window is a normal one that shows on the taskbar, unlike the key's temporary
        // window.
        EXPECT_EQ(peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
        EXPECT_NE(peer->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_EQ(w.getContentComponent(), w.Panel.get());
        EXPECT_NE(w.getCloseButton(), nullptr);

        // Hiding keeps the same peer, so showing again adds no desktop component.
        clickKey();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.isOnDesktop());
        EXPECT_EQ(w.getPeer(), peer);

        clickKey();
        EXPECT_TRUE(w.isShowing());
        EXPECT_EQ(w.getPeer(), peer);
        EXPECT_EQ(desktop.getNumComponents(), windowsBefore + 1);
    });
}

TEST_F(InfoWindowTest, TheKeyOpensAndClosesTheWindowAndShowsItAtOnce)
{
    GuiTest::OnMessageThread([&] {
        // Showing and hiding happen within the click, not on a later message: visibility, toggle
        // state and painted picture are all checked straight after each click.
        clickKey();
        EXPECT_TRUE(window().isVisible());
        EXPECT_TRUE(hitArea().getToggleState());
        EXPECT_TRUE(keyShownPressed());

        clickKey();
        EXPECT_FALSE(window().isVisible());
        EXPECT_FALSE(hitArea().getToggleState());
        EXPECT_TRUE(keyShownRaised());
    });
}

// One way of closing the window from its own side, with a label for the failure trace.
struct CloseRow
{
    const char* how;
    std::function<bool(AboutDialog&)> close; // returns whether the window reported the key used
};

TEST_F(InfoWindowTest, ClosingFromTheWindowHidesItAndTheKeyCatchesUpOnItsNextTick)
{
    GuiTest::OnMessageThread([&] {
        // The close button, Escape sent to the peer, and Escape while child 4 of the panel, taken
        // as a link, has the focus.
        const CloseRow ways[] = {
            {"its close button", [](AboutDialog& w) { clickWithMouse(*w.getCloseButton()); return true; }},
            {"Escape delivered by the window system",
             [](AboutDialog& w) { return w.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)); }},
            {"Escape while a link in the window has the focus",
             [](AboutDialog& w) {
                 auto* link = dynamic_cast<juce::HyperlinkButton*>(w.Panel->getChildComponent(4));
                 link->grabKeyboardFocus();
                 EXPECT_TRUE(link->hasKeyboardFocus(false));
                 return w.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
             }},
        };

        // The key corrects itself on a 200 ms timer.
        EXPECT_EQ(key->getTimerInterval(), 200);

        for (const auto& way : ways)
        {
            SCOPED_TRACE(way.how);
            clickKey();
            ASSERT_TRUE(window().isVisible());
            // Created after opening, so it records only what closing does; each pass expects
            // nothing recorded.
            HostSpy host(processor);

            EXPECT_TRUE(way.close(window()));
            EXPECT_FALSE(window().isVisible());
            EXPECT_TRUE(hitArea().getToggleState()); // not yet caught up

            // The timer callback is called directly rather than waited for, so the test does not
            // depend on timing.
            key->timerCallback();
            EXPECT_FALSE(hitArea().getToggleState());
            EXPECT_FALSE(window().isVisible()); // set without a click: the window stays hidden
            EXPECT_TRUE(keyShownRaised());
            EXPECT_TRUE(host.changes.empty());
        }
    });
}

TEST_F(InfoWindowTest, OtherKeysAreNotUsedAndLeaveTheWindowOpen)
{
    GuiTest::OnMessageThread([&] {
        clickKey();
        for (const auto& other : {juce::KeyPress('a'), juce::KeyPress(juce::KeyPress::spaceKey),
                                  juce::KeyPress(juce::KeyPress::returnKey)})
        {
            // keyPressed returns false for these keys, so they go on to other handlers; the window
            // stays visible after each.
            EXPECT_FALSE(window().keyPressed(other)) << other.getTextDescription();
            EXPECT_TRUE(window().isVisible());
        }
    });
}

TEST_F(InfoWindowTest, AClickBeforeTheKeyCaughtUpOnlyTurnsItOffTheNextOneShowsTheWindow)
{
    GuiTest::OnMessageThread([&] {
        // Closing from the window leaves the key's toggle on until its timer runs. No tick happens
        // here, so the next click finds the toggle on and only turns it off.
        clickKey();
        window().closeButtonPressed();

        clickKey();
        EXPECT_FALSE(hitArea().getToggleState());
        EXPECT_FALSE(window().isVisible());

        clickKey();
        EXPECT_TRUE(window().isVisible());
    });
}

TEST_F(InfoWindowTest, TheWindowReappearsWhereTheUserLeftIt)
{
    GuiTest::OnMessageThread([&] {
        clickKey();
        // Moving the window while it is shown; hiding it and showing it again must not re-centre
        // it.
        window().setTopLeftPosition(40, 30);
        const auto placed = window().getBounds();
        clickKey();
        clickKey();
        EXPECT_EQ(window().getBounds(), placed);
    });
}

TEST_F(InfoWindowTest, RefreshesReachTheAdvancedPanelWhileTheWindowIsHidden)
{
    GuiTest::OnMessageThread([&] {
        // The advanced panel is found by its component name inside the dialog's panel. The key's
        // processor has reached it through the dialog.
        auto* panel = findChild<AldercottUnspillerAdvCtrls>(*window().Panel, "Advance controls holder");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Processor, &processor);
        auto& box = *dynamic_cast<juce::Label*>(panel->getChildComponent(1));
        const auto placeholder = box.getText();

        // The refresh goes down from the key while the window stays hidden; afterwards the label,
        // child 1 of the panel, shows text containing "(Running ".
        key->UpdateFromDSP();

        EXPECT_FALSE(window().isVisible());
        EXPECT_NE(box.getText(), placeholder);
        EXPECT_TRUE(box.getText().contains("(Running "));
    });
}

TEST_F(InfoWindowTest, DestroyingTheKeyTakesTheOpenWindowWithIt)
{
    GuiTest::OnMessageThread([&] {
        auto& desktop = juce::Desktop::getInstance();
        clickKey();
        ASSERT_TRUE(window().isVisible());
        // Counted while the window is shown, so its peer is among the desktop components.
        const int windowsBefore = desktop.getNumComponents();

        // Resetting the key removes two desktop components: the info window and the key's own
        // window.
        key.reset();

        EXPECT_TRUE(infoWindows().empty());
        EXPECT_EQ(desktop.getNumComponents(), windowsBefore - 2); // the window and the key's own
    });
}

TEST(InfoPanel, PassesTheProcessorDownAndCanBeDetachedAgain)
{
    GuiTest::OnMessageThread([&] {
        AldercottUnspillerAudioProcessor processor;
        AboutAldercottUnspiller panel;
        // Without setProcessor the advanced panel holds no processor. It sits at x 335, 300 x 260,
        // inside the 650 x 260 panel.
        auto* advanced = findChild<AldercottUnspillerAdvCtrls>(panel, "Advance controls holder");
        ASSERT_NE(advanced, nullptr);
        EXPECT_EQ(advanced->Processor, nullptr);
        EXPECT_EQ(advanced->getBounds(), juce::Rectangle<int>(335, 0, 300, 260));

        panel.setProcessor(&processor);
        EXPECT_EQ(advanced->Processor, &processor);
        // Passing null detaches the panel again.
        panel.setProcessor(nullptr);
        EXPECT_EQ(advanced->Processor, nullptr);
    });
}

TEST(InfoPanel, LinksShowTheBareHostAndOpenTheFullAddress)
{
    GuiTest::OnMessageThread([&] {
        AboutAldercottUnspiller panel;
        int links = 0;
        // Only HyperlinkButton children are counted; exactly two are expected.
        for (auto* child : panel.getChildren())
        {
            auto* link = dynamic_cast<juce::HyperlinkButton*>(child);
            if (link == nullptr)
                continue;
            ++links;
            const auto shown = link->getButtonText();
            const auto target = link->getURL().toString(false);
            SCOPED_TRACE(shown.toStdString());
            EXPECT_TRUE(shown.isNotEmpty());
            EXPECT_FALSE(shown.contains("://"));
            EXPECT_EQ(link->getTooltip(), shown);
            // A browser launcher needs the scheme; the text is the host part of the same address.
            EXPECT_TRUE(target.contains("://"));
            // The shown text is the URL's domain, equals the tooltip and carries no scheme.
            EXPECT_EQ(link->getURL().getDomain(), shown);
        }
        EXPECT_EQ(links, 2);
    });
}

TEST(InfoPanel, ClickingTheLogoChangesNothing)
{
    GuiTest::OnMessageThread([&] {
        AldercottUnspillerAudioProcessor processor;
        AboutAldercottUnspiller panel;
        panel.setProcessor(&processor);
        HostSpy host(processor);
        // Cleared first, so a set flag after the click could only come from the click.
        processor.UIUpdateFlag = false;

        auto* logo = findChild<juce::ImageButton>(panel, "Fenmoor Logo");
        ASSERT_NE(logo, nullptr);
        // buttonClicked is called directly instead of clicking, so the panel's handler runs
        // without any window.
        panel.buttonClicked(logo);

        EXPECT_TRUE(host.changes.empty());
        EXPECT_FALSE(processor.UIUpdateFlag.load());
    });
}

} // namespace
