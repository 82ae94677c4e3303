#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/LicensesView.h"
#include "kit/Logo.h"
#include "kit/TextLink.h"
#include "kit/WebLink.h"

#include <memory>

namespace vantel
{
// Full-size page over the editor with the logo, product name and version, a web
// link, the credits and, when licence texts are embedded, the licences viewer.
// Any click outside its links, or Escape, closes it.
class AboutPanel : public juce::Component
{
public:
    struct Info
    {
        juce::String productName;
        juce::String version;        // shown after "Version "
        juce::StringArray credits;   // one centred line each
        juce::String creditsHeading; // may be empty
        juce::String url;            // empty hides the web link
        juce::String licenses;       // empty means no licences link and no viewer
    };

    explicit AboutPanel (Info infoToShow);
    ~AboutPanel() override;

    // Shows the about page itself (never the licences left open last time) and
    // takes keyboard focus.
    void open();

    // Shows the licences viewer over the page.
    void openLicenses();

    // Height of the centred block of rows, and its top edge in this panel.
    int getBlockHeight() const;
    int getBlockTop() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    Info info;
    Logo logo;
    WebLink webLink;
    TextLink licensesLink { "Licenses" };
    std::unique_ptr<LicensesView> licensesView;

private:
    bool moveFocus (bool forward);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace vantel
