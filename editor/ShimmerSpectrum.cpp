/*
 * Draws three spectrum curves on a logarithmic frequency scale, with two cut frequencies that can
 * be moved by mouse or keyboard. A timer running at 30 Hz feeds the analysers from the processor's
 * taps, moves the handles' focus components and repaints, so automation shows without a parameter
 * listener. The cut values live in the parameters alone; painting, hit tests and edits read them
 * afresh. Drags and keys go through setHandle, which pushes the other cut to keep the gap, inside
 * a change gesture that the caller has opened.
 */
#include "editor/ShimmerSpectrum.h"

#include "engine/Settings.h"
#include "kit/Fonts.h"
#include "kit/KeyboardAccess.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace
{
// Room around the plot: level labels on the left, frequency labels below.
constexpr float plotLeft = 30.0f;
constexpr float plotTop = 8.0f;
constexpr float plotRightMargin = 4.0f;
constexpr float plotBottomMargin = 21.0f;

constexpr float lowestHz = 20.0f;
constexpr float highestHz = 20000.0f;
constexpr float logRange = 6.9077554f; // ln (20000 / 20)

// The level at the plot's lower edge; 0 dB is at the upper one.
constexpr float bottomDb = -72.0f;
// Silent parts of a curve sit just below the plot, where the clip hides them.
constexpr float curveFloorDb = -76.0f;
// Added per octave above 1 kHz and taken off below it: 4 kHz is drawn 6 dB higher and 250 Hz 6 dB
// lower, so a spectrum falling by 3 dB per octave looks level.
constexpr float tiltDbPerOctave = 3.0f;

// In pixels and sideways only, so a handle can be caught at any height along its line.
constexpr float hitDistance = 8.0f;
// The handles keep the gap the engine keeps between the cuts.
constexpr float minimumGapHz = velmora::Settings::cutGapHz;
constexpr float handleDotSize = 8.4f;
constexpr float curveThickness = 1.1f;

constexpr std::array<float, 10> gridFrequencies { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };
constexpr std::array<int, 7> gridLevels { 0, -12, -24, -36, -48, -60, -72 };

// Never negative: a component narrower than its margins has an empty plot. One 334 wide has a plot
// of 300.
float plotWidth (float componentWidth)
{
    return juce::jmax (juce::jmax (componentWidth - plotLeft, 0.0f) - plotRightMargin, 0.0f);
}

float plotHeight (float componentHeight)
{
    return juce::jmax (juce::jmax (componentHeight - plotTop, 0.0f) - plotBottomMargin, 0.0f);
}

// Takes hz above zero and does not limit it to the plot. With a width of 300, 200 Hz is one of
// three decades up: 30 + 300 / 3 = 130.
float xOfFrequency (float hz, float width)
{
    return plotLeft + width * std::log (hz / lowestHz) / logRange;
}

float frequencyOfX (float x, float width)
{
    const auto t = (x - plotLeft) / width;

    // The negated test also catches an empty plot, where t is not a number.
    if (! (t >= 0.0f))
        return lowestHz;

    // The inverse of xOfFrequency, where 1000 is highestHz / lowestHz and has to follow those two,
    // as logRange does. With a width of 300, x = 130 gives t = 1/3 and 200 Hz; a pointer beyond
    // the right edge gives 20 kHz.
    return lowestHz * std::pow (1000.0f, juce::jmin (t, 1.0f));
}

float yOfLevel (float db, float height)
{
    // Both levels are negative, so the quotient grows downwards: -36 dB lies halfway down.
    return plotTop + height * db / bottomDb;
}

float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Takes hertz, makes it a value the parameter's range allows and only then normalises it. It opens
// no gesture; that is left to the callers.
void setPlainValue (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (parameter.getNormalisableRange().snapToLegalValue (value)));
}

void paintFrequencyGrid (juce::Graphics& g, float width, float height, juce::Colour majorLine)
{
    for (auto hz : gridFrequencies)
    {
        const auto x = xOfFrequency (hz, width);
        const auto isMajor = juce::approximatelyEqual (hz, 100.0f) || juce::approximatelyEqual (hz, 1000.0f)
                          || juce::approximatelyEqual (hz, 10000.0f);

        if (height > 0.0f)
        {
            g.setColour (isMajor ? majorLine : vantel::Palette::surface);
            // Cut to a whole pixel, so the line fills one column sharply instead of blurring over
            // two.
            g.fillRect (juce::Rectangle<float> ((float) (int) x, plotTop, 1.0f, height));
        }

        if (isMajor)
        {
            const auto label = hz < 1000.0f ? juce::String ((int) hz) : juce::String ((int) (hz / 1000.0f)) + "k";
            g.setColour (vantel::Palette::muted);
            // The plot ends at height + 8, so the labels start 6 pixels below it and still fit
            // into the bottom margin.
            g.drawText (label, juce::Rectangle<float> (x - 20.0f, height + 14.0f, 40.0f, 12.0f), juce::Justification::centred, true);
        }
    }
}

void paintLevelGrid (juce::Graphics& g, float width, float height, juce::Colour majorLine)
{
    for (auto db : gridLevels)
    {
        const auto y = yOfLevel ((float) db, height);

        if (width > 0.0f)
        {
            g.setColour (db == 0 ? majorLine : vantel::Palette::surface);
            g.fillRect (juce::Rectangle<float> (plotLeft, (float) (int) y, width, 1.0f));
        }

        g.setColour (vantel::Palette::muted);
        g.drawText (juce::String (db), juce::Rectangle<float> (0.0f, y - 6.0f, 25.0f, 12.0f), juce::Justification::centredRight, true);
    }
}
} // namespace

// A handle's place for the keyboard: its dot, which the focus ring circles. It
// takes no clicks: the display's own mouse handling stays as it is.
class ShimmerSpectrum::HandleControl : public juce::Component
{
public:
    HandleControl (ShimmerSpectrum& s, int h) : spectrum (s), handle (h)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (true);
        setHasFocusOutline (true);
        // Starts at 1 because JUCE reads 0 as no explicit order.
        setExplicitFocusOrder (handle + 1);
        setTitle (spectrum.handleParameter (handle).getName (100));
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        auto& parameter = spectrum.handleParameter (handle);
        // Works on the normalised value. A key that gives no new position is reported as
        // unhandled, so it can travel on to the parent.
        const auto position = vantel::KeySteps::moved (key, parameter.getValue(), parameter.getDefaultValue());
        if (! position)
            return false;
        parameter.beginChangeGesture();
        // Goes through setHandle, in hertz, so that a key press keeps the gap just as a drag does.
        spectrum.setHandle (handle, parameter.convertFrom0to1 ((float) *position));
        parameter.endChangeGesture();
        return true;
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return vantel::parameterSliderAccessibility (*this, spectrum.handleParameter (handle));
    }

private:
    ShimmerSpectrum& spectrum;
    const int handle;
};

ShimmerSpectrum::ShimmerSpectrum (VelmoraProcessor& p)
    : processor (p),
      lowCutParameter (&Parameters::in (p.apvts, Parameters::Handle::lowCut)),
      highCutParameter (&Parameters::in (p.apvts, Parameters::Handle::highCut))
{
    for (auto& fade : handleFades)
        fade.onChange = [this] { repaint(); };

    for (int handle = 0; handle < 2; ++handle)
    {
        handleControls[(size_t) handle] = std::make_unique<HandleControl> (*this, handle);
        addAndMakeVisible (*handleControls[(size_t) handle]);
    }

    // Paired with the call in the destructor.
    processor.setAnalyserActive (true);
    startTimerHz (30);
}

ShimmerSpectrum::~ShimmerSpectrum()
{
    stopTimer();
    processor.setAnalyserActive (false);

    // A window closed mid-drag must not leave the host in a gesture.
    if (draggedHandle >= 0)
        handleParameter (draggedHandle).endChangeGesture();
}

juce::RangedAudioParameter& ShimmerSpectrum::handleParameter (int handle) const
{
    // 0 is the low cut and any other number the high cut, which lets setHandle reach the opposite
    // one as 1 - handle.
    return handle == 0 ? *lowCutParameter : *highCutParameter;
}

// How far the pointer is from each cut handle, in pixels.
struct ShimmerSpectrum::HandleDistances
{
    float low, high;

    float nearest() const { return juce::jmin (low, high); }
    bool isNear() const { return nearest() <= hitDistance; }
    // A tie goes to the low-cut handle.
    int nearer() const { return high < low ? 1 : 0; }
};

ShimmerSpectrum::HandleDistances ShimmerSpectrum::distancesAt (float x) const
{
    const auto width = plotWidth ((float) getWidth());
    return { std::abs (x - xOfFrequency (plainValue (*lowCutParameter), width)),
             std::abs (x - xOfFrequency (plainValue (*highCutParameter), width)) };
}

juce::Component& ShimmerSpectrum::handleControl (int handle) const
{
    // Numbers outside 0 and 1 are brought to the nearer of the two.
    return *handleControls[(size_t) juce::jlimit (0, 1, handle)];
}

void ShimmerSpectrum::resized()
{
    placeHandleControls();
}

void ShimmerSpectrum::timerCallback()
{
    // Automation moves the cuts without a resize, so the focus components have to follow here as
    // well.
    placeHandleControls();
    const auto& taps = processor.spectrumTaps();
    inputAnalyser.update (taps.input);
    tailAnalyser.update (taps.tail);
    frozenAnalyser.update (taps.frozen);
    repaint();
}

// Makes one point for about each pixel across: the band of frequencies that pixel covers is turned
// into bins, a level is read from them, and the tilt is added. The outline is then closed below
// the plot so that it can be filled.
juce::Path ShimmerSpectrum::makeSpectrumPath (const vantel::SpectrumAnalyser& analyser, juce::Rectangle<float> plot, double sampleRate) const
{
    const auto& levels = analyser.getLevels();
    constexpr int lastBin = vantel::SpectrumAnalyser::numBins - 1;
    const auto binWidth = sampleRate / vantel::SpectrumAnalyser::fftSize;
    const auto width = plotWidth ((float) getWidth());
    // At least 2, so that an empty plot does not divide by zero.
    const auto segments = juce::jmax ((int) plot.getWidth(), 2);

    juce::Path path;

    for (int i = 0; i <= segments; ++i)
    {
        const auto x = plot.getX() + plot.getWidth() * (float) i / (float) segments;
        // Half a pixel to either side; at the plot's edges frequencyOfX holds the band within 20
        // Hz to 20 kHz.
        const auto fHi = (double) frequencyOfX (x + 0.5f, width);
        const auto fLo = (double) frequencyOfX (x - 0.5f, width);
        // The geometric mean is the band's middle on a logarithmic scale: 1 kHz to 4 kHz centres
        // on 2 kHz, one octave up.
        const auto octavesFromKilohertz = std::log2 (std::sqrt (fHi * fLo) / 1000.0);
        const auto bHi = fHi / binWidth;
        const auto bLo = fLo / binWidth;

        float level;

        if (bHi - bLo < 1.0)
        {
            // Narrower than a bin: interpolate, so low frequencies draw smoothly.
            const auto k = juce::jlimit (0, lastBin - 1, (int) bLo);
            // At bLo = 2.25 the level lies a quarter of the way from bin 2 to bin 3. Since k stops
            // one short of the last bin, k + 1 exists, and beyond the last bin the weight stays at
            // 1 and holds that bin's level.
            const auto w = (float) juce::jlimit (0.0, 1.0, bLo - k);
            level = levels[(size_t) k] + w * (levels[(size_t) k + 1] - levels[(size_t) k]);
        }
        else
        {
            // Wider than a bin: the loudest bin, so narrow peaks are not lost.
            const auto kLo = juce::jmax ((int) bLo, 0);
            // Rounded outwards: a band from 10.4 to 12.1 looks at bins 10 to 13.
            const auto kHi = juce::jmin ((int) std::ceil (bHi), lastBin);
            // Stands when the band begins above the last bin, as it can at a low sample rate; the
            // search below would then have an empty range.
            level = vantel::SpectrumAnalyser::floorDb;

            if (kLo <= kHi)
                level = *std::max_element (levels.begin() + kLo, levels.begin() + kHi + 1);
        }

        const auto shown = juce::jmax (level + tiltDbPerOctave * (float) octavesFromKilohertz, curveFloorDb);
        // In a plot 216 high, -36 dB lies 108 down, and the floor of -76 dB lies 228 down, 12
        // pixels below the edge.
        const auto y = plot.getY() + plot.getHeight() * shown / bottomDb;

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    // The base runs 4 pixels under the plot, so the clip hides its stroke.
    path.lineTo (plot.getRight(), plot.getBottom() + 4.0f);
    path.lineTo (plot.getX(), plot.getBottom() + 4.0f);
    path.closeSubPath();
    return path;
}

// Where the cut handles are drawn, and the values their labels show.
struct ShimmerSpectrum::HandlePlaces
{
    float lowCutShown, highCut, xL, xH, y;
};

ShimmerSpectrum::HandlePlaces ShimmerSpectrum::handlePlaces (float width, float height) const
{
    const auto lowCut = plainValue (*lowCutParameter);
    const auto highCut = plainValue (*highCutParameter);
    // Automation can bring the two closer than the drag rule allows; the low handle then yields.
    const auto lowCutShown = juce::jmin (lowCut, highCut - minimumGapHz);
    // Taking the gap off a very low high cut can leave zero or less, which has no logarithm;
    // anything under 20 Hz is therefore put on the left edge without computing one.
    const auto xL = lowCutShown < lowestHz ? plotLeft : xOfFrequency (juce::jmin (lowCutShown, highestHz), width);
    const auto xH = highCut < lowestHz ? plotLeft : xOfFrequency (juce::jmin (highCut, highestHz), width);
    return { lowCutShown, highCut, xL, xH, plotTop + height * 0.5f };
}

void ShimmerSpectrum::placeHandleControls()
{
    const auto places = handlePlaces (plotWidth ((float) getWidth()), plotHeight ((float) getHeight()));
    // Twice the dot's diameter, which leaves room around it inside the focus ring.
    const auto size = 2.0f * handleDotSize;
    for (const auto& [handle, x] : { std::pair { 0, places.xL }, std::pair { 1, places.xH } })
        handleControls[(size_t) handle]->setBounds (juce::Rectangle<float> (size, size).withCentre ({ x, places.y }).toNearestInt());
}

void ShimmerSpectrum::paint (juce::Graphics& g)
{
    auto sampleRate = processor.getSampleRate();
    // The rate is 0 until the host has prepared the processor, and would make the bins zero hertz
    // wide.
    if (! (sampleRate > 0.0))
        sampleRate = 48000.0;

    const auto accent = vantel::accentFor (*this);
    const auto width = plotWidth ((float) getWidth());
    const auto height = plotHeight ((float) getHeight());
    const juce::Rectangle<float> plot { plotLeft, plotTop, width, height };
    const auto majorLine = vantel::Palette::surface.brighter (0.15f);

    g.setFont (vantel::Fonts::regular (9.5f));
    paintFrequencyGrid (g, width, height, majorLine);
    paintLevelGrid (g, width, height, majorLine);

    // Worked out once, so that shading, lines, dots and labels agree within a frame.
    const auto handles = handlePlaces (width, height);
    paintCurves (g, plot, sampleRate, accent, handles);
    paintHandles (g, accent, handles);
}

void ShimmerSpectrum::paintCurves (juce::Graphics& g, juce::Rectangle<float> plot, double sampleRate, juce::Colour accent,
                                   const HandlePlaces& handles) const
{
    const auto width = plot.getWidth();
    const auto height = plot.getHeight();
    const auto xL = handles.xL;
    const auto xH = handles.xH;

    // Gives the old clip back on return; the handles' labels, drawn next, may reach outside the
    // plot.
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (juce::Rectangle<int> ((int) plotLeft, (int) plotTop, (int) width, (int) height));

    // Drawn from back to front: the input as a faint fill without a line, then the frozen curve,
    // then the tail over both.
    const auto input = makeSpectrumPath (inputAnalyser, plot, sampleRate);
    g.setColour (vantel::Palette::muted.withAlpha ((juce::uint8) 0x38));
    g.fillPath (input);

    const auto frozen = makeSpectrumPath (frozenAnalyser, plot, sampleRate);
    g.setColour (vantel::Palette::active.withAlpha ((juce::uint8) 0x1f));
    g.fillPath (frozen);
    g.setColour (vantel::Palette::active.withAlpha ((juce::uint8) 0xd9));
    g.strokePath (frozen, juce::PathStrokeType (curveThickness));

    const auto tail = makeSpectrumPath (tailAnalyser, plot, sampleRate);
    g.setColour (accent.withAlpha ((juce::uint8) 0x24));
    g.fillPath (tail);
    g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
    g.strokePath (tail, juce::PathStrokeType (curveThickness));

    // Darkens what lies below the low cut and above the high cut, over the curves already drawn;
    // the widths are held at zero or more.
    g.setColour (juce::Colour (0x4c000000));
    g.fillRect (juce::Rectangle<float> (plotLeft, plotTop, juce::jmax (xL - plotLeft, 0.0f), height));
    g.fillRect (juce::Rectangle<float> (xH, plotTop, juce::jmax (plotLeft + width - xH, 0.0f), height));

    g.setColour (vantel::Palette::strong.withAlpha ((juce::uint8) 0x73));
    g.drawLine (xL, plotTop, xL, plotTop + height, 1.0f);
    g.drawLine (xH, plotTop, xH, plotTop + height, 1.0f);
}

void ShimmerSpectrum::paintHandles (juce::Graphics& g, juce::Colour accent, const HandlePlaces& handles) const
{
    const auto xL = handles.xL;
    const auto xH = handles.xH;
    const auto handleY = handles.y;

    g.setFont (vantel::Fonts::regular (11.0f));
    g.setColour (vantel::Palette::strong);
    // The low cut's label ends 6 pixels left of its handle and the high cut's starts 6 pixels
    // right of its own, so the two stay apart when the handles are close.
    g.drawText (Parameters::frequencyText (handles.lowCutShown), juce::Rectangle<float> (xL - 86.0f, handleY - 19.0f, 80.0f, 14.0f), juce::Justification::centredRight, true);
    g.drawText (Parameters::frequencyText (handles.highCut), juce::Rectangle<float> (xH + 6.0f, handleY - 19.0f, 80.0f, 14.0f), juce::Justification::centredLeft, true);

    const auto dotAt = [&] (float x, float amount)
    {
        // An amount of 0 gives the plain colour, 1 the full accent.
        g.setColour (vantel::Palette::strong.interpolatedWith (accent, amount));
        g.fillEllipse (x - handleDotSize * 0.5f, handleY - handleDotSize * 0.5f, handleDotSize, handleDotSize);
    };
    dotAt (xL, handleFades[0].amount);
    dotAt (xH, handleFades[1].amount);
}

void ShimmerSpectrum::mouseMove (const juce::MouseEvent& e)
{
    const auto distances = distancesAt (e.position.x);
    const auto near = distances.isNear();

    // At most one handle is lit, even with the pointer within reach of both.
    handleFades[0].setHovered (near && distances.nearer() == 0);
    handleFades[1].setHovered (near && distances.nearer() == 1);
    setMouseCursor (near ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void ShimmerSpectrum::mouseExit (const juce::MouseEvent&)
{
    // A handle being dragged stays lit after the pointer leaves.
    handleFades[0].setHovered (draggedHandle == 0);
    handleFades[1].setHovered (draggedHandle == 1);
}

void ShimmerSpectrum::mouseDown (const juce::MouseEvent& e)
{
    const auto distances = distancesAt (e.position.x);
    draggedHandle = -1;

    if (distances.isNear())
    {
        draggedHandle = distances.nearer();
        // Stays open through the drag; mouseUp ends it, or the destructor if that comes first.
        handleParameter (draggedHandle).beginChangeGesture();
    }
}

void ShimmerSpectrum::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedHandle < 0)
        return;

    // Uses the pointer's own place, not its movement: a handle caught 5 pixels off its line jumps
    // to the pointer with the first drag.
    setHandle (draggedHandle, frequencyOfX (e.position.x, plotWidth ((float) getWidth())));
}

// The other handle keeps the gap, pushed in a gesture of its own.
void ShimmerSpectrum::setHandle (int handle, float hz)
{
    auto& other = handleParameter (1 - handle);
    // Relies on the gesture the caller has opened for this handle.
    setPlainValue (handleParameter (handle), hz);

    // Read back after the write, since snapping may have changed the value asked for.
    const auto lowCut = plainValue (*lowCutParameter);
    const auto highCut = plainValue (*highCutParameter);

    // Tolerance for the round trip through the normalised range.
    if (highCut - lowCut >= minimumGapHz - 0.01f)
        return;

    other.beginChangeGesture();
    // If the gap were 50 Hz, a low cut dragged to 480 Hz under a high cut of 500 Hz would push the
    // latter to 530 Hz.
    setPlainValue (other, handle == 0 ? lowCut + minimumGapHz : highCut - minimumGapHz);
    other.endChangeGesture();
}

void ShimmerSpectrum::mouseUp (const juce::MouseEvent& e)
{
    if (draggedHandle >= 0)
        handleParameter (draggedHandle).endChangeGesture();

    // Cleared so that the destructor does not end the same gesture again.
    draggedHandle = -1;
    // Refreshes light and cursor for the place of release, which may be far from both handles.
    mouseMove (e);
}

void ShimmerSpectrum::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto distances = distancesAt (e.position.x);

    if (! distances.isNear())
        return;

    auto& parameter = handleParameter (distances.nearer());
    // JUCE sends the double click after the second mouseUp, so the gesture from the press has
    // ended and this change needs its own.
    parameter.beginChangeGesture();
    // The default is already normalised and needs no conversion.
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
    parameter.endChangeGesture();
}
