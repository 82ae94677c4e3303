/*
 * Holds a parameter at 1 inside one change gesture until the timer or the destructor lets it go;
 * both functions share the held flag, so each begin gets one end even when presses overlap.
 */
#include "editor/TriggerPress.h"

TriggerPress::TriggerPress (juce::RangedAudioParameter& p) : parameter (p)
{
}

TriggerPress::~TriggerPress()
{
    release();
}

void TriggerPress::press()
{
    if (held)
        parameter.setValueNotifyingHost (0.0f);
    else
        parameter.beginChangeGesture();
    held = true;
    parameter.setValueNotifyingHost (1.0f);
    startTimer (holdMilliseconds);
}

void TriggerPress::timerCallback()
{
    release();
}

void TriggerPress::release()
{
    stopTimer();
    if (! held)
        return;
    held = false;
    parameter.setValueNotifyingHost (0.0f);
    parameter.endChangeGesture();
}
