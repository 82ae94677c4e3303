#include "kit/SizeBadge.h"

#include "kit/Fonts.h"
#include "kit/Palette.h"

namespace vantel
{
namespace
{
juce::Font badgeFont()
{
    return Fonts::regular (12.0f);
}
} // namespace

SizeBadge::SizeBadge()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

SizeBadge::~SizeBadge() = default;

void SizeBadge::update (juce::Rectangle<int> area, float scale, bool show)
{
    text = juce::String (juce::roundToInt (scale * 100.0f)) + " %  " + juce::String::charToString (0x00b7) + "  "
         + juce::String (area.getWidth()) + " " + juce::String::charToString (0x00d7) + " " + juce::String (area.getHeight());

    // 8 pixels of room either side of the text; 22 from the right edge, 6 from the bottom.
    const auto textWidth = juce::roundToInt (Fonts::glyphWidth (badgeFont(), text));
    setBounds (area.getX() + area.getWidth() - textWidth - 38, area.getY() + area.getHeight() - 28, textWidth + 16, 22);
    toFront (false);

    if (! show)
        return;

    alpha = 1.0f;
    holdTicks = holdTickCount;
    setVisible (true);
    startTimerHz (30);
    repaint();
}

void SizeBadge::timerCallback()
{
    if (holdTicks > 0)
    {
        --holdTicks;
        return;
    }

    alpha -= fadeStep;

    // Nine float steps of 1/9 leave a rounding residue; less than half a step is gone.
    if (alpha < 0.5f * fadeStep)
        alpha = 0.0f;

    repaint();

    if (alpha <= 0.0f)
    {
        stopTimer();
        setVisible (false);
    }
}

void SizeBadge::paint (juce::Graphics& g)
{
    g.setColour (Palette::surface.brighter (0.15f).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    g.setColour (Palette::strong.withMultipliedAlpha (alpha));
    g.setFont (badgeFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
} // namespace vantel
