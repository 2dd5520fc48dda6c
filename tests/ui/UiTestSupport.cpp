#include "UiTestSupport.h"

#include <QFile>
#include <QTextStream>
#include <utility>

#include "bitmap/TBitmap32.h"
#include "sprite/TSpriteFile.h"
#include "ui/commands/WorkJournal.h"

namespace tess::testing {

std::string TestHost::lastText() const {
  return messages.empty() ? std::string() : messages.back().text;
}

const ShownMessage* TestHost::last() const { return messages.empty() ? nullptr : &messages.back(); }

int TestHost::count(const std::string& text) const {
  int n = 0;
  for (const ShownMessage& m : messages) {
    if (m.text == text) ++n;
  }
  return n;
}

void TestHost::presentMessage(const std::string& text, const std::string& caption, TMsgIcon icon,
                              const std::string& details) {
  messages.push_back({text, caption, icon, false, details});
  if (onMessage) onMessage(messages.back());
}

bool TestHost::presentQuestion(const std::string& text, const std::string& caption, TMsgIcon icon) {
  messages.push_back({text, caption, icon, true});
  // A copy, not a reference: if the callback causes another box to be recorded, `messages` may
  // reallocate, and a reference to back() would then dangle.
  const ShownMessage shown = messages.back();
  if (onMessage) onMessage(shown);
  // With no scripted answer left, every further question gets `defaultAnswer`.
  if (answers.empty()) return defaultAnswer;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::size_t TestHost::presentChoice(const std::string& text, const std::string& caption,
                                    TMsgIcon icon, const std::vector<std::string>& buttons) {
  messages.push_back({text, caption, icon, true});
  const ShownMessage shown = messages.back();
  if (onMessage) onMessage(shown);
  // Unscripted choices take the last button; with three buttons the answer is 2.
  if (choices.empty()) return buttons.size() - 1;
  const std::size_t answer = choices.front();
  choices.pop_front();
  return answer;
}

QStringList ScriptedChooser::openFiles(TFileDialogSetup& setup) {
  // The setup is copied before the answer writes into it, so the call shows what the program
  // handed over.
  calls.push_back({Kind::Open, setup, QString()});
  if (whileOpen) whileOpen(calls.back());
  // Delegating leaves `openAnswers` untouched; the call is still recorded above.
  if (openWith) return openWith->openFiles(setup);
  if (openAnswers.empty()) return {};
  OpenAnswer answer = std::move(openAnswers.front());
  openAnswers.pop_front();
  // As a real dialog does, the first chosen file goes back into the setup; a filter index of 0
  // leaves the setup's own index.
  if (!answer.files.isEmpty()) setup.fileName = answer.files.first();
  if (answer.filterIndex > 0) setup.filterIndex = answer.filterIndex;
  return answer.files;
}

QString ScriptedChooser::saveFile(TFileDialogSetup& setup) {
  calls.push_back({Kind::Save, setup, QString()});
  if (whileOpen) whileOpen(calls.back());
  if (saveAnswers.empty()) return {};
  SaveAnswer answer = std::move(saveAnswers.front());
  saveAnswers.pop_front();
  if (!answer.file.isEmpty()) setup.fileName = answer.file;
  if (answer.filterIndex > 0) setup.filterIndex = answer.filterIndex;
  return answer.file;
}

QString ScriptedChooser::folder(const QString& prompt, QWidget* owner) {
  TFileDialogSetup setup;
  setup.owner = owner;
  // A folder dialog has no setup of its own, so only the owner is recorded, with the prompt beside
  // it.
  calls.push_back({Kind::Folder, setup, prompt});
  if (whileOpen) whileOpen(calls.back());
  if (folderAnswers.empty()) return {};
  QString answer = std::move(folderAnswers.front());
  folderAnswers.pop_front();
  return answer;
}

std::optional<int> ScriptedChooser::number(const QString& title, const QString& label, int value,
                                           int minimum, int maximum, QWidget* owner) {
  TFileDialogSetup setup;
  setup.title = title;
  setup.owner = owner;
  calls.push_back({Kind::Number, setup, label});
  if (whileOpen) whileOpen(calls.back());
  if (numberAnswers.empty())
    return IFileChooser::number(title, label, value, minimum, maximum, owner);
  const std::optional<int> answer = numberAnswers.front();
  numberAnswers.pop_front();
  return answer;
}

std::vector<TestVersion> defaultTestVersions() {
  // The third field is sprite32, so only the second version has 32-bit counts; neither sets alpha.
  return {{"7.6", 0x439D5A33u, false}, {"10.98", 0x57BBD603u, true}};
}

QString writeConfigIni(const QString& dir, const std::vector<TestVersion>& versions) {
  const QString path = dir + "/config.ini";
  QFile file(path);
  // If the file cannot be opened, nothing is written, but the path is still returned.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return path;
  QTextStream out(&file);
  for (const TestVersion& v : versions) {
    out << '[' << QString::fromStdString(v.name) << "]\n";
    // Written as uppercase hex with no prefix, e.g. 0x1A2B gives "1A2B".
    out << "SPRSignature=" << QString::number(v.signature, 16).toUpper() << '\n';
    out << "sprite32=" << (v.sprite32 ? 1 : 0) << '\n';
    if (v.alpha) out << "alpha=1\n";
    // Extra keys go in verbatim, and the blank line after them ends the section.
    out << QString::fromStdString(v.moreKeys);
    out << '\n';
  }
  return path;
}

TColor32 testSpriteColour(std::int32_t id) {
  // Each channel wraps at 256: id 1 gives (37, 108, 154) and id 2 gives (74, 199, 207), so
  // neighbours differ.
  const auto r = static_cast<std::uint8_t>(id * 37);
  const auto g = static_cast<std::uint8_t>(id * 91 + 17);
  const auto b = static_cast<std::uint8_t>(id * 53 + 101);
  return PackColor32(r, g, b, 0xFF);
}

std::unique_ptr<TSprite> makeFilledSprite(std::int32_t id, TColor32 fill) {
  auto sprite = std::make_unique<TSprite>();
  sprite->setID(id);
  // A filled sprite is marked as not a dummy and gets its own 32x32 bitmap.
  sprite->isDUmmy = false;
  sprite->setImage(std::make_unique<TBitmap32>());
  sprite->editImage()->SetSize(32, 32);
  TColor32* bits = sprite->editImage()->FBits();
  for (int i = 0; i < 32 * 32; ++i) bits[i] = fill;
  return sprite;
}

std::unique_ptr<TSprite> makeEmptySprite(std::int32_t id) {
  auto sprite = std::make_unique<TSprite>();
  sprite->setID(id);
  // An empty sprite is a dummy with no image set.
  sprite->isDUmmy = true;
  return sprite;
}

std::vector<std::unique_ptr<TSprite>> makeTestSprites(int count) {
  std::vector<std::unique_ptr<TSprite>> sprites;
  sprites.reserve(static_cast<std::size_t>(count));
  for (int id = 1; id <= count; ++id) {
    sprites.push_back(id % 5 == 0 ? makeEmptySprite(id)
                                  : makeFilledSprite(id, testSpriteColour(id)));
  }
  return sprites;
}

namespace {

// The writer reports progress and messages to a host; a test file needs none of that.
class SilentHost : public IEditorHost {
 public:
  void showMessage(const std::string&, const std::string&, TMsgIcon) override {}
  bool askYesNo(const std::string&, const std::string&, TMsgIcon) override { return false; }
  void setMainTitle(const std::string&) override {}
  void processPendingEvents() override {}
  void runSaveCommand() override {}
  void requestTermination() override {}
};

}  // namespace

bool writeSprFile(const QString& path, std::vector<std::unique_ptr<TSprite>> sprites,
                  std::uint32_t signature, bool sprite32, bool alpha) {
  // The writer's host shows nothing, and any yes/no question it asks is answered false.
  SilentHost host;
  TSpriteFile file(host);
  file.Sprites = std::move(sprites);
  file.loaded = true;
  return file.save(path.toStdString(), static_cast<std::int32_t>(signature),
                   TSprLayout{sprite32, alpha});
}

EditorFixture::EditorFixture() : EditorFixture(Options{}) {}

// `core(host)` works because `host` is declared before `core` and so is built first.
EditorFixture::EditorFixture(const Options& options) : core(host) {
  if (options.writeConfig) writeConfigIni(dir(), options.versions);
  // The default state folder lies inside the temporary directory and disappears with it.
  const QString state = options.stateDir.isEmpty() ? path("state") : options.stateDir;
  // Both, so that the folder is the same under every system's rules.
  qputenv("XDG_STATE_HOME", state.toUtf8());
  qputenv("LOCALAPPDATA", state.toUtf8());
  // The error host is set before the main window is built, so errors raised from then on reach
  // `host`.
  if (auto* app = TApplication::current()) app->setErrorHost(&host);
  main = std::make_unique<TfrmMain>(core, host, chooser, nullptr, dir());
  if (options.show) {
    main->show();
    // When `show` is false, `exposed` stays false.
    exposed = QTest::qWaitForWindowExposed(main.get());
  }
}

EditorFixture::~EditorFixture() {
  // The window is destroyed first, while the error host still points at `host`; the host is then
  // detached only if no one has replaced it.
  main.reset();
  if (auto* app = TApplication::current(); app && app->errorHost() == &host) {
    app->setErrorHost(nullptr);
  }
}

QString EditorFixture::recoveryDir() const {
  return QString::fromStdString(main->journal().folder());
}

bool EditorFixture::openFile(const QString& file, int versionIndex) {
  // at() throws std::out_of_range for an index outside the catalog.
  const TVersionInfo& version = core.versions.at(static_cast<std::size_t>(versionIndex));
  // The rows follow the open by themselves, as in the file window.
  if (!core.openFile(file.toStdString(), version)) return false;
  host.setMainTitle(formatTitle(version.name, false, file.toStdString()));
  return true;
}

bool EditorFixture::openTestFile(int count, int versionIndex, const QString& name) {
  const TVersionInfo& version = core.versions.at(static_cast<std::size_t>(versionIndex));
  const QString file = path(name);
  // The catalog keeps the signature as a signed value, so it is cast back to unsigned for the
  // writer.
  if (!writeSprFile(file, makeTestSprites(count),
                    static_cast<std::uint32_t>(version.spriteSignature), version.sprite32,
                    version.alpha)) {
    return false;
  }
  return openFile(file, versionIndex);
}

void EditorFixture::newFile(int versionIndex) {
  const TVersionInfo& version = core.versions.at(static_cast<std::size_t>(versionIndex));
  // qFail records the failure but does not return, so the title is set all the same.
  if (!core.newFile(version)) QTest::qFail("newFile refused", __FILE__, __LINE__);
  host.setMainTitle(formatTitle(version.name, false, std::string()));
}

// qExec runs every private slot of `tests`, with the command-line arguments as the test options.
int runUiTests(QObject& tests, int argc, char** argv) { return QTest::qExec(&tests, argc, argv); }

}  // namespace tess::testing
