#pragma once

#include "cli/CliContext.h"

namespace tess::cli {

// The subcommands. Each takes its operands and options from the context's arguments (the
// subcommand's own name is not among the operands) and returns the exit status.
[[nodiscard]] int runInfo(TCliContext& context);
[[nodiscard]] int runVerify(TCliContext& context);
[[nodiscard]] int runConvert(TCliContext& context);
[[nodiscard]] int runCompact(TCliContext& context);
[[nodiscard]] int runExport(TCliContext& context);
[[nodiscard]] int runImport(TCliContext& context);
[[nodiscard]] int runDiff(TCliContext& context);
[[nodiscard]] int runDuplicates(TCliContext& context);
// "assets info|export|to-spr" and "spr to-assets": a newer client's sheets.
[[nodiscard]] int runAssets(TCliContext& context);
[[nodiscard]] int runSpr(TCliContext& context);
// "dat info|dump|verify": an older client's object file; "usage": which objects draw a sprite.
[[nodiscard]] int runDat(TCliContext& context);
[[nodiscard]] int runObjects(TCliContext& context);
[[nodiscard]] int runUsage(TCliContext& context);
// "recover list|apply|discard": the unsaved work editors that ended without saving left in their
// recovery journals.
[[nodiscard]] int runRecover(TCliContext& context);
// "versions": the catalog, as the editor reads it.
[[nodiscard]] int runVersions(TCliContext& context);

}  // namespace tess::cli
