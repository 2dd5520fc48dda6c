#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "objects/objectLayout.h"

namespace tess::objects {

// Every property any family knows, by name. A family gives each of those it has a one-byte ID
// (objectProperties.cpp holds the table).
enum class TProperty : std::uint8_t {
  Ground,
  GroundBorder,
  OnBottom,
  OnTop,
  Container,
  Stackable,
  ForceUse,
  MultiUse,
  HasCharges,
  Writable,
  WritableOnce,
  FluidContainer,
  Splash,
  NotWalkable,
  NotMoveable,
  BlocksMissiles,
  BlocksPathFinding,
  NoMovementAnimation,
  Pickupable,
  Hangable,
  HookSouth,
  HookEast,
  Rotateable,
  Light,
  DontHide,
  FloorChange,
  Translucent,
  Displacement,
  Elevation,
  LyingCorpse,
  AnimateAlways,
  MinimapColour,
  LensHelp,
  FullGround,
  Unnamed,
  IgnoreLook,
  Cloth,
  Market,
  DefaultAction,
  Wrappable,
  Unwrappable,
  TopEffect,
  Usable,
};
inline constexpr std::size_t kPropertyCount = static_cast<std::size_t>(TProperty::Usable) + 1;

// What follows a property's ID.
enum class TPayload : std::uint8_t {
  None,    // nothing: a flag
  U16,     // one 16-bit number
  TwoU16,  // two 16-bit numbers
  Market,  // category, trade-as ID, show-as ID, name (u16 length and bytes), professions, level
};

// The numbers a payload holds: 0, 1, 2, or 5 for the market (its name aside).
[[nodiscard]] constexpr std::size_t payloadNumbers(TPayload payload) noexcept {
  switch (payload) {
    case TPayload::None:
      return 0;
    case TPayload::U16:
      return 1;
    case TPayload::TwoU16:
      return 2;
    case TPayload::Market:
      return 5;
  }
  return 0;
}

// One property as a family has it.
struct TPropertyInfo {
  TProperty property = TProperty::Ground;
  std::uint8_t id = 0;
  TPayload payload = TPayload::None;
};

// The property with `id` in `family`, or none when the family has no such ID.
[[nodiscard]] std::optional<TPropertyInfo> propertyWithId(TObjectFamily family,
                                                          std::uint8_t id) noexcept;
// How `family` has `property`, or none when it lacks it.
[[nodiscard]] std::optional<TPropertyInfo> propertyIn(TObjectFamily family,
                                                      TProperty property) noexcept;

// The property's name, as the dump and its JSON give it: "ground", "blocksMissiles".
[[nodiscard]] std::string_view propertyName(TProperty property) noexcept;
[[nodiscard]] std::optional<TProperty> propertyNamed(std::string_view name) noexcept;
// The names of the payload's numbers, in file order: "speed"; "intensity", "colour"; for the
// market "category", "tradeAs", "showAs", "professions", "minimumLevel" (its name is "name").
[[nodiscard]] std::array<std::string_view, 5> payloadFieldNames(TProperty property) noexcept;

}  // namespace tess::objects
