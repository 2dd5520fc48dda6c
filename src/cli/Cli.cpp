/*
 * Is the command-line entry point: runCli turns the words into a parsed command line and runs the
 * matching subcommand handler with a TCliContext. The subcommand table supplies both the parser's
 * specs and the handlers, so one list holds each command's name, function and options. Help and
 * version requests are answered before the context exists. Other requests then need a successful
 * parse, then a loaded version catalog, and only then the handler. Exceptions from the catalog
 * load or the handler become an error message and kExitTrouble, so no exception leaves runCli.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <exception>
#include <new>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

#ifndef TESS_VERSION
// The fallback when the build does not define TESS_VERSION; --version prints it.
#define TESS_VERSION "unknown"
#endif

namespace tess::cli {

namespace {

// Printed to the output stream for --help. It names every command and option the subcommand table
// below accepts.
constexpr const char* kUsage =
    "usage: tessaline-cli COMMAND [options]\n"
    "\n"
    "  info FILE [--json]                 signature, version, count width, alpha, sprites\n"
    "  verify FILE                        every record the editor could not read\n"
    "  convert IN OUT --to VERSION [--force]\n"
    "                                     OUT as the editor saves IN for VERSION\n"
    "  convert IN.spr OUT.spr --to VERSION --dat IN.dat OUT.dat [--json] [--force]\n"
    "                                     the pair for VERSION, written both or neither:\n"
    "                                     properties moved by name, what VERSION lacks\n"
    "                                     dropped and counted\n"
    "  compact IN.spr IN.dat OUT.spr OUT.dat [--dedupe] [--json] [--force]\n"
    "                                     the pair without the sprites no object draws\n"
    "                                     (--dedupe: nor those equal to a lower one),\n"
    "                                     renumbered, written both or neither\n"
    "  export FILE DIR [--ids LIST] [--force]\n"
    "                                     ID.png for each non-empty sprite\n"
    "  export FILE [DIR] --sheet OUT.png [--columns N] [--ids LIST] [--force]\n"
    "                                     the sprites as one sheet of 32x32 tiles\n"
    "                                     (in DIR when OUT.png is a relative name)\n"
    "  import FILE IMAGE... [--sheet [--keep-empty] | --fit] [--out OUT] [--force]\n"
    "                                     append 32x32 images (--fit: cut or pad\n"
    "                                     others; --sheet: cut into tiles, leaving\n"
    "                                     out transparent ones unless --keep-empty)\n"
    "  diff A B [--json]                  sprites changed, added and removed\n"
    "  duplicates FILE [--json]           groups of sprites with equal images\n"
    "  versions [--json]                  the catalog's versions, as --client and --to\n"
    "                                     name them: signature, count width and alpha\n"
    "  assets info DIR [--json]           a newer client's sheets, IDs, gaps and problems\n"
    "  assets export DIR OUT [--ids LIST] [--force]\n"
    "                                     ID.png for each of its sprites, at its own size\n"
    "  assets to-spr DIR FILE [--ids LIST] [--out OUT | --new VERSION] [--map MAP] [--force]\n"
    "                                     append its sprites as 32x32 tiles, with a map\n"
    "  spr to-assets FILE DIR --ids LIST --type 0..3 [--first-id N]\n"
    "                                     write sprites as new sheets into DIR's catalog\n"
    "  recover list [--folder DIR] [--json]\n"
    "                                     unsaved work of editors that ended without\n"
    "                                     saving: each journal, its file, steps and state\n"
    "  recover apply JOURNAL OUT [--new-file] [--force]\n"
    "                                     OUT as the journal's file with the work replayed\n"
    "                                     (--new-file: only the sprites the work holds)\n"
    "  recover discard JOURNAL            delete a journal and its lock\n"
    "  dat info FILE.dat [--json]         an object file's signature, version, layout,\n"
    "                                     objects, sprite references and problems\n"
    "  dat dump FILE.dat [--json] [--category C] [--ids LIST]\n"
    "                                     every object: properties, texture, sprite IDs\n"
    "                                     (C: item, outfit, effect or missile)\n"
    "  dat verify FILE.dat [FILE.spr [--pair]]\n"
    "                                     reads every object; with FILE.spr, the sprite\n"
    "                                     IDs beyond its sprites (--pair: and the sprite\n"
    "                                     file's table, as a pair is checked when written)\n"
    "  objects import DEST.spr DEST.dat FROM.spr FROM.dat CHOICE [--out OUT.spr OUT.dat]\n"
    "                 [--force] [--json]  FROM's chosen objects appended to DEST's pair as\n"
    "                                     new objects, their sprites appended or reused\n"
    "                                     (DEST replaced only with --force)\n"
    "  objects export FROM.spr FROM.dat OUT.spr OUT.dat CHOICE --to VERSION [--json]\n"
    "                                     the chosen objects with just their sprites as\n"
    "                                     a new pair of VERSION\n"
    "  usage FILE.spr FILE.dat [--sprite N | --unused] [--json]\n"
    "                                     which objects draw sprite N, which sprites no\n"
    "                                     object draws, or a summary\n"
    "\n"
    "  --client NAME|auto   the catalog version to read FILE, IN, A and B as (default auto);\n"
    "                       for FILE.dat, the version whose layout is tried first\n"
    "  --config PATH        the version catalog (default config.ini beside the program)\n"
    "  --quiet              nothing but errors\n"
    "  --help, --version\n"
    "\n"
    "CHOICE is one or more of --items LIST, --outfits LIST, --effects LIST, --missiles LIST.\n"
    "LIST is IDs and ranges: 1-100,250,300-. Exit status: 0 success, no differences or no\n"
    "problems; 1 differences, problems or duplicates found, or work only partly recovered;\n"
    "2 trouble.\n";

// One row of the dispatch table: the command word, its handler, and the options the parser accepts
// for it.
struct TSubcommand {
  const char* name;
  int (*run)(TCliContext&);
  // Across the rows, the first list holds options the usage text shows with a value (--to VERSION,
  // --ids LIST), and the second those it shows without one (--json, --force).
  TOptionTable options;
};

std::vector<TSubcommand> subcommands() {
  // For commands with actions (assets, recover, dat, objects), the row allows the union of all
  // their actions' options.
  return {
      {"info", runInfo, {{}, {"json"}}},
      {"verify", runVerify, {{}, {}}},
      {"convert", runConvert, {{"to", "dat"}, {"force", "json"}}},
      {"compact", runCompact, {{}, {"dedupe", "json", "force"}}},
      {"export", runExport, {{"ids", "sheet", "columns"}, {"force"}}},
      {"import", runImport, {{"out"}, {"sheet", "force", "fit", "keep-empty"}}},
      {"diff", runDiff, {{}, {"json"}}},
      {"duplicates", runDuplicates, {{}, {"json"}}},
      {"versions", runVersions, {{}, {"json"}}},
      {"assets", runAssets, {{"ids", "out", "map", "new"}, {"json", "force"}}},
      {"spr", runSpr, {{"ids", "type", "first-id"}, {"json"}}},
      {"recover", runRecover, {{"folder"}, {"json", "new-file", "force"}}},
      {"dat", runDat, {{"category", "ids"}, {"json", "pair"}}},
      {"objects",
       runObjects,
       {{"items", "outfits", "effects", "missiles", "out", "to"}, {"json", "force"}}},
      {"usage", runUsage, {{"sprite"}, {"json", "unused"}}},
  };
}

}  // namespace

int runCli(const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  const std::vector<TSubcommand> table = subcommands();
  std::vector<TCommandSpec> specs;
  specs.reserve(table.size());
  // The parser only sees names and options. The handlers stay in the table and are looked up after
  // parsing.
  for (const TSubcommand& subcommand : table)
    specs.push_back({subcommand.name, subcommand.options});
  TCommandLine line;
  std::string reason;
  const bool parsed = parseCommandLine(words, specs, line, reason);
  // The help and version requests are checked before the parse result, and return without loading
  // the catalog or making a context.
  if (line.request == TCommandLine::TRequest::Help) {
    std::fputs(kUsage, out);
    return kExitOk;
  }
  if (line.request == TCommandLine::TRequest::Version) {
    std::fprintf(out, "tessaline-cli %s\n", TESS_VERSION);
    return kExitOk;
  }
  // Made before the parse check so that a usage error goes to the error stream through the
  // context.
  TCliContext context(line.arguments, out, err);
  if (!parsed) {
    context.usageError(reason);
    return kExitTrouble;
  }
  // Looks up the row by the command name the parser stored in line.command.
  const auto subcommand = std::find_if(table.begin(), table.end(), [&](const TSubcommand& entry) {
    return line.command == entry.name;
  });
  try {
    // The catalog is loaded inside the try block, so its exceptions are reported just like a
    // handler's. It is loaded only once a command has parsed.
    if (!context.loadCatalog()) return kExitTrouble;
    return subcommand->run(context);
  } catch (const std::bad_alloc&) {
    context.error({}, "out of memory");
  } catch (const std::exception& error) {
    context.error({}, error.what());
  }
  // Reached only after one of the two catch clauses has reported the failure.
  return kExitTrouble;
}

}  // namespace tess::cli
