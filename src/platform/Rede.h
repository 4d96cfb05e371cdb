// The machine's network state.
#pragma once

namespace tarvex::platform {

// True when the machine is connected to a network: an interface other than loopback is up, running
// and has an IPv4 or IPv6 address.
bool TemInternet();

}  // namespace tarvex::platform
