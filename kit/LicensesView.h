#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/TextLink.h"

#include <functional>

namespace vantel
{
// Full-size page with the licence notices in a scrollable read-only box and a
// "Back" link. Its owner puts the text into the box when the page first opens.
class LicensesView : public juce::Component
{
public:
    explicit LicensesView (juce::String licensesText);
    ~LicensesView() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::function<void()> onBack;
    juce::String text;
    juce::TextEditor editor;
    TextLink backLink { "Back" };

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LicensesView)
};
} // namespace vantel
