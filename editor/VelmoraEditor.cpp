/*
 * Passes the processor to the scaling base class and adds no behaviour.
 */
#include "editor/VelmoraEditor.h"

#include "processor/VelmoraProcessor.h"

VelmoraEditor::VelmoraEditor (VelmoraProcessor& p)
    : vantel::ScaledEditor<VelmoraPanel, VelmoraProcessor> (p)
{
}

VelmoraEditor::~VelmoraEditor() = default;
