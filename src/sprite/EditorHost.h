#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tess {

enum class TMsgIcon { None, Error, Warning };

// What the plain-C++ layers need from the window system. The user interface implements it;
// tests use a fake that records every request.
class IEditorHost {
 public:
  virtual ~IEditorHost() = default;

  // A modal message box with an OK button.
  virtual void showMessage(const std::string& text, const std::string& caption, TMsgIcon icon) = 0;
  // The same box with `details` the user may open, where the window system has room for them
  // (the reason behind a message whose words are fixed). Without such room, only the message.
  virtual void showMessageWithDetails(const std::string& text, const std::string& caption,
                                      TMsgIcon icon, const std::string& details) {
    (void)details;
    showMessage(text, caption, icon);
  }
  // A modal Yes/No question; true when the answer is Yes.
  virtual bool askYesNo(const std::string& text, const std::string& caption, TMsgIcon icon) = 0;
  // A modal question with one button for each of `answers` (at least two); the index of the
  // answer given, the last one when the box is closed without an answer. Where the window system
  // has no such box, a Yes/No question that gives the first or the last.
  virtual std::size_t askChoice(const std::string& text, const std::string& caption, TMsgIcon icon,
                                const std::vector<std::string>& answers) {
    return askYesNo(text, caption, icon) ? 0 : answers.size() - 1;
  }
  virtual void setMainTitle(const std::string& title) = 0;
  // Lets the user interface handle pending events in the middle of a long operation. The
  // editor's own implementation only does real work once a short time slice has passed, so
  // callers may call it as often as they like; they must not assume anything about what it does.
  virtual void processPendingEvents() = 0;
  // The main window's Save command.
  virtual void runSaveCommand() = 0;
  // Ends the program once control returns to the event loop.
  virtual void requestTermination() = 0;
};

}  // namespace tess
