// Socket layer and host on Linux. There is no start-up and no version of the
// socket layer; what has a counterpart comes from the system (a description
// of the socket layer, the open-file limit, the largest UDP payload), the
// rest stays unknown.
//
// The host's addresses are those of its own interfaces. A look-up of the
// host name would ask the name services: on a machine without network whose
// name is not in the hosts file that waits for DNS time-outs, and where the
// name is there it gives the hosts file's 127.0.1.1 line, not an address of
// the machine.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

// 65535 less the IPv4 and UDP headers.
constexpr std::uint16_t kMaxUdpPayload = 65507;

class LinuxSocketSource : public SocketSource {
public:
    bool Startup(std::uint16_t, SocketLayerData& data) override {
        data = SocketLayerData{};
        utsname names{};
        std::string description = "Linux socket layer";
        if (uname(&names) == 0) description += std::string(" (kernel ") + names.release + ")";
        data.Description = description;

        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            const rlim_t open = limit.rlim_cur;
            data.MaxSockets = static_cast<std::uint16_t>(open == RLIM_INFINITY || open > 65535 ? 65535 : open);
        }
        data.MaxUdpDatagram = kMaxUdpPayload;
        return true;
    }

    void Cleanup() override {}

    bool GetHostName(std::string& name) override {
        char buffer[128] = {};
        if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
        name = buffer;
        return true;
    }

    // The IPv4 addresses of the interfaces that are up, in interface order;
    // those of 127.0.0.0/8 only when there is no other. The name is not used.
    bool GetHostAddresses(const std::string&, std::vector<HostAddress>& addresses) override {
        addresses.clear();
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return false;
        std::vector<HostAddress> loopback;
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address->sin_addr.s_addr);
            (bytes[0] == 127 ? loopback : addresses).emplace_back(bytes, bytes + 4);
        }
        freeifaddrs(list);
        if (addresses.empty()) addresses = std::move(loopback);
        return !addresses.empty();
    }
};

}  // namespace

std::shared_ptr<SocketSource> MakeRealSocketSource() { return std::make_shared<LinuxSocketSource>(); }

}  // namespace sysinfo
