/*
 * Builds a journal header from a work base, checks later whether the file the header names is
 * still the one the journal was made on, and picks the version the journal's work was done in. A
 * header with an empty base path stands for a new file and compares as Same without touching the
 * disk.
 */
#include "recovery/journalBase.h"

namespace tess::recovery {

TJournalHeader journalHeaderFor(const TWorkBase& base) {
  TJournalHeader header;
  header.basePath = base.path;
  // The version name is cut to kMaxJournalClientVersion characters, so a longer name keeps only
  // its start.
  header.clientVersion = base.version.name.substr(0, kMaxJournalClientVersion);
  header.sprite32 = base.version.sprite32;
  header.alpha = base.version.alpha;
  header.signature = base.version.spriteSignature;
  if (base.path.empty()) return header;
  header.baseSize = base.identity.size;
  header.baseModified = base.identity.modified;
  // A file that could not be read gets a hash no readable file gives, never to be matched.
  header.baseIdentity = base.identity.readable ? base.identity.hash : 0;
  return header;
}

TBaseState baseState(const TJournalHeader& header) {
  if (header.basePath.empty()) return TBaseState::Same;
  return baseState(header, sprIdentity(header.basePath, header.sprite32));
}

TBaseState baseState(const TJournalHeader& header, const TSprIdentity& identity) {
  if (header.basePath.empty()) return TBaseState::Same;
  if (!identity.readable) return TBaseState::Missing;
  // A stored identity of 0 never matches, so a base that was unreadable when the journal began
  // reads as Changed; the modification time is not compared.
  const bool same = header.baseIdentity != 0 && identity.size == header.baseSize &&
                    identity.hash == header.baseIdentity;
  return same ? TBaseState::Same : TBaseState::Changed;
}

TVersionInfo journalVersion(const TJournalHeader& header,
                            const std::vector<TVersionInfo>& catalog) {
  for (const TVersionInfo& version : catalog) {
    // Name, sprite32 and alpha must all match; otherwise a version is made from the header,
    // carrying its signature.
    if (version.name == header.clientVersion && version.sprite32 == header.sprite32 &&
        version.alpha == header.alpha) {
      return version;
    }
  }
  TVersionInfo made;
  made.name = header.clientVersion;
  made.spriteSignature = header.signature;
  made.sprite32 = header.sprite32;
  made.alpha = header.alpha;
  return made;
}

}  // namespace tess::recovery
