#include "core/editorCore.h"

#include "core/objectPair.h"
#include "core/objectVersion.h"
#include "core/saveRules.h"
#include "core/spriteObjects.h"
#include "core/wording.h"
#include "fileio/FilePair.h"
#include "platform/platform.h"

#include <filesystem>
#include <system_error>

namespace tess {

namespace {

bool sameVersion(const TVersionInfo& a, const TVersionInfo& b) noexcept {
  return a.spriteSignature == b.spriteSignature && a.sprite32 == b.sprite32 && a.alpha == b.alpha &&
         a.name == b.name;
}

std::string withTrailingSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string formatTitle(const std::string& versionName, bool notSaved, const std::string& path,
                        const std::string& objectFile) {
  std::string title = appTitle;
  title += " (" + versionName + ")";
  if (notSaved) title += " - Not saved!";
  title += " - file: " + path;
  if (!objectFile.empty()) title += " + " + objectFile;
  return title;
}

TEditorCore::TEditorCore(IEditorHost& host) : spriteFile(host), FHost(host) {}

bool TEditorCore::initEditor(const std::string& executableDir) {
  unsavedChanges = false;
  currentFileName.clear();
  currentVersion = nullptr;
  if (!spriteFile.isBusy()) {
    spriteFile.clear();
    spriteFile.loaded = false;
    spriteFile.signature = 0;
  }
  appPath = withTrailingSlash(executableDir);
  if (loadVersions()) return true;
  // The box's words stay as they are; why the catalog was refused goes into its details.
  FHost.showMessageWithDetails("Error on loading versions, correct your config.ini please.",
                               "Error!", TMsgIcon::Error, FCatalogError);
  FHost.requestTermination();
  return false;
}

bool TEditorCore::loadVersions() {
  std::vector<TVersionInfo> read;
  if (!readVersionCatalog(appPath + "config.ini", read, &FCatalogError)) return false;
  FCatalogError.clear();
  // The current version must keep pointing at a live entry once the old list is gone.
  if (currentVersion != nullptr && currentVersion != &FOutsideVersion) {
    FOutsideVersion = *currentVersion;
    currentVersion = &FOutsideVersion;
  }
  versions = std::move(read);
  FCatalogSize = versions.size();
  if (currentVersion != nullptr) currentVersion = adoptVersion(*currentVersion);
  return true;
}

bool TEditorCore::isRunVersion(const TVersionInfo& version) const noexcept {
  const TVersionInfo* const entry = catalogEntry(version);
  return entry != nullptr && static_cast<std::size_t>(entry - versions.data()) >= FCatalogSize;
}

const TVersionInfo& TEditorCore::addRunVersion(const TVersionInfo& version) {
  for (const TVersionInfo& entry : versions) {
    if (sameVersion(entry, version)) return entry;
  }
  // The list may move as it grows; the current version is found again by its place.
  const TVersionInfo* const current = currentVersion ? catalogEntry(*currentVersion) : nullptr;
  const std::ptrdiff_t at = current ? current - versions.data() : -1;
  versions.push_back(version);
  if (at >= 0) currentVersion = &versions[static_cast<std::size_t>(at)];
  return versions.back();
}

const TVersionInfo* TEditorCore::catalogEntry(const TVersionInfo& version) const noexcept {
  for (const TVersionInfo& entry : versions) {
    if (&entry == &version) return &entry;
  }
  return nullptr;
}

const TVersionInfo* TEditorCore::adoptVersion(const TVersionInfo& version) {
  if (const TVersionInfo* entry = catalogEntry(version)) return entry;
  for (const TVersionInfo& entry : versions) {
    if (sameVersion(entry, version)) return &entry;
  }
  if (&version != &FOutsideVersion) FOutsideVersion = version;
  return &FOutsideVersion;
}

bool TEditorCore::newFile(const TVersionInfo& version) {
  if (spriteFile.isBusy()) return false;
  spriteFile.New();
  currentVersion = adoptVersion(version);
  currentFileName.clear();
  unsavedChanges = false;
  workBase = workBaseFor({}, *currentVersion);
  versionChanged();
  fileReplaced();
  return true;
}

bool TEditorCore::openFile(const std::string& fileName, const TVersionInfo& version) {
  if (spriteFile.isBusy()) return false;
  // Copies first: the caller may hand in currentFileName or *currentVersion themselves, and the
  // entry is known by address before anything can run.
  const std::string name = fileName;
  const TVersionInfo chosen = version;
  const TVersionInfo* const entry = catalogEntry(version);
  // A pair write cut short leaves both files as they were or both as written only once it is
  // settled; reading before that could read one of each.
  FPairNote = settleFilePair(name).text;
  if (!spriteFile.load(name, layoutOf(chosen))) return false;
  currentFileName = name;
  currentVersion = entry != nullptr ? entry : adoptVersion(chosen);
  unsavedChanges = false;
  workBase = workBaseFor(name, *currentVersion);
  versionChanged();
  fileReplaced();
  return true;
}

bool TEditorCore::saveFile(const std::string& fileName, const TVersionInfo& version) {
  if (spriteFile.isBusy()) return false;
  FSaveError.clear();
  FSaveDetails.clear();
  FSaveNotes.clear();
  if (!countFits(version.sprite32, spriteFile.Sprites.size())) {
    FHost.showMessage("This format dont support above 65500 sprites!", "Error!", TMsgIcon::Error);
    return false;
  }
  const std::string name = fileName;
  const TVersionInfo chosen = version;
  const TVersionInfo* const entry = catalogEntry(version);
  const TSprSavedAlpha alpha = savedAlphaFor(currentVersion == nullptr || currentVersion->alpha);
  if (!objects) {
    if (!spriteFile.save(name, chosen.spriteSignature, layoutOf(chosen), alpha)) {
      FSaveError = spriteFile.errorString();
      return false;
    }
  } else if (!savePairAs(name, chosen, alpha)) {
    return false;
  }
  currentFileName = name;
  currentVersion = entry != nullptr ? entry : adoptVersion(chosen);
  unsavedChanges = false;
  workBase = workBaseFor(name, *currentVersion);
  versionChanged();
  return true;
}

std::string TEditorCore::objectPathFor(const std::string& spriteFile) const {
  if (!objects) return {};
  if (!currentFileName.empty() && platform::sameFile(spriteFile, currentFileName)) {
    return objects->path();
  }
  return objectFileFor(spriteFile);
}

bool TEditorCore::savePairAs(const std::string& name, const TVersionInfo& chosen,
                             TSprSavedAlpha alpha) {
  const std::string objectPath = objectPathFor(name);
  if (platform::sameFile(objectPath, name) || objectPath == name) {
    FSaveError = "the sprite file and the object file would be the same file";
    return false;
  }
  TObjectsForVersion converted;
  std::string why;
  if (!objectsForVersion(objects->file(), chosen, converted, why)) {
    // Nothing is written: the pair on disk stays as it was, and so does the work.
    FSaveError = objects->fileName() + " cannot be saved as " + chosen.name + ": " + why +
                 ". Close the objects to save the sprites alone";
    return false;
  }
  // A client closes at start when an object names a sprite its sprite file lacks; such a pair is
  // never written, and the user hears which objects before anything is.
  const std::vector<std::string> problems =
      pairProblems(converted.file, static_cast<std::uint32_t>(spriteFile.Sprites.size()));
  if (!problems.empty()) {
    FSaveError =
        objects->fileName() + " names sprites the sprite file does not have: " + problems.front();
    for (const std::string& problem : problems) FSaveDetails += problem + "\n";
    return false;
  }
  std::string reason;
  if (!savePair(spriteFile, name, chosen.spriteSignature, layoutOf(chosen), alpha, converted.file,
                objectPath, reason)) {
    FSaveError = reason.empty() ? spriteFile.errorString() : reason;
    return false;
  }
  FSaveNotes = conversionNotes(converted.report, counted);
  objects = std::make_unique<TOpenObjects>(objectPath,
                                           openingOf(std::move(converted.file), chosen, versions));
  if (onObjectsReplaced) onObjectsReplaced();
  return true;
}

void TEditorCore::versionChanged() const {
  if (onVersionChanged) onVersionChanged();
}

void TEditorCore::fileReplaced() const {
  if (onFileReplaced) onFileReplaced();
}

std::string TEditorCore::title() const {
  if (currentVersion == nullptr) {
    return unsavedChanges ? std::string(appTitle) + " - Not saved!" : std::string(appTitle);
  }
  return formatTitle(currentVersion->name, unsavedChanges, currentFileName,
                     objects ? objects->fileName() : std::string());
}

void TEditorCore::setModified() { setUnsaved(true); }

void TEditorCore::setUnsaved(bool unsaved) {
  unsavedChanges = unsaved;
  FHost.setMainTitle(title());
}

bool TEditorCore::refusedWhileBusy(bool busyAnyway) const {
  if (!busyAnyway && !spriteFile.isBusy()) return false;
  FHost.showMessage("Its loading now", "Status", TMsgIcon::None);
  return true;
}

bool TEditorCore::mayDiscardChanges() const {
  return !unsavedChanges ||
         FHost.askYesNo("Are you sure you want close without saving?", "Files", TMsgIcon::Warning);
}

bool TEditorCore::closeEditor() {
  // Ending the program, or starting the Save command, in the middle of a load or a save would
  // cut the run off or start a second one on the same sprites; the user closes once it is over.
  if (refusedWhileBusy()) return false;
  if (!mayDiscardChanges()) {
    FHost.runSaveCommand();
    return false;
  }
  if (onDiscardingWork) onDiscardingWork();
  FHost.requestTermination();
  return true;
}

std::string executableDirectory() { return executableDirectory(platform::executablePath()); }

std::string executableDirectory(const std::string& executable) {
  const std::filesystem::path exe = platform::pathFromUtf8(executable);
  if (exe.has_parent_path()) return withTrailingSlash(platform::utf8FromPath(exe.parent_path()));
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("./") : withTrailingSlash(platform::utf8FromPath(here));
}

}  // namespace tess
