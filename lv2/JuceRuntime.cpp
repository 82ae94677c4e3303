#include "lv2/JuceRuntime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

namespace velmora::lv2
{
namespace
{
// Takes over as JUCE's message thread and dispatches until asked to stop.
class MessageThread : public juce::Thread
{
public:
    MessageThread() : juce::Thread ("Velmora LV2 messages")
    {
        startThread();
        running.wait (-1);
    }

    ~MessageThread() override
    {
        auto* messageManager = juce::MessageManager::getInstance();
        messageManager->stopDispatchLoop();
        waitForThreadToExit (-1);
        // JUCE shuts down on the thread that owns the message manager.
        messageManager->setCurrentThreadAsMessageThread();
    }

private:
    void run() override
    {
        auto* messageManager = juce::MessageManager::getInstance();
        messageManager->setCurrentThreadAsMessageThread();
        running.signal();
        messageManager->runDispatchLoop();
    }

    juce::WaitableEvent running;
};

// Declared in this order so that the thread stops before JUCE shuts down.
struct Shared
{
    juce::ScopedJuceInitialiser_GUI juce;
    MessageThread messages;
};

// Instances may be created and destroyed on several host threads at once.
std::mutex& usersLock()
{
    static std::mutex lock;
    return lock;
}

int users = 0;
std::unique_ptr<Shared> shared;
} // namespace

JuceRuntime::JuceRuntime()
{
    const std::lock_guard<std::mutex> hold (usersLock());
    if (users++ == 0)
        shared = std::make_unique<Shared>();
}

JuceRuntime::~JuceRuntime()
{
    const std::lock_guard<std::mutex> hold (usersLock());
    if (--users == 0)
        shared.reset();
}
} // namespace velmora::lv2
