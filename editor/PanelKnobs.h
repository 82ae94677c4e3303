#pragma once

#include "parameters/ParameterTable.h"

#include <array>

// The main panel's columns, left to right.
enum class PanelColumn
{
    reverb,
    pitch,
    output
};

// Where a knob of the main panel sits: in a column's upper or lower row, its
// left edge `step` pixels after the one before it in the row, each row
// centred in its column.
struct KnobPlace
{
    Parameters::Handle parameter;
    PanelColumn column;
    int row; // 0: upper, 1: lower
    int step; // from the previous knob of the row; unused for the first
    bool bipolar = false; // drawn from the centre
};

// The panel's knobs, in creation (and focus) order.
inline constexpr std::array panelKnobs {
    KnobPlace { Parameters::Handle::preDelay, PanelColumn::reverb, 0, 0 },
    KnobPlace { Parameters::Handle::size, PanelColumn::reverb, 0, 86 },
    KnobPlace { Parameters::Handle::decay, PanelColumn::reverb, 0, 86 },
    KnobPlace { Parameters::Handle::damping, PanelColumn::reverb, 1, 0 },
    KnobPlace { Parameters::Handle::modulation, PanelColumn::reverb, 1, 112 },
    KnobPlace { Parameters::Handle::bloom, PanelColumn::pitch, 1, 0 },
    KnobPlace { Parameters::Handle::shimmer, PanelColumn::pitch, 1, 86 },
    KnobPlace { Parameters::Handle::duck, PanelColumn::output, 0, 0 },
    KnobPlace { Parameters::Handle::width, PanelColumn::output, 0, 86 },
    KnobPlace { Parameters::Handle::mix, PanelColumn::output, 1, 0 },
    KnobPlace { Parameters::Handle::output, PanelColumn::output, 1, 86, true },
};
