// The connected-state query on the interfaces the kernel reports.
#include "platform/Rede.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <memory>

namespace tarvex::platform {

// True at the first interface that is up, running, not loopback and has an IPv4 or IPv6 address;
// false when getifaddrs fails.
bool TemInternet() {
  ifaddrs* lista = nullptr;
  if (getifaddrs(&lista) != 0) return false;
  // Frees the list on every return, the early one inside the loop included.
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> dono(lista, &freeifaddrs);
  for (const ifaddrs* i = lista; i; i = i->ifa_next) {
    bool ativa = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK);
    bool endereco = i->ifa_addr && (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
    if (ativa && endereco) return true;
  }
  return false;
}

}  // namespace tarvex::platform
