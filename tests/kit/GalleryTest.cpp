/*
 * Lays out the widgets in one component, forces their hover and disabled states by hand, and
 * renders it to PNG files for a person to look at. The automatic checks are few: both files must
 * be written, and the image must hold enough pixels in the accent colour. No message loop runs, so
 * a state that normally comes from an animation has to be set directly before the snapshot.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/InfoButton.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "kit/TextLink.h"
#include "kit/WebLink.h"

namespace
{
// One strip of the kit's widgets in their states, to be looked at.
struct Gallery : juce::Component
{
    Gallery()
    {
        // A constant hue gives the same accent on every run, and the pixel count in the test looks
        // for that accent.
        lookAndFeel.hueSource = [] { return 0.55f; };
        setLookAndFeel (&lookAndFeel);

        const char* names[] = { "rest", "hovered", "disabled", "bipolar" };
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            auto& knob = knobs[i];
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 82, 24);
            knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
            knob.setRange (0.0, 100.0, 0.1);
            knob.setTextValueSuffix (" %");
            knob.setValue (62.0, juce::dontSendNotification);
            knob.setComponentID (names[i]);
            // Knobs start at x = 20, 120, 220 and 320; the last ends at 402, clear of the buttons
            // that begin at 430.
            knob.setBounds (20 + 100 * (int) i, 20, 82, 82);
            addAndMakeVisible (knob);
        }

        // Writing the amount directly shows the finished highlight without waiting for timer
        // ticks.
        knobs[1].fade.amount = 1.0f;
        knobs[2].setEnabled (false);
        knobs[3].getProperties().set ("bipolar", true);
        // The new range must come before the value: under the earlier 0 to 100 range, -6 would be
        // clamped to 0.
        knobs[3].setRange (-24.0, 24.0, 0.1);
        knobs[3].setTextValueSuffix (" dB");
        knobs[3].setValue (-6.0, juce::dontSendNotification);

        info[0].setBounds (430, 40, 22, 22);
        info[1].setBounds (470, 40, 22, 22);
        info[1].fade.amount = 1.0f;
        links[0].setBounds (420, 80, 70, 20);
        links[1].setBounds (500, 80, 70, 20);
        links[1].fade.amount = 1.0f;
        web.setBounds (420, 100, 180, 20);

        for (auto* c : { static_cast<juce::Component*> (&info[0]), static_cast<juce::Component*> (&info[1]),
                         static_cast<juce::Component*> (&links[0]), static_cast<juce::Component*> (&links[1]),
                         static_cast<juce::Component*> (&web) })
            addAndMakeVisible (c);

        setSize (620, 130);
    }

    // Members are destroyed before the Component base, so the base would otherwise still refer to
    // a look-and-feel that is already gone.
    ~Gallery() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (vantel::Palette::background); }

    // Declared ahead of the widgets so that it is destroyed after them.
    vantel::LookAndFeel lookAndFeel;
    std::array<vantel::Knob, 4> knobs;
    std::array<vantel::InfoButton, 2> info;
    std::array<vantel::TextLink, 2> links { vantel::TextLink ("Licenses"), vantel::TextLink ("Back") };
    vantel::WebLink web { "https://vantel.audio/tools/velmora/" };
};

TEST (Gallery, KnobsButtonsAndLinksRender)
{
    Gallery gallery;
    const auto image = vantel::test::render (gallery);
    EXPECT_TRUE (vantel::test::writePng (image, "kit-widgets.png"));

    const auto large = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 3.0f);
    EXPECT_TRUE (vantel::test::writePng (large, "kit-widgets-3x.png"));

    // The hovered knob's arc takes the instance accent.
    EXPECT_GT (vantel::test::countPixels (image, gallery.lookAndFeel.getAccentColour(), 10), 40);
}
} // namespace
