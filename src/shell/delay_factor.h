#pragma once

namespace type7402 {

// Start-up step of the phone link: delayFactor := 18, or the lowest n for
// which a switch "/D" followed by n in two digits is present.
void SearchDelayFactor();

}  // namespace type7402
