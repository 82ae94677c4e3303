/*
 * Checks the spectrum display from outside: the curve it builds, what it draws after a timer tick,
 * and the two cut handles moved by synthetic mouse events. The fixture pairs a real processor with
 * a component at the size for which the plot constants hold, so tests turn hertz into pixels with
 * xOf and read the result back from the parameters. Sine tests feed a hand-filled tap to an
 * analyser and look for the path's highest point. Some handle tests build on the state left by
 * their previous step.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ParameterLog.h"
#include "editor/ShimmerSpectrum.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

using namespace velmora::test;

namespace
{
// Plot at the design size 690 x 203: (30, 8, 656, 174).
constexpr float plotX = 30.0f, plotY = 8.0f, plotW = 656.0f, plotH = 174.0f;
const juce::Rectangle<float> plot { plotX, plotY, plotW, plotH };

float xOf (float hz)
{
    // The axis is logarithmic from 20 Hz to 20 kHz, a ratio of 1000. For 1 kHz, ln 50 / ln 1000 is
    // 0.566, which gives x = 401.5.
    return plotX + plotW * std::log (hz / 20.0f) / std::log (1000.0f);
}

void fillWithSine (velmora::SpectrumTap& tap, double cyclesPerSample)
{
    // Fills the entire ring, so the analyser's window holds the same steady sine wherever it lies.
    // The counter is set after the samples, as a reader takes it as the end of the valid data.
    for (int i = 0; i < velmora::SpectrumTap::length; ++i)
        tap.store ((size_t) i, (float) std::sin (6.283185307179586 * cyclesPerSample * i));

    tap.written.store (velmora::SpectrumTap::length);
}

// The highest point of a curve (smallest y), ignoring the closing edge below the plot.
juce::Point<float> peakOf (const juce::Path& path)
{
    // The huge start value lets the first point win. Ties keep the leftmost point, because the
    // comparison is strict.
    juce::Point<float> peak { 0.0f, 1.0e9f };

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath && it.y1 < peak.y)
            peak = { it.x1, it.y1 };

    return peak;
}

struct SpectrumFixture : testing::Test
{
    // Declared first and so destroyed last: the parameter references and the spectrum below depend
    // on it.
    VelmoraProcessor processor;
    juce::RangedAudioParameter& lowCut = Parameters::in (processor.apvts, Parameters::Handle::lowCut);
    juce::RangedAudioParameter& highCut = Parameters::in (processor.apvts, Parameters::Handle::highCut);
    std::unique_ptr<ShimmerSpectrum> spectrum = std::make_unique<ShimmerSpectrum> (processor);

    // The plot constants above are right at this size alone, so a test that resized the component
    // could not use xOf.
    SpectrumFixture() { spectrum->setBounds (0, 0, 690, 203); }

    void setCuts (float low, float high)
    {
        setPlainValue (lowCut, low);
        setPlainValue (highCut, high);
    }

    void doubleClickAt (float x)
    {
        // The height is fixed inside the plot and the click count is 2, which leaves the distance
        // in x as the one thing a test varies.
        spectrum->mouseDoubleClick (mouseEventAt (*spectrum, { x, 60.0f }, {}, 2));
    }
};
} // namespace

TEST_F (SpectrumFixture, OwnsTheAnalyserFlagForItsLifetime)
{
    EXPECT_TRUE (processor.isAnalyserActive());
    EXPECT_TRUE (spectrum->isTimerRunning());
    // Destroying the component must clear the flag while the processor lives on, as happens when
    // an editor closes.
    spectrum.reset();
    EXPECT_FALSE (processor.isAnalyserActive());
}

TEST_F (SpectrumFixture, WithoutAudioEveryCurveLiesBelowThePlot)
{
    // Never updated, so its levels stay at the -120 dB floor. Even the tilt at 20 kHz, 3 * log2
    // (20) or about 13 dB, lifts that to just -107 dB, well under the -72 dB at the plot's bottom
    // edge.
    vantel::SpectrumAnalyser silent;

    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto bounds = spectrum->makeSpectrumPath (silent, plot, rate).getBounds();
        // The top of the bounds is the smallest y of the path, so this one check covers each of
        // its points.
        EXPECT_GT (bounds.getY(), plot.getBottom()) << rate;
        EXPECT_FLOAT_EQ (bounds.getX(), plotX);
        EXPECT_FLOAT_EQ (bounds.getRight(), plot.getRight());
    }

    // One point per pixel of plot width and the two closing corners.
    // The iterator only refers to the path, so the path needs a name that outlives it.
    const auto path = spectrum->makeSpectrumPath (silent, plot, 48000.0);
    int points = 0;
    for (juce::Path::Iterator it (path); it.next();)
        points += it.elementType == juce::Path::Iterator::closePath ? 0 : 1;
    // 656 pixels have 657 edges, counting both ends, and two corners close the shape: 659 points.
    EXPECT_EQ (points, 656 + 1 + 2);
}

// A full-scale sine on a bin centre peaks near the top of the plot (0 dB plus
// the tilt), at its own frequency on the axis, whatever the sample rate.
struct AlignmentCase
{
    double sampleRate;
    int bin;
};

class SpectrumAlignment : public SpectrumFixture, public testing::WithParamInterface<AlignmentCase> {};

TEST_P (SpectrumAlignment, SineOnABinCentrePeaksAtItsFrequencyAndZeroDecibels)
{
    const auto [rate, bin] = GetParam();
    auto tap = std::make_unique<velmora::SpectrumTap>();
    // The tap knows cycles per sample, not hertz. The sample rate enters later, when the path
    // places the bins on the axis.
    fillWithSine (*tap, bin / 4096.0);
    vantel::SpectrumAnalyser analyser;
    analyser.update (*tap);

    const auto hz = (float) (bin * rate / 4096.0);
    const auto peak = peakOf (spectrum->makeSpectrumPath (analyser, plot, rate));
    // The tilt is 3 dB per octave around 1 kHz: about +7 dB at 4992 Hz and -8.9 dB at 129 Hz.
    const auto tiltDb = 3.0f * std::log2 (hz / 1000.0f);

    // 0 dB lies at y = 8 and -72 dB at y = 182, about 2.4 pixels per decibel. Positive values land
    // above the plot, so the path must not be clipped at its top.
    const auto yOfDb = [] (float db) { return plotY + plotH * db / -72.0f; };

    EXPECT_NEAR (peak.x, xOf (hz), 1.0f) << hz << " Hz";
    // Pixels fall between bin centres (the Hann lobe's neighbours lie 6 dB down),
    // and the tilt is taken at the pixel's centre, up to half a pixel away.
    EXPECT_GE (peak.y, yOfDb (tiltDb) - 0.2f) << hz << " Hz";
    // Smaller y means louder, so this is the lower limit for the level and the check before it the
    // upper one.
    EXPECT_LE (peak.y, yOfDb (tiltDb - 6.0f)) << hz << " Hz";
}

// The cases cover both densities of the axis: near 129 Hz one bin spans about 8 pixels, while near
// 4992 Hz at 96 kHz more than two bins share a pixel.
INSTANTIATE_TEST_SUITE_P (Rates, SpectrumAlignment,
                          testing::Values (AlignmentCase { 48000.0, 85 },  // 996.09 Hz
                                           AlignmentCase { 96000.0, 43 },  // 1007.8 Hz
                                           AlignmentCase { 96000.0, 213 }, // 4992.2 Hz
                                           AlignmentCase { 44100.0, 12 })); // 129.2 Hz, interpolated between bins

TEST_F (SpectrumFixture, TimerReadsTheProcessorTaps)
{
    // A bin-centred 996 Hz sine played through the processor while the display looks.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < velmora::SpectrumTap::length; start += 512)
    {
        // The buffer is refilled for every block because processBlock writes its output into it.
        // Using start + i keeps the sine's phase continuous across blocks.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, (float) std::sin (6.283185307179586 * 85.0 / 4096.0 * (start + i)));
        processor.processBlock (buffer, midi);
    }
    // Called by hand, since no message loop runs here to fire the timer. A single call is enough
    // because levels rise at once.
    spectrum->timerCallback();

    const auto image = snapshot (*spectrum);
    const auto x = juce::roundToInt (xOf (996.09f));
    // Four pixels below the plot's top, about -1.7 dB, so a nearly full-scale level is needed to
    // reach it.
    const auto y = 12;
    // The input curve's fill reaches the top of the plot at 1 kHz, and nowhere near 100 Hz.
    EXPECT_NE (image.getPixelAt (x, y), image.getPixelAt (juce::roundToInt (xOf (300.0f)), y));
}

TEST_F (SpectrumFixture, DraggingALowCutPastTheHighCutPushesItAlong)
{
    ParameterLog lowLog (lowCut), highLog (highCut);
    // The path crosses the high cut, initially at 4500 Hz, between the second and third points.
    // From there on both parameters move.
    drag (*spectrum, { xOf (150.0f), 90.0f }, { { xOf (1000.0f), 90.0f }, { xOf (8000.0f), 95.0f }, { xOf (12000.0f), 95.0f } });

    EXPECT_NEAR (plainValue (lowCut), 12000.0f, 30.0f);
    // The handles keep at least 100 Hz between them here, so the high cut ends near 12100 Hz.
    EXPECT_NEAR (plainValue (highCut) - plainValue (lowCut), 100.0f, 0.05f);
    EXPECT_EQ (lowLog.gestureBegins, 1);
    EXPECT_EQ (lowLog.gestureEnds, 1);
    // How often the pushed parameter opens a gesture is left free, but each begin needs its end.
    // The dragged one has exactly one pair for the whole drag.
    EXPECT_EQ (highLog.gestureBegins, highLog.gestureEnds);
    EXPECT_GE (highLog.gestureBegins, 1);
}

TEST_F (SpectrumFixture, DraggingTheHighCutDownPushesTheLowCutToItsMinimum)
{
    drag (*spectrum, { xOf (4500.0f), 90.0f }, { { xOf (110.0f), 90.0f } });

    EXPECT_NEAR (plainValue (highCut), 110.0f, 0.5f);
    // A gap of 100 Hz below 110 Hz would need 10 Hz, so the low cut stops at its 20 Hz minimum and
    // the gap shrinks to 90 Hz.
    EXPECT_FLOAT_EQ (plainValue (lowCut), 20.0f);
    EXPECT_TRUE (snapshot (*spectrum).isValid());
}

TEST_F (SpectrumFixture, DraggingBeyondThePlotClampsToItsEnds)
{
    // x = -40 and x = 900 lie outside the component as well as the plot, as when the mouse leaves
    // it during a drag.
    drag (*spectrum, { xOf (150.0f), 90.0f }, { { -40.0f, 90.0f } });
    EXPECT_FLOAT_EQ (plainValue (lowCut), 20.0f);

    drag (*spectrum, { xOf (4500.0f), 90.0f }, { { 900.0f, 90.0f } });
    EXPECT_FLOAT_EQ (plainValue (highCut), 20000.0f);

    // The low cut stops at 19900, its own maximum, and keeps the gap.
    drag (*spectrum, { xOf (20.0f), 90.0f }, { { 900.0f, 90.0f } });
    // This drag could take hold at 20 Hz because the first one left the low cut there.
    EXPECT_FLOAT_EQ (plainValue (lowCut), 19900.0f);
    EXPECT_FLOAT_EQ (plainValue (highCut), 20000.0f);
}

TEST_F (SpectrumFixture, PressAwayFromTheHandlesChangesNothing)
{
    ParameterLog lowLog (lowCut), highLog (highCut);
    // The press lands half a pixel beyond the 8 pixel reach, so the movement that follows must not
    // pick up a handle either.
    drag (*spectrum, { xOf (150.0f) + 8.5f, 90.0f }, { { xOf (2000.0f), 90.0f } });

    EXPECT_FLOAT_EQ (plainValue (lowCut), 150.0f);
    EXPECT_FLOAT_EQ (plainValue (highCut), 4500.0f);
    EXPECT_EQ (lowLog.gestureBegins + highLog.gestureBegins, 0);
}

TEST_F (SpectrumFixture, DoubleClickResetsOnlyTheNearerHandleWithinEightPixels)
{
    // Both values differ from the defaults, so a reset of either one shows.
    setCuts (300.0f, 6000.0f);

    doubleClickAt (xOf (6000.0f) - 8.5f);
    doubleClickAt (xOf (300.0f) + 8.5f);
    EXPECT_FLOAT_EQ (plainValue (lowCut), 300.0f);
    EXPECT_FLOAT_EQ (plainValue (highCut), 6000.0f);

    doubleClickAt (xOf (300.0f) + 7.9f);
    EXPECT_NEAR (plainValue (lowCut), 150.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainValue (highCut), 6000.0f);

    setPlainValue (lowCut, 300.0f);
    // Exactly 8 pixels still counts as a hit, whereas 8.5 above did not.
    doubleClickAt (xOf (6000.0f) - 8.0f);
    EXPECT_NEAR (plainValue (highCut), 4500.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainValue (lowCut), 300.0f);
}

TEST_F (SpectrumFixture, DoubleClickBetweenCloseHandlesGoesToTheNearerOne)
{
    setCuts (1000.0f, 1100.0f); // about 9.4 px apart
    // Less than 5 pixels from either handle, so both are within reach and the distance has to
    // decide.
    const auto middle = (xOf (1000.0f) + xOf (1100.0f)) * 0.5f;

    doubleClickAt (middle + 1.0f);
    EXPECT_NEAR (plainValue (highCut), 4500.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainValue (lowCut), 1000.0f);

    // The first double-click sent the high cut to 4500 Hz. It must return to 1100 Hz for the
    // middle to be a tie again.
    setPlainValue (highCut, 1100.0f);
    doubleClickAt (middle);
    EXPECT_NEAR (plainValue (lowCut), 150.0f, 0.01f) << "a tie goes to the low cut";
}

TEST_F (SpectrumFixture, CursorShowsWhereAHandleCanBeGrabbed)
{
    // The cursor follows the same reach as pressing: 6 pixels away is inside it, 9 pixels is
    // outside.
    spectrum->mouseMove (mouseEventAt (*spectrum, { xOf (4500.0f) + 6.0f, 40.0f }));
    EXPECT_EQ (spectrum->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    spectrum->mouseMove (mouseEventAt (*spectrum, { xOf (4500.0f) + 9.0f, 40.0f }));
    EXPECT_EQ (spectrum->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
