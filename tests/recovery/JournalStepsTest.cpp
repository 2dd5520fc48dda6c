/*
 * Tests the step codec. Every kind of journal step survives encodeStep followed by decodeStep
 * unchanged. Every shortened or lengthened payload, and each of a set of hand-made malformed
 * payloads, is refused with a reason. Encoded sizes grow with the data a step holds. stepCases
 * covers each step type, including empty steps and an objects step both with and without an object
 * file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/TJournal.h"
#include "recovery/TJournalSteps.h"

namespace tess::recovery {
namespace {

// A full-size image whose pixels depend on the seed and the index, so different seeds give
// different images; the product wraps at 32 bits.
std::vector<std::uint32_t> picture(std::uint32_t seed) {
  std::vector<std::uint32_t> pixels(kStepPixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint32_t>(seed * 2654435761u + i * 40503u);
  }
  return pixels;
}

// Encodes a step and records a test failure, with the encoder's reason, if it refuses; it returns
// whatever payload was produced.
std::vector<std::uint8_t> payloadOf(const TJournalStep& step) {
  std::vector<std::uint8_t> payload;
  std::string why;
  EXPECT_TRUE(encodeStep(step, payload, why)) << why;
  return payload;
}

struct StepCase {
  const char* name;
  TJournalStep step;
};

std::vector<StepCase> stepCases() {
  return {
      {"append",
       TAppendStep{"Import", {{false, 0, picture(1)}, {true, 0, {}}, {true, 1, picture(2)}}}},
      {"append nothing", TAppendStep{"", {}}},
      {"clone", TCloneStep{{{7, 0}, {-3, 1}, {2000000, 1}}}},
      {"replace", TReplaceStep{{{5, {false, 1, picture(3)}}, {9, {true, 0, {}}}}}},
      {"flags", TFlagsStep{{{1, true}, {100000, false}}}},
      {"undo", TUndoStep{}},
      {"redo", TRedoStep{}},
      {"remove", TRemoveStep{70000}},
      {"objects",
       TObjectsStep{2,
                    {{false, 0, picture(5)}, {true, 0, {}}},
                    TStepObjects{"C:/Tibia/Tibia.dat", 4, 7, {0x10, 0x4A, 0, 0, 1, 2, 3}}}},
      {"objects closed", TObjectsStep{1, {}, std::nullopt}},
  };
}

// Every step reads back as it was written, and every cut or lengthened payload is refused
// without reading past its end.
TEST(JournalSteps, RoundTripAndRefuseEveryCutOrLengthenedPayload) {
  for (const StepCase& c : stepCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> payload = payloadOf(c.step);
    const auto type = static_cast<std::uint8_t>(stepType(c.step));
    TJournalStep back;
    std::string why;
    ASSERT_TRUE(decodeStep(type, payload, back, why)) << why;
    EXPECT_EQ(back, c.step);

    // Every strictly shorter prefix must fail, the empty one included.
    for (std::size_t cut = 0; cut < payload.size(); ++cut) {
      // A vector of its own, so that the sanitizer sees a read past the cut.
      const std::vector<std::uint8_t> shorter(payload.begin(),
                                              payload.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(decodeStep(type, shorter, back, why)) << "cut at " << cut;
    }
    // One extra trailing byte must fail as well, so a payload has to end exactly where its step
    // ends.
    std::vector<std::uint8_t> longer = payload;
    longer.push_back(0);
    EXPECT_FALSE(decodeStep(type, longer, back, why));
  }
}

TEST(JournalSteps, RefusesWhatNoStepHolds) {
  TJournalStep back;
  std::string why;
  const struct {
    const char* name;
    std::uint8_t type;
    std::vector<std::uint8_t> payload;
  } refused[] = {
      {"unknown type", 0, {}},
      {"type past the last", static_cast<std::uint8_t>(static_cast<int>(TStepType::Last) + 1), {}},
      {"a count no payload backs",
       static_cast<std::uint8_t>(TStepType::Flags),
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1}},
      {"an empty flag other than 0 or 1",
       static_cast<std::uint8_t>(TStepType::Flags),
       {1, 0, 0, 0, 1, 0, 0, 0, 2}},
      {"unknown sprite flag bits",
       static_cast<std::uint8_t>(TStepType::Replace),
       {1, 0, 0, 0, 1, 0, 0, 0, 4, 0}},
      {"an image cut short",
       static_cast<std::uint8_t>(TStepType::Replace),
       {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"a verb longer than any", static_cast<std::uint8_t>(TStepType::Append),
       std::vector<std::uint8_t>(1 + 40 + 4, 40)},
      {"nothing but a verb length too long", static_cast<std::uint8_t>(TStepType::Append), {40}},
      {"an object file mark other than 0 or 1",
       static_cast<std::uint8_t>(TStepType::Objects),
       {0, 0, 0, 0, 0, 0, 0, 0, 2}},
      {"an object file path longer than any",
       static_cast<std::uint8_t>(TStepType::Objects),
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF}},
      {"object bytes no payload backs",
       static_cast<std::uint8_t>(TStepType::Objects),
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 4, 7, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  // Each refusal must come with a reason.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeStep(c.type, c.payload, back, why));
    EXPECT_FALSE(why.empty());
  }

  std::vector<std::uint8_t> payload;
  // A verb one character over kMaxStepVerb is refused already when encoding.
  EXPECT_FALSE(encodeStep(TAppendStep{std::string(kMaxStepVerb + 1, 'x'), {}}, payload, why));
  // An image of another size than a sprite's cannot even be made into a step.
  EXPECT_THROW(TStepPixels(std::vector<std::uint32_t>(1000)), std::invalid_argument);
}

// A step costs what its data costs: a flag change or a clone a few bytes a sprite, an image its
// pixels.
TEST(JournalSteps, CostWhatTheirDataCosts) {
  TFlagsStep clear;
  TCloneStep clone;
  for (std::int32_t id = 1; id <= 100000; ++id) {
    clear.flags.push_back({id, true});
    clone.sources.push_back({id, 1});
  }
  // 4 bytes for the count and 5 per entry, so 100000 entries give 500004 bytes.
  EXPECT_EQ(payloadOf(clear).size(), 4u + 5u * 100000);
  EXPECT_EQ(payloadOf(clone).size(), 4u + 5u * 100000);
  TAppendStep add{"Add", std::vector<TStepSprite>(500, TStepSprite{false, 0, picture(4)})};
  // 1 byte for the verb's length plus the 3 bytes of "Add", 4 for the sprite count, then for each
  // sprite 2 bytes of its own plus 4 per pixel.
  EXPECT_EQ(payloadOf(add).size(), 1u + 3 + 4 + 500 * (2 + 4 * kStepPixels));
}

}  // namespace
}  // namespace tess::recovery
