#include "lv2/ProcessorCreation.h"

#include "processor/VelmoraProcessor.h"

namespace velmora::lv2
{
namespace
{
// JUCE asks which format made it while the processor is constructed; the
// question is answered for this one alone, even when construction throws.
struct MadeForLv2
{
    MadeForLv2() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2); }
    ~MadeForLv2() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};
} // namespace

std::unique_ptr<VelmoraProcessor> createProcessor()
{
    const juce::MessageManagerLock messageThread;
    const MadeForLv2 madeForLv2;
    return std::make_unique<VelmoraProcessor>();
}
} // namespace velmora::lv2
