#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window without a native window behind it, so that tests can send pointer
// events through JUCE's own mouse sources, which track dragging and the
// component under the pointer as a real window would.
namespace vantel::test
{
class FakePeer : public juce::ComponentPeer
{
public:
    explicit FakePeer (juce::Component& owner) : juce::ComponentPeer (owner, 0) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

// A top-level component on a FakePeer, fed with events of the desktop's mouse.
// Code under test must not ask for the live pointer position (that needs a display).
class FakeWindow : public juce::Component
{
public:
    FakeWindow (int width, int height)
    {
        // Normal cursor everywhere: nothing is sent to a (missing) display.
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setBounds (0, 0, width, height);
        setVisible (true);
        addToDesktop (0);
    }

    ~FakeWindow() override { removeFromDesktop(); }

    void pointer (juce::Point<float> position, bool buttonDown)
    {
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis() + ++eventCount);
    }

private:
    juce::ComponentPeer* createNewPeer (int, void*) override { return new FakePeer (*this); }

    juce::int64 eventCount = 0;
};
} // namespace vantel::test
