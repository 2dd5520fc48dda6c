/*
 * Checks one sprite file against the layout chosen for it and prints what is wrong. After the
 * operand and layout are settled, the file is loaded into a TNStream, the header is read for the
 * sprite count, and each sprite whose offset-table entry lies inside the file goes through
 * readSprite. Every problem prints a line and is counted. The exit status is kExitTrouble when the
 * file cannot be checked at all, kExitOk when nothing is found, and kExitNegative otherwise.
 */
#include <cstdint>
#include <exception>
#include <string>

#include "cli/Commands.h"
#include "sprite/TNStream.h"
#include "sprite/TSprite.h"

namespace tess::cli {

int runVerify(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  if (operands.size() != 1) {
    context.usageError("verify takes one FILE");
    return kExitTrouble;
  }
  const std::string& path = operands[0];
  TReadAs readAs;
  std::string reason;
  if (!resolveReadAs(context, path, readAs, reason)) {
    context.error(path, reason);
    return kExitTrouble;
  }
  const TSprLayout layout = readAs.layout;
  TNStream stream;
  try {
    stream.LoadFromFile(path);
  } catch (const std::exception& error) {
    context.error(path, error.what());
    return kExitTrouble;
  }

  std::size_t problems = 0;
  const auto problem = [&](const std::string& text) {
    ++problems;
    context.print(path + ": " + text);
  };
  const std::size_t tableStart = layout.tableStart();
  if (stream.size() < tableStart) {
    problem("the file ends inside its header");
  } else {
    // The header's first value is read only to move past it to the count.
    stream.readInteger();
    // The count's width follows the layout: readInteger with sprite32 set, readWord without it.
    const std::int32_t count = layout.sprite32 ? stream.readInteger() : stream.readWord();
    if (count <= 0) {
      problem("the sprite count is 0 or less (" + std::to_string(count) + ")");
    } else {
      // Each offset-table entry takes 4 bytes, so this is how many entries the file can hold. For
      // example, 40 bytes past tableStart give room 10.
      const std::size_t room = (stream.size() - tableStart) / 4;
      const auto total = static_cast<std::size_t>(count);
      // The cast cannot overflow, because the minimum is at most `count`, which is already an
      // int32.
      const auto readable = static_cast<std::int32_t>(std::min(room, total));
      TProgress progress("verifying " + path, context.showProgress());
      for (std::int32_t id = 1; id <= readable; ++id) {
        std::string why;
        if (!readSprite(id, layout, stream, TSprCodecPath::Fastest, &why)) {
          problem("sprite " + std::to_string(id) + ": " + why);
        }
        progress.step(id, readable);
      }
      // With room 10 and count 12, sprites 1-10 are read above, and this reports "sprites 11-12"
      // as a single problem.
      if (room < total) {
        // One line for them all: a hostile count would otherwise print billions.
        const std::string first = std::to_string(room + 1);
        problem("sprites " + first + "-" + std::to_string(total) +
                ": the offset table runs past the end of the file");
      }
    }
  }
  if (problems == 0) {
    context.print(path + ": no problems");
    return kExitOk;
  }
  context.print(path + ": " + std::to_string(problems) +
                (problems == 1 ? " problem" : " problems"));
  // Problems all over may only mean that --client named the wrong version.
  if (const std::string hint = clientHint(context, path, layout); !hint.empty()) {
    context.note(path, hint);
  }
  return kExitNegative;
}

}  // namespace tess::cli
