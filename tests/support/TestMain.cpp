#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
// msvcrt has no setenv.
void setVariable (const char* name, const char* value)
{
#ifdef _WIN32
    ::_putenv_s (name, value == nullptr ? "" : value);
#else
    if (value == nullptr)
        ::unsetenv (name);
    else
        ::setenv (name, value, 1);
#endif
}

// Every test starts with no remembered editor size and no scale from the
// caller's session; the tests of those set their own. The folder is this
// run's, so the user's own settings are never touched.
class FreshEditorSettings : public testing::EmptyTestEventListener
{
public:
    FreshEditorSettings()
    {
        setVariable ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8());
        setVariable ("GDK_SCALE", nullptr);
        setVariable ("QT_SCALE_FACTOR", nullptr);
    }

    ~FreshEditorSettings() override { folder.deleteRecursively(); }

    void OnTestStart (const testing::TestInfo&) override { folder.deleteRecursively(); }

private:
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("velmora-test-config-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                                 + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
};
} // namespace

// One JUCE initialiser for the whole run, so components, timers and fonts
// work without a display.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    testing::UnitTest::GetInstance()->listeners().Append (new FreshEditorSettings);
    return RUN_ALL_TESTS();
}
