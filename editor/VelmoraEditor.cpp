/*
 * Hands the processor and the size memory from EditorSettings to the scaled base, adding nothing
 * else.
 */
#include "editor/VelmoraEditor.h"

#include "editor/EditorSettings.h"
#include "processor/VelmoraProcessor.h"

VelmoraEditor::VelmoraEditor (VelmoraProcessor& p)
    : vantel::ScaledEditor<VelmoraPanel, VelmoraProcessor> (p, EditorSettings::sizeMemory())
{
}

VelmoraEditor::~VelmoraEditor() = default;
