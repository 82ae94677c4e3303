#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kit/DesktopScale.h"
#include "kit/EditorScale.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "kit/SizeBadge.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantel
{
// Editor that shows one fixed-size panel scaled to the window, so every size
// shows the same picture. Panel: a component built from Processor&, sized to its
// static designWidth x designHeight, with an onResetSize callback. Processor:
// has std::atomic<float> accentHue. It opens at the scale chooseScale picks and
// hands each size the user picks to the memory.
template <typename Panel, typename Processor>
class ScaledEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    // The panel's own size, scaled over ScaleRange.
    static constexpr int designWidth = Panel::designWidth;
    static constexpr int designHeight = Panel::designHeight;
    static constexpr int minimumWidth = designWidth * 3 / 4;
    static constexpr int minimumHeight = designHeight * 3 / 4;
    static constexpr int maximumWidth = designWidth * 2;
    static constexpr int maximumHeight = designHeight * 2;

    explicit ScaledEditor (Processor& p, SizeMemory memory = {})
        : juce::AudioProcessorEditor (p),
          panel (p),
          sizeMemory (std::move (memory))
    {
        lookAndFeel.hueSource = [&p] { return p.accentHue.load(); };
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (panel);

        setResizable (true, true);
        setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
        getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

        panel.onResetSize = [this] { resetSize(); };
        addChildComponent (badge);
        setUpKeyboard();

        setSize (designWidth, designHeight);
        showScale (chooseScale ({ std::nullopt, sizeMemory.recall ? sizeMemory.recall() : std::nullopt, desktopScale() }));
        ready = true;
    }

    ~ScaledEditor() override
    {
        if (isTimerRunning())
            timerCallback();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::background);
    }

    void resized() override
    {
        if (keptHostSize())
            return;

        const auto scale = (float) getWidth() / (float) designWidth;
        panel.setTransform (juce::AffineTransform::scale (scale));
        const auto chosenByUser = ready && ! showingScale;
        badge.update (getLocalBounds(), scale, chosenByUser);

        // Written once the size has settled, not at every step of a drag.
        if (chosenByUser && sizeMemory.remember)
            startTimer (rememberDelayMs);
    }

    // The host's scale: the editor takes it, within the design's range, over every other source.
    void setHostScale (float scale)
    {
        if (const auto usable = usableScale (scale))
            showScale (limitedScale (*usable));
    }

    // JUCE's VST3 client passes the host's content scale here; before the host has given one it passes 1.
    void setScaleFactor (float scale) override
    {
        if (! hostScaleGiven && juce::approximatelyEqual (scale, 1.0f))
            return;

        hostScaleGiven = true;
        const auto before = getLocalBounds();
        setHostScale (scale);
        sizeBeforeHostScale = before;
        hostSize = getLocalBounds();
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<ScaledEditor> (this)] {
            if (editor != nullptr)
                editor->hostSize.reset();
        });
    }

    // Tab and Shift+Tab move through the panel's controls and show the focus
    // ring; Space presses the focused button. A click hides the ring again.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.isKeyCode (juce::KeyPress::tabKey) && ! key.getModifiers().isCommandDown())
        {
            showFocusRings (true);
            moveFocus (! key.getModifiers().isShiftDown());
            return true;
        }
        auto* button = dynamic_cast<juce::Button*> (getCurrentlyFocusedComponent());
        if (button == nullptr || ! isParentOf (button) || ! key.isKeyCode (juce::KeyPress::spaceKey))
            return false;
        button->triggerClick();
        return true;
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        showFocusRings (false);
    }

    Panel& getPanel() noexcept { return panel; }
    SizeBadge& getBadge() noexcept { return badge; }

private:
    static constexpr int rememberDelayMs = 500;

    // A width for the scale, and the height the constrainer gives that width;
    // 75 % is the smallest whole width, as the corner gives it.
    void showScale (float scale)
    {
        const juce::ScopedValueSetter<bool> showing (showingScale, true);
        const auto width = scale <= ScaleRange::minimum ? minimumWidth
                                                        : std::min ((int) std::lround ((double) designWidth * scale), maximumWidth);
        setSize (width, juce::roundToInt ((double) width * designHeight / designWidth));
    }

    // Right after taking the host's scale, JUCE's client puts back the size it
    // had seen before; the host's size stands over that once.
    bool keptHostSize()
    {
        if (! hostSize.has_value() || getLocalBounds() == *hostSize)
            return false;

        const auto restored = getLocalBounds() == sizeBeforeHostScale;
        const auto target = *hostSize;
        hostSize.reset();
        if (! restored)
            return false;

        const juce::ScopedValueSetter<bool> showing (showingScale, true);
        setSize (target.getWidth(), target.getHeight());
        return true;
    }

    // The editor takes the keys the host hands it; Tab cycles within the panel.
    void setUpKeyboard()
    {
        setWantsKeyboardFocus (true);
        panel.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
        addMouseListener (this, true);
        ringFocusableControls (panel);
    }

    static void ringFocusableControls (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getWantsKeyboardFocus())
                child->setHasFocusOutline (true);
            ringFocusableControls (*child);
        }
    }

    // From the control that holds the focus, or holds what does (a knob's
    // value box a click went into), to the next in the panel's order, round.
    void moveFocus (bool forward)
    {
        const auto controls = panel.createKeyboardFocusTraverser()->getAllComponents (&panel);
        if (controls.empty())
            return;
        auto at = controls.end();
        for (auto* c = getCurrentlyFocusedComponent(); c != nullptr && c != &panel && at == controls.end(); c = c->getParentComponent())
            at = std::find (controls.begin(), controls.end(), c);
        const auto count = (long) controls.size();
        const auto index = at == controls.end() ? (forward ? count - 1 : 0) : (long) (at - controls.begin());
        controls[(size_t) (((index + (forward ? 1 : -1)) % count + count) % count)]->grabKeyboardFocus();
    }

    void showFocusRings (bool shown)
    {
        if (lookAndFeel.focusRingsShown == shown)
            return;
        lookAndFeel.focusRingsShown = shown;
        repaint();
    }

    void resetSize()
    {
        hostSize.reset();
        setSize (designWidth, designHeight);
        // setSize does nothing when the size is already right, but the badge still confirms the reset.
        resized();
    }

    void timerCallback() override
    {
        stopTimer();
        sizeMemory.remember ((float) getWidth() / (float) designWidth);
    }

    LookAndFeel lookAndFeel;
    Panel panel;
    SizeBadge badge;
    SizeMemory sizeMemory;
    bool ready = false;
    bool showingScale = false; // a size the editor picked, not the user
    bool hostScaleGiven = false;
    std::optional<juce::Rectangle<int>> hostSize;
    juce::Rectangle<int> sizeBeforeHostScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace vantel
