/*
 * Builds the editor's about panel: credit and version labels, a logo image button, two hyperlinks
 * and an embedded advanced-controls panel. The constructor creates each child through small
 * helpers that fix its font, justification and colour, then sets the size last. resized places
 * every child at fixed coordinates inside a 650 by 260 area, and paint scales the background image
 * to that same area. The processor pointer starts null; setProcessor passes it on to the advanced
 * panel, and UpdateFromDSP only forwards to that panel.
 */
#include "AboutAldercottUnspiller.h"

#include "AldercottUnspillerAdvCtrls.h"
#include "EditorLinks.h"

namespace
{
// Font height, justification and the text colour as a 32-bit ARGB value.
struct LabelLook
{
    float fontHeight;
    juce::Justification justification;
    juce::uint32 textColour;
};

// Shows the text exactly as given, so callers translate it first where needed; versionText is
// deliberately left untranslated.
std::unique_ptr<juce::Label> makeLabel(const juce::String& text, LabelLook look)
{
    // "new label" is the component's name, not its shown text.
    auto label = std::make_unique<juce::Label>("new label", text);
    label->setFont(juce::Font(look.fontHeight, juce::Font::plain));
    label->setJustificationType(look.justification);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, juce::Colour(look.textColour));
    // Never edited, but a label's editor colours are part of its look all the same.
    label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
    // An alpha of 0 makes the editor background fully transparent.
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    return label;
}

// A link shows and tips the bare host name and opens the full address.
std::unique_ptr<juce::HyperlinkButton> makeLink(const char* host, const char* url,
                                                juce::uint32 colour)
{
    // The translated host name serves as both caption and tooltip, while the URL stays
    // untranslated.
    const auto text = juce::translate(host);
    auto link = std::make_unique<juce::HyperlinkButton>(text, juce::URL(url));
    link->setTooltip(text);
    link->setButtonText(text);
    link->setColour(juce::HyperlinkButton::textColourId, juce::Colour(colour));
    return link;
}

// Not translated: the product's version and rights notice read the same in every language.
juce::String versionText()
{
    // The notice is built from UTF-8 bytes through CharPointer_UTF8, so its non-ASCII sign does
    // not depend on the source file's encoding.
    return juce::String("Version ") + EditorLinks::productVersion
         + juce::String(juce::CharPointer_UTF8("\n\xc2\xa9 Aldercott Audio. All rights reserved."));
}
} // namespace

AboutAldercottUnspiller::AboutAldercottUnspiller()
{
    VstCreditLabel = makeLabel(juce::translate("VST PlugIn Technology by Steinberg Media Technologies"),
                               { 15.0f, juce::Justification::centredLeft, 0xffcdcdcd });
    addAndMakeVisible(VstCreditLabel.get());

    VersionLabel = makeLabel(versionText(), { 15.0f, juce::Justification::centredLeft, 0xffd0d0d0 });
    addAndMakeVisible(VersionLabel.get());

    LogoButton = std::make_unique<juce::ImageButton>("Fenmoor Logo");
    addAndMakeVisible(LogoButton.get());
    LogoButton->setButtonText(juce::translate("new button"));
    LogoButton->addListener(this);
    const auto none = juce::Colours::transparentBlack;
    // The image rescales with the button and keeps its proportions. There are no over or down
    // images, and a hit-test threshold of 0 makes the whole rectangle clickable.
    LogoButton->setImages(false, true, true,
                          juce::ImageCache::getFromMemory(fenmoorAudioShield100x60_png,
                                                          fenmoorAudioShield100x60_pngSize),
                          1.0f, none, juce::Image(), 1.0f, none, juce::Image(), 1.0f, none, 0.0f);

    DesignCreditLabel = makeLabel(juce::translate("Effect Design Powered\n by Fenmoor Audio"),
                                  { 18.0f, juce::Justification::centredLeft, 0xffd0d0d0 });
    addAndMakeVisible(DesignCreditLabel.get());

    // Alpha 0xcc draws this link slightly transparent, unlike the opaque maker link.
    DesignerLink = makeLink(EditorLinks::designFirmHost, EditorLinks::designFirmUrl, 0xccd0d0d0);
    addAndMakeVisible(DesignerLink.get());

    ProductCreditLabel = makeLabel(
        juce::translate("Aldercott Hallmark FX: Unspiller and Presets by Aldercott Audio "),
        { 18.0f, juce::Justification::centred, 0xffd0d0d0 });
    addAndMakeVisible(ProductCreditLabel.get());

    MakerLink = makeLink(EditorLinks::makerHost, EditorLinks::makerUrl, 0xffd0d0d0);
    addAndMakeVisible(MakerLink.get());

    TrademarkLabel = makeLabel(juce::translate("TM"),
                               { 6.6f, juce::Justification::centredLeft, 0xffd0d0d0 });
    addAndMakeVisible(TrademarkLabel.get());

    AdvancedPanel = std::make_unique<AldercottUnspillerAdvCtrls>();
    addAndMakeVisible(AdvancedPanel.get());
    AdvancedPanel->setName("Advance controls holder");

    BackgroundImage = EmbeddedPicture(advCtrl_png, advCtrl_pngSize);
    Processor = nullptr;
    // Kept last: if the size changes, resized runs and dereferences every child, so all children
    // must already exist.
    setSize(650, 260);
}

AboutAldercottUnspiller::~AboutAldercottUnspiller()
{
    // Destroys the children in this order, before the component itself goes.
    VstCreditLabel.reset();
    VersionLabel.reset();
    LogoButton.reset();
    DesignCreditLabel.reset();
    DesignerLink.reset();
    ProductCreditLabel.reset();
    MakerLink.reset();
    TrademarkLabel.reset();
    AdvancedPanel.reset();
}

void AboutAldercottUnspiller::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colours::black);
    const auto& background = BackgroundImage.get();
    // The whole image is stretched to 650 by 260 whatever its own size; its transparent parts show
    // the black fill.
    g.drawImage(background, 0, 0, 650, 260, 0, 0, background.getWidth(), background.getHeight(), false);
}

void AboutAldercottUnspiller::resized()
{
    VstCreditLabel->setBounds(10, 212, 295, 24);
    VersionLabel->setBounds(10, 5, 296, 56);
    LogoButton->setBounds(191, 137, 100, 60);
    DesignCreditLabel->setBounds(17, 134, 200, 40);
    DesignerLink->setBounds(17, 170, 175, 22);
    // The box starts at x = -15, so the centred text centres at -15 + 344 / 2 = 157.
    ProductCreditLabel->setBounds(-15, 56, 344, 56);
    MakerLink->setBounds(57, 100, 191, 22);
    TrademarkLabel->setBounds(274, 177, 19, 24);
    // The panel covers x from 335 to 635, the right half of the area.
    AdvancedPanel->setBounds(335, 0, 300, 260);
}

void AboutAldercottUnspiller::buttonClicked(juce::Button*)
{
    // The logo is decoration; the links open their addresses themselves.
}

void AboutAldercottUnspiller::setProcessor(AldercottUnspillerAudioProcessor* processor)
{
    Processor = processor;
    AdvancedPanel->Processor = processor;
}

void AboutAldercottUnspiller::UpdateFromDSP()
{
    AdvancedPanel->UpdateFromDSP();
}
