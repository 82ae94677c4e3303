#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/HoverFade.h"

#include <functional>

namespace vantel
{
// A web address shown as plain text without its scheme; a click opens it in
// the default browser unless the owner handles it through openUrl.
class WebLink : public juce::Component
{
public:
    explicit WebLink (juce::String address);
    ~WebLink() override;

    // The address after the first "://" with trailing slashes removed; an
    // address without a scheme displays as nothing.
    static juce::String displayTextFor (const juce::String& address);
    juce::String getDisplayText() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint (juce::Graphics&) override;

    std::function<void (const juce::String&)> openUrl;
    juce::String url;
    HoverFade fade { 0.2 };

private:
    void activate();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebLink)
};
} // namespace vantel
