/*
 * Holds the one table giving each property its name, payload kind, field names and one-byte ID per
 * family. From it a per-family index from ID byte to table row is built at compile time. Static
 * asserts require the rows to follow TProperty order, so a property indexes its own row, and
 * require each family's IDs to be distinct and never 0xFF. propertyWithId looks up through the
 * index and propertyIn through the row; both apply the per-family payload exceptions.
 */
#include "objects/objectProperties.h"

namespace tess::objects {

namespace {

// The one table of properties: each property's ID in each family, in the order of
// kObjectFamilies, -1 where the family lacks it. Correct it here; everything else follows.
// The 7.10-7.50 column is the least sure: no real file of that family was at hand.
constexpr int kAbsent = -1;

// fields has room for five names, the market's count, and shorter rows leave the rest empty; each
// of ids is an ID byte or kAbsent.
struct TPropertyRow {
  TProperty property;
  std::string_view name;
  TPayload payload;
  std::array<std::string_view, 5> fields;
  std::array<int, kObjectFamilyCount> ids;  // 7.10-7.50, 7.55-7.72, 7.80-8.54, 8.60-9.86, 10.x
};

using P = TProperty;
using L = TPayload;
constexpr int __ = kAbsent;

// clang-format off
constexpr std::array<TPropertyRow, kPropertyCount> kTable = {{
    {P::Ground,              "ground",              L::U16,    {"speed"},              {0x00, 0x00, 0x00, 0x00, 0x00}},
    {P::GroundBorder,        "groundBorder",        L::None,   {},                     {  __, 0x01, 0x01, 0x01, 0x01}},
    {P::OnBottom,            "onBottom",            L::None,   {},                     {0x01, 0x02, 0x02, 0x02, 0x02}},
    {P::OnTop,               "onTop",               L::None,   {},                     {0x02, 0x03, 0x03, 0x03, 0x03}},
    {P::Container,           "container",           L::None,   {},                     {0x03, 0x04, 0x04, 0x04, 0x04}},
    {P::Stackable,           "stackable",           L::None,   {},                     {0x04, 0x05, 0x05, 0x05, 0x05}},
    {P::ForceUse,            "forceUse",            L::None,   {},                     {0x05, 0x06, 0x06, 0x06, 0x06}},
    {P::MultiUse,            "multiUse",            L::None,   {},                     {0x06, 0x07, 0x07, 0x07, 0x07}},
    {P::HasCharges,          "hasCharges",          L::None,   {},                     {  __,   __, 0x08,   __,   __}},
    {P::Writable,            "writable",            L::U16,    {"maxLength"},          {0x07, 0x08, 0x09, 0x08, 0x08}},
    {P::WritableOnce,        "writableOnce",        L::U16,    {"maxLength"},          {0x08, 0x09, 0x0A, 0x09, 0x09}},
    {P::FluidContainer,      "fluidContainer",      L::None,   {},                     {0x09, 0x0A, 0x0B, 0x0A, 0x0A}},
    {P::Splash,              "splash",              L::None,   {},                     {0x0A, 0x0B, 0x0C, 0x0B, 0x0B}},
    {P::NotWalkable,         "notWalkable",         L::None,   {},                     {0x0B, 0x0C, 0x0D, 0x0C, 0x0C}},
    {P::NotMoveable,         "notMoveable",         L::None,   {},                     {0x0C, 0x0D, 0x0E, 0x0D, 0x0D}},
    {P::BlocksMissiles,      "blocksMissiles",      L::None,   {},                     {0x0D, 0x0E, 0x0F, 0x0E, 0x0E}},
    {P::BlocksPathFinding,   "blocksPathFinding",   L::None,   {},                     {0x0E, 0x0F, 0x10, 0x0F, 0x0F}},
    {P::NoMovementAnimation, "noMovementAnimation", L::None,   {},                     {  __,   __,   __,   __, 0x10}},
    {P::Pickupable,          "pickupable",          L::None,   {},                     {0x0F, 0x10, 0x11, 0x10, 0x11}},
    {P::Hangable,            "hangable",            L::None,   {},                     {0x19, 0x11, 0x12, 0x11, 0x12}},
    {P::HookSouth,           "hookSouth",           L::None,   {},                     {0x1A, 0x12, 0x13, 0x12, 0x13}},
    {P::HookEast,            "hookEast",            L::None,   {},                     {0x1B, 0x13, 0x14, 0x13, 0x14}},
    {P::Rotateable,          "rotateable",          L::None,   {},                     {0x17, 0x14, 0x15, 0x14, 0x15}},
    {P::Light,               "light",               L::TwoU16, {"intensity", "colour"}, {0x10, 0x15, 0x16, 0x15, 0x16}},
    {P::DontHide,            "dontHide",            L::None,   {},                     {  __, 0x16, 0x17, 0x16, 0x17}},
    {P::FloorChange,         "floorChange",         L::None,   {},                     {0x11, 0x17, 0x18,   __,   __}},
    {P::Translucent,         "translucent",         L::None,   {},                     {  __,   __,   __, 0x17, 0x18}},
    {P::Displacement,        "displacement",        L::TwoU16, {"x", "y"},             {0x14, 0x18, 0x19, 0x18, 0x19}},
    {P::Elevation,           "elevation",           L::U16,    {"height"},             {0x13, 0x19, 0x1A, 0x19, 0x1A}},
    {P::LyingCorpse,         "lyingCorpse",         L::None,   {},                     {0x18, 0x1A, 0x1B, 0x1A, 0x1B}},
    {P::AnimateAlways,       "animateAlways",       L::None,   {},                     {0x1C, 0x1B, 0x1C, 0x1B, 0x1C}},
    {P::MinimapColour,       "minimapColour",       L::U16,    {"colour"},             {0x16, 0x1C, 0x1D, 0x1C, 0x1D}},
    {P::LensHelp,            "lensHelp",            L::U16,    {"value"},              {0x1D, 0x1D, 0x1E, 0x1D, 0x1E}},
    {P::FullGround,          "fullGround",          L::None,   {},                     {0x12, 0x1E, 0x1F, 0x1E, 0x1F}},
    {P::Unnamed,             "unnamed",             L::None,   {},                     {0x15,   __,   __,   __,   __}},
    {P::IgnoreLook,          "ignoreLook",          L::None,   {},                     {  __,   __, 0x20, 0x1F, 0x20}},
    {P::Cloth,               "cloth",               L::U16,    {"slot"},               {  __,   __,   __, 0x20, 0x21}},
    {P::Market,              "market",              L::Market, {"category", "tradeAs", "showAs", "professions", "minimumLevel"},
                                                                                      {  __,   __,   __, 0x21, 0x22}},
    {P::DefaultAction,       "defaultAction",       L::U16,    {"action"},             {  __,   __,   __,   __, 0x23}},
    {P::Wrappable,           "wrappable",           L::None,   {},                     {  __,   __,   __,   __, 0x24}},
    {P::Unwrappable,         "unwrappable",         L::None,   {},                     {  __,   __,   __,   __, 0x25}},
    {P::TopEffect,           "topEffect",           L::None,   {},                     {  __,   __,   __,   __, 0x26}},
    {P::Usable,              "usable",              L::None,   {},                     {  __,   __,   __, 0xFE, 0xFE}},
}};
// clang-format on

// Where a family's payload differs from the table's: in 7.10-7.50 displacement is believed to
// carry no numbers.
struct TPayloadException {
  TObjectFamily family;
  TProperty property;
  TPayload payload;
};
// payloadIn checks this before the row's payload: propertyWithId(V710, 0x14) reports Displacement
// with payload None, so walkProperties skips no bytes after that ID.
constexpr std::array<TPayloadException, 1> kPayloadExceptions = {{
    {TObjectFamily::V710, P::Displacement, L::None},
}};

// The first exception matching both family and property wins; otherwise the row's own payload
// stands.
constexpr TPayload payloadIn(TObjectFamily family, const TPropertyRow& row) noexcept {
  for (const TPayloadException& exception : kPayloadExceptions) {
    if (exception.family == family && exception.property == row.property) {
      return exception.payload;
    }
  }
  return row.payload;
}

// Compares each row's property to its position, so the kTable[static_cast<std::size_t>(property)]
// reads in propertyIn, propertyName and payloadFieldNames reach that property's row; a row out of
// place fails the build.
constexpr bool tableIsInPropertyOrder() noexcept {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<std::size_t>(kTable[i].property) != i) return false;
  }
  return true;
}
static_assert(tableIsInPropertyOrder(), "one row per property, in the order of TProperty");

// For each family, which row each of the 256 IDs is (kNoRow for none).
constexpr std::uint8_t kNoRow = 0xFF;
using TIdIndex = std::array<std::array<std::uint8_t, 256>, kObjectFamilyCount>;

// Every slot starts as kNoRow and each present ID gets its row number; a row number fits a byte
// because the 43 rows stay below kNoRow.
constexpr TIdIndex buildIdIndex() noexcept {
  TIdIndex index{};
  for (auto& family : index) family.fill(kNoRow);
  for (std::size_t row = 0; row < kTable.size(); ++row) {
    for (std::size_t family = 0; family < kObjectFamilyCount; ++family) {
      const int id = kTable[row].ids[family];
      // A second row with the same ID in a family would overwrite the first here; idsAreUnique
      // catches that.
      if (id != kAbsent)
        index[family][static_cast<std::size_t>(id)] = static_cast<std::uint8_t>(row);
    }
  }
  return index;
}
// Built once at compile time, so propertyWithId needs no search.
constexpr TIdIndex kIdIndex = buildIdIndex();

// For each family, counts rows that claim an ID and slots that hold a row; a collision leaves
// fewer slots than rows. If two rows in 8.60-9.86 both had 0x17, rows would exceed mapped by one
// and the build would fail.
constexpr bool idsAreUnique() noexcept {
  for (std::size_t family = 0; family < kObjectFamilyCount; ++family) {
    int rows = 0;
    for (const TPropertyRow& row : kTable) rows += row.ids[family] != kAbsent ? 1 : 0;
    int mapped = 0;
    for (const std::uint8_t row : kIdIndex[family]) mapped += row != kNoRow ? 1 : 0;
    // 0xFF ends a property list: no property may have it.
    if (rows != mapped || kIdIndex[family][0xFF] != kNoRow) return false;
  }
  return true;
}
static_assert(idsAreUnique(), "no family gives two properties one ID, nor any the ID 0xFF");

}  // namespace

// Any byte is a valid index into the 256 slots, so an ID no row claims, 0xFF included, gives none.
// The same byte differs by family: 0x08 is HasCharges in 7.80-8.54 but Writable in 8.60-9.86.
std::optional<TPropertyInfo> propertyWithId(TObjectFamily family, std::uint8_t id) noexcept {
  const std::uint8_t row = kIdIndex[static_cast<std::size_t>(family)][id];
  if (row == kNoRow) return std::nullopt;
  return TPropertyInfo{kTable[row].property, id, payloadIn(family, kTable[row])};
}

// Reads the property's row and the family's column: FloorChange gives ID 0x17 in 7.55-7.72 and
// none in 8.60-9.86.
std::optional<TPropertyInfo> propertyIn(TObjectFamily family, TProperty property) noexcept {
  const TPropertyRow& row = kTable[static_cast<std::size_t>(property)];
  const int id = row.ids[static_cast<std::size_t>(family)];
  if (id == kAbsent) return std::nullopt;
  return TPropertyInfo{property, static_cast<std::uint8_t>(id), payloadIn(family, row)};
}

std::string_view propertyName(TProperty property) noexcept {
  return kTable[static_cast<std::size_t>(property)].name;
}

// Exact, case-sensitive comparison against each row's name in table order; any other text gives
// none.
std::optional<TProperty> propertyNamed(std::string_view name) noexcept {
  for (const TPropertyRow& row : kTable) {
    if (row.name == name) return row.property;
  }
  return std::nullopt;
}

// The names follow the row's payload, not a family's exception, so Displacement lists x and y even
// for 7.10-7.50, where payloadIn gives it no numbers.
std::array<std::string_view, 5> payloadFieldNames(TProperty property) noexcept {
  return kTable[static_cast<std::size_t>(property)].fields;
}

}  // namespace tess::objects
