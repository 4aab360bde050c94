// The background colour controller; the colour cycle builds on it.
#pragma once
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class ColorManager : public BehaviorHelper {};

}  // namespace Corvala::Skerrit
