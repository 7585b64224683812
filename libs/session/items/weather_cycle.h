#pragma once

#include "core/random.h"
#include "persistence/data_documents.h"

namespace loam {

// The game state's weather timers carry the weather document's fields one to one, so a restored
// document is the cycle's state as it stands.
using WeatherCycle = WeatherState;

namespace weather {

// One tick of the timers. Thunder is settled before rain: the order of the two draws is what a saved
// random state reproduces.
void advance_cycle(WeatherCycle& weather, Lcg48Random& random);

}  // namespace weather
}  // namespace loam
