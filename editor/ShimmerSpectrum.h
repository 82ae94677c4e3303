#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "kit/HoverFade.h"
#include "kit/SpectrumAnalyser.h"

class VelmoraProcessor;

// Live spectra of the dry input, the reverb tail and the frozen layers on a
// 20 Hz ... 20 kHz log axis, tilted 3 dB per octave around 1 kHz so pink noise
// lies flat. Two handles on it are the low-cut and high-cut parameters.
class ShimmerSpectrum : public juce::Component,
                        public juce::Timer
{
public:
    explicit ShimmerSpectrum (VelmoraProcessor&);
    ~ShimmerSpectrum() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;

    // The focusable stand-in for one cut handle (0: Low Cut, 1: High Cut), for the keyboard and assistive technology.
    juce::Component& handleControl (int handle) const;

    // The closed shape under one analyser's curve across the plot rectangle.
    juce::Path makeSpectrumPath (const vantel::SpectrumAnalyser&, juce::Rectangle<float> plot, double sampleRate) const;

private:
    class HandleControl;
    struct HandleDistances;
    HandleDistances distancesAt (float x) const;
    struct HandlePlaces;
    HandlePlaces handlePlaces (float width, float height) const;
    void paintCurves (juce::Graphics&, juce::Rectangle<float> plot, double sampleRate, juce::Colour accent, const HandlePlaces&) const;
    void paintHandles (juce::Graphics&, juce::Colour accent, const HandlePlaces&) const;
    juce::RangedAudioParameter& handleParameter (int handle) const; // 0: low cut, 1: high cut
    void setHandle (int handle, float hz);
    void placeHandleControls();

    VelmoraProcessor& processor;
    juce::RangedAudioParameter* lowCutParameter;
    juce::RangedAudioParameter* highCutParameter;
    std::array<vantel::HoverFade, 2> handleFades;
    vantel::SpectrumAnalyser inputAnalyser, tailAnalyser, frozenAnalyser;
    int draggedHandle = -1;
    std::array<std::unique_ptr<HandleControl>, 2> handleControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShimmerSpectrum)
};
