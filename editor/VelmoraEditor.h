#pragma once

#include "editor/VelmoraPanel.h"
#include "kit/ScaledEditor.h"

class VelmoraProcessor;

// The editor the host receives: the main panel scaled to the window.
class VelmoraEditor : public vantel::ScaledEditor<VelmoraPanel, VelmoraProcessor>
{
public:
    explicit VelmoraEditor (VelmoraProcessor&);
    ~VelmoraEditor() override;
};
