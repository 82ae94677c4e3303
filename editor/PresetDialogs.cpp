/*
 * Builds alert windows for a name, a confirmation or a message and shows them without waiting, so
 * the answer arrives later through a callback. Each request builds its window with make and hands
 * it to open, which holds the one current dialog. Opening another replaces it, and the replaced
 * dialog's callback is then dropped.
 */
#include "editor/PresetDialogs.h"

PresetDialogs::PresetDialogs (juce::Component& ownerComponent) : owner (ownerComponent) {}

void PresetDialogs::askForName (const juce::String& title, const juce::String& message, const juce::String& initialName,
                                std::function<void (const juce::String&)> answer)
{
    auto window = make (title, message, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", initialName);
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Still valid after the move below, which passes on ownership and leaves the window where it
    // is.
    auto* field = window->getTextEditor ("name");
    open (std::move (window), [answer] (int result, juce::AlertWindow& finished)
          {
              // Cancelling calls nothing, unlike askToConfirm, which answers false. The text is
              // passed on as typed, even when empty.
              if (result == 1)
                  answer (finished.getTextEditorContents ("name"));
          });
    // Typing goes into the name at once, and Return reaches the Save button.
    field->grabKeyboardFocus();
    // With the suggested name selected, the first key typed replaces it.
    field->selectAll();
}

void PresetDialogs::askToConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                  std::function<void (bool)> answer)
{
    auto window = make (title, message, juce::MessageBoxIconType::QuestionIcon);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    open (std::move (window), [answer] (int result, juce::AlertWindow&) { answer (result == 1); });
}

void PresetDialogs::tell (const juce::String& title, const juce::String& message)
{
    auto window = make (title, message, juce::MessageBoxIconType::WarningIcon);
    // Return and Escape both press the one button.
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    open (std::move (window), [] (int, juce::AlertWindow&) {});
}

std::unique_ptr<juce::AlertWindow> PresetDialogs::make (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, icon, &owner);
    // The owner's look, set before buttons and fields take their sizes from it.
    window->setLookAndFeel (&owner.getLookAndFeel());
    return window;
}

void PresetDialogs::open (std::unique_ptr<juce::AlertWindow> window, std::function<void (int, juce::AlertWindow&)> done)
{
    // Owned here, so none outlives the look it draws with.
    dialog = std::move (window);
    auto* shown = dialog.get();
    juce::WeakReference<PresetDialogs> self (this);
    // The closing false keeps JUCE from deleting the dismissed window, which the unique_ptr
    // already owns.
    shown->enterModalState (true, juce::ModalCallbackFunction::create ([self, shown, done] (int result)
                            {
                                // The pointer is compared, not followed: a replaced window may
                                // already be deleted.
                                if (self == nullptr || self->dialog.get() != shown)
                                    return;
                                // Kept until done returns; done may open the next dialog.
                                const auto finished = std::move (self->dialog);
                                done (result, *finished);
                            }),
                            false);
}
