/*
 * Shows a shortened web address and opens the full one when pressed. Mouse, keyboard and
 * accessibility presses meet in activate(), which hands url to openUrl or, when that is empty, to
 * the default browser. Hovering moves the fade, and its onChange requests the repaint that blends
 * the colours.
 */
#include "kit/WebLink.h"

#include "kit/Fonts.h"
#include "kit/KeyboardAccess.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

namespace vantel
{
WebLink::WebLink (juce::String address) : url (std::move (address))
{
    fade.onChange = [this] { repaint(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The title keeps the scheme that the drawn text drops.
    setTitle (url);
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);
}

WebLink::~WebLink() = default;

juce::String WebLink::displayTextFor (const juce::String& address)
{
    return address.fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
}

juce::String WebLink::getDisplayText() const
{
    return displayTextFor (url);
}

void WebLink::mouseEnter (const juce::MouseEvent&)
{
    fade.setHovered (true);
}

void WebLink::mouseExit (const juce::MouseEvent&)
{
    fade.setHovered (false);
}

void WebLink::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()))
        activate();
}

void WebLink::activate()
{
    if (openUrl)
    {
        openUrl (url);
        // A handler replaces the browser launch, so one press never does both.
        return;
    }

    juce::URL (url).launchInDefaultBrowser();
}

bool WebLink::keyPressed (const juce::KeyPress& key)
{
    // A press is consumed even without openUrl, because the browser remains as the action.
    if (! isPress (key))
        return false;
    activate();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> WebLink::createAccessibilityHandler()
{
    return pressableAccessibility (*this, juce::AccessibilityRole::hyperlink, [this] { activate(); });
}

void WebLink::paint (juce::Graphics& g)
{
    g.setColour (Palette::text.interpolatedWith (accentFor (*this), fade.amount));
    g.setFont (Fonts::regular (13.0f));
    g.drawText (getDisplayText(), getLocalBounds(), juce::Justification::centred, false);
}
} // namespace vantel
