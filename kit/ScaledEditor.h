#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "kit/SizeBadge.h"

namespace vantel
{
// Editor that shows one fixed-size panel scaled to the window, so every size
// shows the same picture. Panel: a component built from Processor&, sized to its
// static designWidth x designHeight, with an onResetSize callback. Processor:
// has std::atomic<float> accentHue.
template <typename Panel, typename Processor>
class ScaledEditor : public juce::AudioProcessorEditor
{
public:
    // The panel's own size, scaled from 75 % to 200 %.
    static constexpr int designWidth = Panel::designWidth;
    static constexpr int designHeight = Panel::designHeight;
    static constexpr int minimumWidth = designWidth * 3 / 4;
    static constexpr int minimumHeight = designHeight * 3 / 4;
    static constexpr int maximumWidth = designWidth * 2;
    static constexpr int maximumHeight = designHeight * 2;

    explicit ScaledEditor (Processor& p)
        : juce::AudioProcessorEditor (p),
          panel (p)
    {
        lookAndFeel.hueSource = [&p] { return p.accentHue.load(); };
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (panel);

        setResizable (true, true);
        setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
        getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

        panel.onResetSize = [this] { resetSize(); };
        addChildComponent (badge);

        setSize (designWidth, designHeight);
        ready = true;
    }

    ~ScaledEditor() override
    {
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::background);
    }

    void resized() override
    {
        const auto scale = (float) getWidth() / (float) designWidth;
        panel.setTransform (juce::AffineTransform::scale (scale));
        badge.update (getLocalBounds(), scale, ready);
    }

    Panel& getPanel() noexcept { return panel; }
    SizeBadge& getBadge() noexcept { return badge; }

private:
    void resetSize()
    {
        setSize (designWidth, designHeight);
        // setSize does nothing when the size is already right, but the badge still confirms the reset.
        resized();
    }

    LookAndFeel lookAndFeel;
    Panel panel;
    SizeBadge badge;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace vantel
